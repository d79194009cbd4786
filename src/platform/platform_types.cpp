#include "platform/engine.h"
#include "platform/rendering.h"

namespace citybus {

// Every platform component type that scene files may name, one line each.
void registerPlatformTypes(TypeRegistry& types) {
  types.add<Material>();
  types.add<MeshRenderer>();
  types.add<Camera>();
  types.add<LensDirt>();
}

}  // namespace citybus
