// A person's drive in the window: real key presses, sent to the game's window as X events,
// take mission 1's bus from its start along the roads to its first stop and stop it there,
// and the stop counts. The script is a player's: hold W or S for the pace, tap A or D to keep
// to the lane and hold D through each right turn, judging by where the bus is and how fast it
// goes, which the test reads from the game's trace rather than from the screen.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/key_plan.h"
#include "frontend/virtual_display.h"
#include "support/citybus_process.h"
#include "support/temp_dir.h"

namespace {

using namespace key_plan;

class KeyboardDrive : public ::testing::Test {
 protected:
  void TearDown() override {
    release();
    if (game_ > 0) {
      kill(game_, SIGTERM);
      waitpid(game_, nullptr, 0);
    }
  }

  void start(const std::vector<std::string>& args) {
    game_ = fork();
    if (game_ == 0) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<std::string> all{CITYBUS_BINARY};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen(scratch_.path("stderr").c_str(), "w", stderr);
      freopen(scratch_.path("stdout").c_str(), "w", stdout);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // The last whole row of the trace; none before the first.
  std::optional<Bus> last() {
    std::ifstream in(trace());
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 2) return std::nullopt;
    std::streamoff from = std::max<std::streamoff>(0, size - 300);
    in.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    size_t end = tail.rfind('\n');
    if (end == std::string::npos) return std::nullopt;
    size_t begin = tail.rfind('\n', end - 1);
    std::string line = tail.substr(begin == std::string::npos ? 0 : begin + 1,
                                   end - (begin == std::string::npos ? 0 : begin + 1));
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    if (f.size() != 12 || f[0] == "time") return std::nullopt;
    Bus b;
    b.time = std::stod(f[0]);
    b.x = std::stof(f[1]);
    b.z = std::stof(f[3]);
    b.heading = std::stof(f[4]);
    b.speed = std::stof(f[5]);
    b.stop = std::stoi(f[9]);
    b.zone = f[11];
    return b;
  }

  bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }
  void hold(const std::set<std::string>& keys) {
    for (auto it = held_.begin(); it != held_.end();) {
      if (keys.count(*it)) {
        ++it;
        continue;
      }
      xdotool("keyup " + *it);
      it = held_.erase(it);
    }
    for (const std::string& k : keys)
      if (held_.insert(k).second) xdotool("keydown " + k);
  }
  void release() { hold({}); }

  std::string trace() { return scratch_.path("drive.csv"); }
  std::string data() { return scratch_.path("data"); }

  TempDir scratch_;
  pid_t game_ = -1;
  std::set<std::string> held_;
};

TEST_F(KeyboardDrive, HeldKeysTakeMissionOnesBusToItsFirstStopAndTheStopCounts) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool is missing (installed by scripts/bootstrap): it sends the key presses";
  start({"--data-dir", data(), "play", "--mission", "1", "--size", "640x360", "--no-vsync",
         "--trace", trace()});
  using clock = std::chrono::steady_clock;
  auto waitFor = [&](const std::function<bool(const Bus&)>& done, const Keys& keys, double seconds) {
    auto until = clock::now() + std::chrono::duration<double>(seconds);
    while (clock::now() < until) {
      if (auto b = last()) {
        if (done(*b)) return true;
        if (keys) hold(keys(*b));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(waitFor([](const Bus& b) { return b.stop >= 1; }, {}, 120))
      << "the route did not start:\n" << slurp(scratch_.path("stderr"));
  // Without a window manager the window takes the keys only once it has the focus.
  ASSERT_TRUE(xdotool("search --sync --name citybus windowfocus --sync"));

  // Mission 1 in "SEHIR GUNDUZ": to the first stop's road, and north to its zone, which
  // stands at z 96.3.
  std::vector<Step> script = missionOneToTheFirstStopsRoad();
  script.insert(script.end(), {
      {"toward the stop", lane(0, -47.5f, 6), [](const Bus& b) { return b.z > 80; }},
      {"creeping into the zone", lane(0, -47.5f, 1), [](const Bus& b) { return b.z > 95.5f; }},
      {"braking", [](const Bus&) { return std::set<std::string>{"s"}; },
       [](const Bus& b) { return b.stop >= 2 || std::abs(b.speed) < 0.05f; }},
  });
  for (const Step& s : script) {
    ASSERT_TRUE(waitFor(s.done, s.keys, 90)) << "stuck " << s.what << " at " << [&] {
      auto b = last();
      return b ? std::to_string(b->x) + ", " + std::to_string(b->z) + " heading " +
                     std::to_string(b->heading) + " at " + std::to_string(b->speed) + " m/s"
               : std::string("no trace");
    }();
  }
  release();
  EXPECT_TRUE(waitFor([](const Bus& b) { return b.stop >= 2; }, {}, 10))
      << "the bus stands at the stop but the stop did not count";
}

}  // namespace
