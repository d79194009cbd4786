// The tests' virtual display leaves nothing behind: stopped, xvfb-run's scratch folder (which
// holds the authority file) is gone, as xvfb-run removes it when its command ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/xvfb.h"

namespace {

// This program's own display stays the one its windows use.
class KeptVariable {
 public:
  explicit KeptVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~KeptVariable() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(TestDisplay, StoppedItLeavesNoScratchFolder) {
  if (!Xvfb::installed()) GTEST_SKIP() << "xvfb-run is missing (package xvfb)";
  KeptVariable display("DISPLAY"), authority("XAUTHORITY");
  Xvfb server;
  ASSERT_TRUE(server.start());
  const std::filesystem::path folder = std::filesystem::path(server.authority()).parent_path();
  ASSERT_TRUE(std::filesystem::exists(server.authority()));
  EXPECT_EQ(folder.filename().string().rfind("xvfb-run.", 0), 0u) << folder;
  server.stop();
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " was left behind";
}

}  // namespace
