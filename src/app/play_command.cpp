#include <cstdio>
#include <memory>

#include "app/app.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"

namespace citybus {

namespace {

// Runs the game headlessly from the start-up scene, reporting each scene it reaches.
int runPlay(const AppOptions& options, float seconds) {
  EngineOptions eo;
  eo.contentDir = options.contentDir;
  eo.seed = options.seed;
  eo.dataDir = options.dataDir;
  Engine engine(eo);
  registerGameTypes(engine.types());
  SceneManager& scenes = engine.scenes();
  std::string first = scenes.nameAt(0);
  if (first.empty() || !scenes.loadNow(first)) {
    std::fprintf(stderr, "citybus: the start-up scene cannot be loaded from %s\n",
                 options.contentDir.c_str());
    return 1;
  }
  std::string shown;
  while (engine.clock().unscaledTime() < seconds) {
    engine.runFrame();
    if (scenes.activeName() != shown) {
      shown = scenes.activeName();
      std::printf("%7.2f s  scene \"%s\" (build position %d)\n", engine.clock().unscaledTime(),
                  shown.c_str(), scenes.activeIndex());
      std::fflush(stdout);
    }
  }
  return 0;
}

constexpr float kDefaultSeconds = 10.0f;

}  // namespace

int playDefault(const AppOptions& options) { return runPlay(options, kDefaultSeconds); }

void addPlayCommand(CLI::App& app, AppOptions& options) {
  auto* cmd = app.add_subcommand("play", "play the game (headless until a window exists)");
  auto seconds = std::make_shared<float>(kDefaultSeconds);
  cmd->add_option("--seconds", *seconds, "how long to run headless")->capture_default_str();
  cmd->callback([&options, seconds] { options.exitCode = runPlay(options, *seconds); });
}

}  // namespace citybus
