#include "game_types/game_types.h"

#include "platform/registry.h"

namespace citybus {

// Every game component type that scene files may name, one line each.
void registerGameTypes(TypeRegistry& types) {
  (void)types;
}

}  // namespace citybus
