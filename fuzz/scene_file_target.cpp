#include <string_view>

#include "fuzz_support.h"
#include "platform/scene_file.h"
#include "targets.h"

namespace citybus::fuzz {

int sceneFile(const std::uint8_t* data, std::size_t size) {
  Engine& engine = freshEngine();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto file = ContentLoader::parseText("fuzz.json", text);
    engine.world().adopt(engine.content().buildScene(*file));
    engine.runFrame();
  } catch (const ContentError&) {
    // A fault reported is the loader working.
  }
  emptyWorld(engine);
  return 0;
}

}  // namespace citybus::fuzz
