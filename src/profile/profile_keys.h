#pragma once
// The keys of the player profile and the type each one is stored as: the plain properties, the
// count and elements of the three lists, and the per-bus material keys. Keys of other
// subsystems (scene hand-over, consent, one-time offers) are not the profile's and have no
// known type here.

#include <optional>
#include <string>
#include <string_view>

#include "platform/store.h"

namespace citybus {

// The stored type of a profile key, or nothing for a key that is not the profile's.
std::optional<KeyValueStore::Type> ProfileKeyType(std::string_view key);

// "int", "float" or "string".
const char* TypeName(KeyValueStore::Type type);

// Moves every profile key that holds another type than its own to a backup key beside it
// ("Gold" to "Gold.backup", or "Gold.backup2" when that is taken), with its value and type
// unchanged, and logs each; what the profile then writes cannot overwrite the player's value.
// Returns how many keys were moved.
int KeepWrongTypesAside(KeyValueStore& store);

}  // namespace citybus
