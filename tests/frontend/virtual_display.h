#pragma once
// A virtual X server for the windowed tests, started through xvfb-run once per test program
// and stopped at its end. Without xvfb-run the windowed tests are skipped with a message.

// Started through xvfb-run rather than by hand, so that its lock, authority file and clean-up
// are xvfb-run's.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

class VirtualDisplay : public ::testing::Environment {
 public:
  // The one display of the test program, registered with gtest before the tests run.
  static VirtualDisplay& get() { return *instance; }
  static VirtualDisplay* instance;

  // Skips the calling test when there is no virtual display.
  static bool available() { return !get().display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& authority() const { return authority_; }

  void SetUp() override {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) return;
    const std::string ready = scratch_.path("display");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      std::string report = "echo \"$DISPLAY $XAUTHORITY\" > '" + ready + "'; exec sleep 3600";
      execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24 -nolisten tcp", "sh",
             "-c", report.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && display_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(ready);
      std::string d, a;
      if (in >> d >> a) {
        display_ = d;
        authority_ = a;
      }
    }
    if (display_.empty()) return;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("XAUTHORITY", authority_.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);  // a silent sound device
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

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
  TempDir scratch_;
  pid_t pid_ = -1;
  std::string display_;
  std::string authority_;
};

#define REQUIRE_VIRTUAL_DISPLAY()                                                        \
  if (!VirtualDisplay::available())                                                      \
  GTEST_SKIP() << "xvfb-run is missing (package xvfb, installed by scripts/bootstrap): " \
                  "the windowed tests need a virtual display"
