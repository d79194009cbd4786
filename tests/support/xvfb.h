#pragma once
// A virtual X server started through xvfb-run (so that its lock, authority file and clean-up
// are xvfb-run's), for the windowed tests and the frame benchmark. It sets DISPLAY and
// XAUTHORITY for this process and a silent sound device. Stopped, it ends only the command
// xvfb-run waits on, so that xvfb-run itself stops the server and removes its scratch folder.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "temp_dir.h"

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb() { stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool installed() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

  // False when xvfb-run is missing or the server does not come up within ten seconds.
  bool start() {
    if (!installed()) return false;
    const std::string ready = scratch_.path("display");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      // The shell ($$) holds the server up until it is told to end, and then ends its sleep
      // and exits cleanly, so that xvfb-run reports no killed command.
      std::string report = "trap 'kill $!; exit 0' TERM; echo \"$DISPLAY $XAUTHORITY $$\" > '" +
                           ready + "'; sleep 3600 & wait";
      // -noreset: by default the server resets when its last client leaves, and a window
      // opened during that reset (the next test's, or a test's second) finds no display.
      execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24 -nolisten tcp -noreset",
             "sh", "-c", report.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && display_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(ready);
      std::string d, a;
      pid_t command = 0;
      if (in >> d >> a >> command) {
        display_ = d;
        authority_ = a;
        command_ = command;
      }
    }
    if (display_.empty()) return false;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("XAUTHORITY", authority_.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    // Killed itself, xvfb-run would leave its folder in /tmp and the server running; once
    // its command ends, it cleans up and exits. The whole group goes only if it does not.
    if (command_ > 0) kill(command_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 100 && command_ > 0 && !ended; ++i) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    command_ = -1;
  }

  const std::string& display() const { return display_; }
  // The authority file xvfb-run made, in its scratch folder.
  const std::string& authority() const { return authority_; }

 private:
  TempDir scratch_;
  pid_t pid_ = -1;
  pid_t command_ = -1;  // the command xvfb-run runs, which holds the server up
  std::string display_;
  std::string authority_;
};
