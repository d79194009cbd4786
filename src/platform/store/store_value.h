#pragma once
// The three types a value of the save store can hold, shared by the store and its frame log.

namespace citybus {

enum class StoreValueType { Int, Float, String };

}  // namespace citybus
