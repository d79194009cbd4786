#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/scene_file.h"
#include "targets.h"

namespace citybus::fuzz {

int templateFile(const std::uint8_t* data, std::size_t size) {
  // Templates are found by name in the content folder, so the input becomes one there.
  const std::string path = scratchContent() + "/templates/fuzz.json";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Engine& engine = freshEngine();
  engine.content().clearCache();
  engine.content().instantiate("fuzz");
  engine.runFrame();
  emptyWorld(engine);
  return 0;
}

}  // namespace citybus::fuzz
