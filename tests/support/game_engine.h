#pragma once
// An engine with every game type registered, on a content folder of the tests' fixtures, and
// what building a scene there reports.

#include <memory>
#include <string>

#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/scene_file.h"
#include "support/content_dir.h"

inline std::unique_ptr<citybus::Engine> gameEngineOn(const std::string& contentDir) {
  citybus::EngineOptions o;
  o.contentDir = contentDir;
  auto engine = std::make_unique<citybus::Engine>(o);
  citybus::registerGameTypes(engine->types());
  return engine;
}

// The fault of building the "city" scene in `content` on a game engine, or "" when it builds.
inline std::string cityBuildFault(const ContentDir& content) {
  auto engine = gameEngineOn(content.path());
  try {
    auto file = citybus::ContentLoader::parse(content.path("scenes/city.json"));
    engine->content().buildScene(*file);
    return "";
  } catch (const citybus::ContentError& e) {
    return e.what();
  }
}
