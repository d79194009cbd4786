// `citybus autoplay` as its own process, on a profile in a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue/game_configs.h"
#include "support/content_dir.h"
#include "support/citybus_process.h"

namespace {

class Autoplay : public ::testing::Test {
 protected:
  std::string data() const { return scratch.path() + "/data"; }
  ContentDir scratch;
};

TEST_F(Autoplay, MissionOneIsWonOnTheRealContentAndOpensMissionTwo) {
  Outcome o = runCitybus(scratch.path(), {"--data-dir", data(), "autoplay", "--mission", "1", "--json"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  auto j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["mission"], "1");
  EXPECT_EQ(j["result"], "won");
  EXPECT_TRUE(j["reason"].is_null());
  // Without --verbose only warnings and errors reach stderr, and a good run has none.
  EXPECT_EQ(o.err, "");
  EXPECT_GT(j["time_left"].get<float>(), 0);
  EXPECT_GT(j["gold_after"].get<int>(), j["gold_before"].get<int>());

  // The win is kept in the profile: mission 2 is open now, and its gold is there.
  Outcome levels = runCitybus(scratch.path(), {"--data-dir", data(), "profile", "get", "Levels_count"});
  EXPECT_EQ(levels.out, "2\n");
  Outcome gold = runCitybus(scratch.path(), {"--data-dir", data(), "profile", "get", "Gold"});
  EXPECT_EQ(std::stoi(gold.out), j["gold_after"].get<int>());
}

// The ads come along as a player meets them, closing by themselves: the mission is still won,
// and --verbose lists the networks' calls. A phone that fails the device check gets none.
TEST_F(Autoplay, VerboseRunsListTheAdCallsOfTheDeviceStoodInFor) {
  struct Case {
    std::vector<std::string> device;
    bool ads;
  };
  for (const Case& c : {Case{{"--memory-mb", "4096"}, true},
                        Case{{"--device", "Android OS 8.1.0 / API-27", "--memory-mb", "1536"}, false}}) {
    std::vector<std::string> args = {"--data-dir", data(), "--verbose"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    for (const char* a : {"autoplay", "--mission", "1"}) args.push_back(a);
    Outcome o = runCitybus(scratch.path(), args);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("mission 1: won"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find("first ad network: interstitial.show test-interstitial") != std::string::npos,
              c.ads) << o.err;
    EXPECT_EQ(o.err.find("second ad network: initialize citybus-0000001 test") != std::string::npos,
              c.ads);
    EXPECT_EQ(o.err.find("analytics event: InValidSDK") != std::string::npos, !c.ads);
  }
}

// The trace has a row per physics step: the clock moves on by the step, the route's stops go
// from the first to the last, and the zone's own states show the bus brought to a standstill
// inside the tolerance box before each stop counts.
TEST_F(Autoplay, TracesTheDriveStepByStep) {
  std::string trace = scratch.path() + "/drive.csv";
  Outcome o = runCitybus(scratch.path(),
                         {"--data-dir", data(), "autoplay", "--mission", "1", "--trace", trace});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  std::ifstream in(trace);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "time,x,y,z,heading,speed,throttle,brake,steer,stop,stops,zone");
  double lastTime = 0;
  int rows = 0, lastStop = 0, countedAfterHolding = 0;
  std::string lastZone;
  std::set<std::string> states;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 12u) << line;
    double t = std::stod(f[0]);
    if (rows++) {
      EXPECT_NEAR(t - lastTime, 0.02, 1e-6) << line;
    }
    lastTime = t;
    int stop = std::stoi(f[9]);
    EXPECT_GE(stop, lastStop) << line;
    if (stop > lastStop && lastStop > 0) {
      EXPECT_EQ(lastZone, "holding") << "a stop counted without the zone holding the bus: " << line;
      ++countedAfterHolding;
    }
    if (f[11] == "holding") {
      EXPECT_LT(std::abs(std::stof(f[5])), 1.5f) << line;
    }
    lastStop = stop;
    lastZone = f[11];
    if (stop) {
      EXPECT_EQ(f[10], "3") << line;
    }
    states.insert(f[11]);
  }
  EXPECT_EQ(lastStop, 3);
  EXPECT_EQ(countedAfterHolding, 2);
  EXPECT_EQ(lastZone, "holding") << "the last stop wins as the zone holds the bus";
  EXPECT_GT(rows, 1000);
  for (const char* s : {"closed", "outside", "inside", "holding"}) EXPECT_TRUE(states.count(s)) << s;

  Outcome refused = runCitybus(scratch.path(), {"--data-dir", data(), "autoplay", "--mission",
                                                "1", "--trace", scratch.path() + "/no/such.csv"});
  EXPECT_EQ(refused.status, 64);
  EXPECT_NE(refused.err.find("no/such.csv"), std::string::npos) << refused.err;
}

}  // namespace

namespace {

// A copy of the real content in which mission 1 gives far too little time.
void shortenMissionOne(const std::string& contentCopy) {
  std::string path = contentCopy + "/scenes/SEHIR GUNDUZ.json";
  auto scene = nlohmann::json::parse(slurp(path));
  std::function<bool(nlohmann::json&)> shorten = [&](nlohmann::json& node) {
    if (node.value("name", "") == "StartPoint")
      for (auto& c : node["components"])
        if (c["type"] == "StartPointScript") {
          c["time"] = 20;
          return true;
        }
    if (node.contains("children"))
      for (auto& child : node["children"])
        if (shorten(child)) return true;
    return false;
  };
  for (auto& o : scene["objects"])
    if (o.value("name", "") == "Selector")
      for (auto& setup : o["children"])
        if (setup["name"] == "1") shorten(setup);
  std::ofstream(path) << scene.dump();
}

TEST_F(Autoplay, AMissionThatRunsOutOfTimeIsLostWithExitOne) {
  std::string copy = scratch.path() + "/content";
  std::filesystem::copy(CITYBUS_CONTENT_DIR, copy, std::filesystem::copy_options::recursive);
  shortenMissionOne(copy);
  Outcome o = runCitybus(scratch.path(), {"--data-dir", data(), "--content", copy, "autoplay",
                                          "--mission", "1", "--json"});
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  auto j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["result"], "lost");
  EXPECT_EQ(j["time_limit"], 20);
  EXPECT_EQ(j["gold_after"], j["gold_before"]);
}

// Each route of the content is its own case, so that the routes play in parallel.
struct RouteChoice {
  bool freeMap = false;
  int number = 0;  // counted from 1
};

void PrintTo(const RouteChoice& c, std::ostream* os) {
  *os << (c.freeMap ? "free map " : "mission ") << c.number;
}

std::vector<RouteChoice> everyRoute() {
  using citybus::GameConfigs;
  std::vector<RouteChoice> out;
  for (size_t i = 1; i <= GameConfigs::Levels.size(); ++i) out.push_back({false, static_cast<int>(i)});
  for (size_t i = 1; i <= GameConfigs::FreeMaps.size(); ++i) out.push_back({true, static_cast<int>(i)});
  return out;
}

class Route : public Autoplay, public ::testing::WithParamInterface<RouteChoice> {};

TEST_P(Route, TheAutopilotFinishesItInTime) {
  const RouteChoice& c = GetParam();
  Outcome o = runCitybus(scratch.path(), {"--data-dir", data(), "autoplay",
                                          c.freeMap ? "--free-map" : "--mission",
                                          std::to_string(c.number), "--unlock", "--json"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  auto j = nlohmann::json::parse(o.out);
  if (c.freeMap) {
    EXPECT_EQ(j["result"], "reached");
    EXPECT_EQ(j["stops"], 10);
  } else {
    EXPECT_EQ(j["result"], "won");
  }
  EXPECT_GT(j["time_left"].get<float>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Autoplay, Route, ::testing::ValuesIn(everyRoute()), [](const auto& info) {
  return (info.param.freeMap ? "FreeMap" : "Mission") + std::to_string(info.param.number);
});

// Validate plays every route on a scratch profile of its own: here on a content folder with
// nothing in it, so that every run fails at once and the command must say why.
TEST_F(Autoplay, ValidateListsEveryRouteWithItsFaultAndFails) {
  std::string empty = scratch.path() + "/empty";
  std::filesystem::create_directory(empty);
  Outcome o = runCitybus(scratch.path(), {"--data-dir", data(), "--content", empty, "validate"});
  EXPECT_EQ(o.status, 3) << o.out << o.err;
  const std::vector<RouteChoice> routes = everyRoute();
  // A run starts at the build list's first scene, so the list is the first thing missed.
  const std::string fault = "failed: the build list cannot be read: " + empty +
                            "/build.json: cannot be read\n";
  for (const RouteChoice& c : routes) {
    std::string id(c.freeMap ? citybus::GameConfigs::FreeMaps[c.number - 1]
                             : citybus::GameConfigs::Levels[c.number - 1]);
    size_t row = o.out.find("\n" + id + " ");
    ASSERT_NE(row, std::string::npos) << id << "\n" << o.out;
    EXPECT_EQ(o.out.substr(o.out.find("  failed", row) + 2, fault.size()), fault) << id;
  }
  std::string runs = std::to_string(routes.size());
  EXPECT_NE(o.out.find(runs + " runs, " + runs + " failed"), std::string::npos) << o.out;
  // The runs' one fault is on stderr without --verbose, once.
  EXPECT_EQ(o.err, "error: the build list cannot be read:\n" + empty +
                       "/build.json: cannot be read\nerror: scene \"0-Menu\" failed to load:\n" +
                       empty + "/scenes/0-Menu.json: cannot be read\n");
  EXPECT_FALSE(std::filesystem::exists(data()));  // the player's profile is left alone
}

}  // namespace

namespace {

TEST_F(Autoplay, FreeModeToursTheCity) {
  Outcome o = runCitybus(scratch.path(), {"--data-dir", data(), "autoplay", "--free-mode", "--seconds", "60"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  float metres = 0;
  ASSERT_EQ(std::sscanf(o.out.c_str(), "free mode: drove %f m", &metres), 1) << o.out;
  EXPECT_GT(metres, 200);  // a tour, not a bus standing at its spawn point
}

}  // namespace
