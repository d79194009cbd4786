#include "platform/engine.h"

namespace citybus {

// Every platform component type that scene files may name, one line each.
void registerPlatformTypes(TypeRegistry& types) {
  (void)types;
}

}  // namespace citybus
