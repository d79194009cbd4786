#pragma once
// The virtual display of the windowed tests: one per test program, up before the first test
// and down after the last. Without xvfb-run the windowed tests are skipped with a message.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/xvfb.h"

class VirtualDisplay : public ::testing::Environment {
 public:
  static VirtualDisplay* instance;
  static bool available() { return instance->up_; }

  void SetUp() override { up_ = server_.start(); }
  void TearDown() override { server_.stop(); }

  // Mesa's driver is unloaded before the leak checker runs, which leaves its one-time
  // allocations without a name to tell them from ours; kept loaded, they are named.
  static void keepGraphicsDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      auto at = line.find('/');
      if (at == std::string::npos || line.find("_dri.so") == std::string::npos) continue;
      dlopen(line.substr(at).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
  }

 private:
  Xvfb server_;
  bool up_ = false;
};

#define REQUIRE_VIRTUAL_DISPLAY()                                                        \
  if (!VirtualDisplay::available())                                                      \
  GTEST_SKIP() << "xvfb-run is missing (package xvfb, installed by scripts/bootstrap): " \
                  "the windowed tests need a virtual display"
