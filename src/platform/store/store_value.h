#pragma once
// The three types a value of the save store can hold, shared by the store and the reader of an
// older version's frame log.

namespace citybus {

enum class StoreValueType { Int, Float, String };

}  // namespace citybus
