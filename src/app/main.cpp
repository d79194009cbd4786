// `citybus`: every headless command. Play in a window is a program of its own beside this one,
// `citybus-window`, which this one becomes for `citybus play` (and plain `citybus`), so that
// the headless commands never load the window's libraries.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/app.h"

int main(int argc, char** argv) {
  using namespace citybus;
  // The command line is checked here first, so the window program gets a sound one.
  return runCommand(argc, argv, [argv](const AppOptions&, const PlayOptions&) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string window = (self.parent_path() / "citybus-window").string();
    std::fflush(stdout);
    std::fflush(stderr);
    argv[0] = window.data();
    execv(window.c_str(), argv);
    std::fprintf(stderr, "citybus play: the window program \"%s\" does not start (%s)\n",
                 window.c_str(), std::strerror(errno));
    return static_cast<int>(kNotDone);
  });
}
