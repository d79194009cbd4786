// Every input that ever made a fuzz target fail, run again through the same entry function.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

// The name serves twice, as the folder of saved inputs and as the suffix of the test's name, so it
// must be unique and use only letters, digits and underscores.
struct Target {
  const char* name;
  int (*entry)(const std::uint8_t*, std::size_t);
};

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, EveryInputThatEverFailedNowPasses) {
  fs::path dir = fs::path(CITYBUS_FUZZ_REGRESSIONS) / GetParam().name;
  // Stops this target's test here, since iterating over a missing folder would throw.
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Subfolders are not descended into, and a .keep file is neither run nor counted.
    if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file arrives as size 0 with a data pointer that may be null, so an entry has to
    // accept both. A target that calls std::abort ends the whole test program instead of failing
    // this expectation.
    EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++count;
  }
  // A folder without inputs still passes, with 0 recorded as its count.
  RecordProperty("inputs", static_cast<int>(count));
}

// A new target is replayed only once it is listed here and has its folder.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::Values(Target{"scene_file", citybus::fuzz::sceneFile},
                                           Target{"template", citybus::fuzz::templateFile},
                                           Target{"profile_values", citybus::fuzz::profileValues},
                                           Target{"language_table", citybus::fuzz::languageTable},
                                           Target{"gltf_file", citybus::fuzz::gltfFile},
                                           Target{"png_file", citybus::fuzz::pngFile},
                                           Target{"wav_file", citybus::fuzz::wavFile},
                                           Target{"input_script", citybus::fuzz::inputScript},
                                           Target{"frame_log", citybus::fuzz::frameLog},
                                           Target{"picture", citybus::fuzz::picture},
                                           Target{"promotion_text", citybus::fuzz::promotionText},
                                           Target{"web_reply", citybus::fuzz::webReply},
                                           Target{"store_folder", citybus::fuzz::storeFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
