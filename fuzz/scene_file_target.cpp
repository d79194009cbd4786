#include <cstdlib>
#include <optional>
#include <string_view>

#include "fuzz_support.h"
#include "platform/content_json.h"
#include "platform/scene_file.h"
#include "targets.h"

namespace citybus::fuzz {

int sceneFile(const std::uint8_t* data, std::size_t size) {
  Engine& engine = freshEngine();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The quick reader gives no document but the one the strict reader gives.
  if (std::optional<JsonDocument> plain = readPlainJson(text)) {
    ContentFaultList faults;
    std::optional<nlohmann::json> strict = readStrictJson(text, "fuzz.json", faults);
    if (!strict || toLibraryJson(plain->root()).dump() != strict->dump()) std::abort();
  }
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
