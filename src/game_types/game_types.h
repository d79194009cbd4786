#pragma once

namespace citybus {

class TypeRegistry;

// Registers every game component type that scene files may name.
void registerGameTypes(TypeRegistry& types);

}  // namespace citybus
