#include "game_types/game_types.h"

#include "platform/registry.h"
#include "profile/show_one_time.h"

namespace citybus {

// Every game component type that scene files may name, one line each.
void registerGameTypes(TypeRegistry& types) {
  types.add<ShowOneTime>();
}

}  // namespace citybus
