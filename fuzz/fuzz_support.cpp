#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "game_types/game_types.h"
#include "platform/log.h"
#include "platform/store.h"

namespace citybus::fuzz {

namespace fs = std::filesystem;

const std::string& scratchContent() {
  // Kept on the heap, so that it is still there when the folder is removed at exit.
  static const std::string* dir = [] {
    fs::path d = fs::temp_directory_path() / ("citybus-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d / "scenes");
    fs::copy(fs::path(CITYBUS_CONTENT_DIR) / "templates", d / "templates",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(CITYBUS_CONTENT_DIR) / "build.json", d / "build.json",
                  fs::copy_options::overwrite_existing);
    auto* path = new std::string(d.string());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(*dir, ignored);
    });
    return path;
  }();
  return *dir;
}

Engine& freshEngine() {
  // Never destroyed: the types and pools it refers to are statics made after it, which the
  // end of the process would destroy first.
  static Engine& engine = []() -> Engine& {
    log::setEcho(log::Echo::Nothing);
    EngineOptions o;
    o.contentDir = scratchContent();
    auto* e = new Engine(o);
    registerGameTypes(e->types());
    return *e;
  }();
  engine.service<KeyValueStore>().removeAll();
  log::clear();
  return engine;
}

void emptyWorld(Engine& engine) {
  World& world = engine.world();
  while (world.rootCount() > 0) {
    world.destroy(world.root(0));
    world.flushDestroyed();
  }
}

}  // namespace citybus::fuzz
