#pragma once
// An engine with every game type registered, on a content folder of the tests' fixtures.

#include <memory>
#include <string>

#include "game_types/game_types.h"
#include "platform/engine.h"

inline std::unique_ptr<citybus::Engine> gameEngineOn(const std::string& contentDir) {
  citybus::EngineOptions o;
  o.contentDir = contentDir;
  auto engine = std::make_unique<citybus::Engine>(o);
  citybus::registerGameTypes(engine->types());
  return engine;
}
