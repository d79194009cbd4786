// The play commands' summary line, JSON object and exit status for the ways a run ends.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/play_report.h"

using namespace citybus;

namespace {

// A run that ended with its gold unchanged at 2000 and no fault or reason set; each test then
// fills in only what its kind of end needs.
PlayResult ended(const char* name, const char* result, bool success) {
  PlayResult r;
  r.name = name;
  r.result = result;
  r.success = success;
  r.goldBefore = 2000;
  r.goldAfter = 2000;
  return r;
}

TEST(PlayReport, TheSummaryLineTellsEachKindOfEnd) {
  // The numbers are the mission or map and, for the free map, the stops asked for.
  const PlayRequest mission{PlayRequest::Kind::Mission, 1};
  const PlayRequest freeMap{PlayRequest::Kind::FreeMap, 1, 10};
  const PlayRequest freeMode{PlayRequest::Kind::FreeMode, 0};

  PlayResult won = ended("mission 1", "won", true);
  won.stops = won.stopsWanted = 3;
  won.timeLimit = 230;
  // 134.6 seconds count as 135 and so read 2:15; the limit of 230 reads 3:50.
  won.timeLeft = 134.6f;
  won.goldAfter = 2250;
  PlayResult lost = ended("mission 1", "lost", false);
  lost.stops = 1;
  lost.stopsWanted = 3;
  lost.timeLimit = 20;
  // A run lost on time can end a little below zero, which must read 0:00 and not as a negative
  // time.
  lost.timeLeft = -0.01f;
  lost.reason = "the time ran out at stop 2 of 3";
  // A free map's time left grows with its stops; the time driven is what tells.
  PlayResult reached = ended("free map 1", "reached", true);
  reached.stops = reached.stopsWanted = 10;
  reached.timeLimit = 170;
  reached.timeLeft = 1136;
  reached.gameSeconds = 453.2;
  PlayResult drove = ended("free mode", "drove", true);
  drove.distance = 812.4f;
  drove.gameSeconds = 60;
  // With no stops wanted and no time limit, the line leaves both out and goes straight to the
  // gold.
  PlayResult failed = ended("mission 1", "failed", false);
  failed.fault = PlayResult::Fault::Content;
  failed.reason = "no bus in the scene";
  // Refused before the profile was read, so the gold is not known; the line has to say so rather
  // than show a zero.
  PlayResult refusedBefore = refused(mission, PlayResult::Fault::Store, "the profile cannot be kept");

  struct Case {
    const PlayRequest& request;
    const PlayResult& result;
    const char* line;
  };
  for (const Case& c : {
           Case{mission, won, "mission 1: won, 3/3 stops, 2:15 left of 3:50, gold 2000 -> 2250"},
           Case{mission, lost,
                "mission 1: lost, 1/3 stops, 0:00 left of 0:20, gold 2000 -> 2000; the time ran "
                "out at stop 2 of 3"},
           Case{freeMap, reached, "free map 1: reached, 10/10 stops in 7:33, gold 2000 -> 2000"},
           Case{freeMode, drove, "free mode: drove 812 m in 60 s, gold 2000 -> 2000"},
           Case{mission, failed, "mission 1: failed, gold 2000 -> 2000; no bus in the scene"},
           Case{mission, refusedBefore,
                "mission 1: refused, gold unknown; the profile cannot be kept"},
       }) {
    EXPECT_EQ(summaryLine(c.request, c.result), c.line);
  }
}

// The numbers are compared as dumped text, since a float widened to double would show a tail of
// digits that a numeric comparison could let pass. 394.4449 must become 394.44: rounding first to
// 394.445 and then again would give 394.45.
TEST(PlayReport, JsonNumbersAreHundredthsAndUnknownsAreNull) {
  const PlayRequest mission{PlayRequest::Kind::Mission, 7};
  PlayResult won = ended("mission 7", "won", true);
  won.timeLimit = 230;
  won.timeLeft = 134.51721f;
  won.gameSeconds = 95.479999;
  won.distance = 394.4449f;
  auto j = nlohmann::json::parse(jsonLine(mission, won));
  // The mission's number is written as a string.
  EXPECT_EQ(j["mission"], "7");
  EXPECT_EQ(j["time_left"].dump(), "134.52");
  EXPECT_EQ(j["time_driven"].dump(), "95.48");
  EXPECT_EQ(j["distance"].dump(), "394.44");
  EXPECT_EQ(j["time_limit"], 230);
  EXPECT_TRUE(j["reason"].is_null());
  EXPECT_EQ(j["gold_before"], 2000);

  // A refusal over content reports "failed", whereas one over the store reads "refused" in the
  // summary line.
  auto refusal = nlohmann::json::parse(
      jsonLine(mission, refused(mission, PlayResult::Fault::Content, "there is no content folder")));
  EXPECT_EQ(refusal["result"], "failed");
  EXPECT_EQ(refusal["reason"], "there is no content folder");
  EXPECT_TRUE(refusal["gold_before"].is_null());
  EXPECT_TRUE(refusal["gold_after"].is_null());
}

// Statuses 2, 3 and 4 come from the fault, and only without one does success choose between 0 and
// 1. `wonUnsaved` shows the order: it succeeded, yet its store fault gives 4.
TEST(PlayReport, TheExitStatusPutsWhatStoodInTheWayFirst) {
  const PlayRequest mission{PlayRequest::Kind::Mission, 1};
  PlayResult wonUnsaved = ended("mission 1", "won", true);
  wonUnsaved.fault = PlayResult::Fault::Store;
  EXPECT_EQ(exitStatusOf(ended("mission 1", "won", true)), 0);
  EXPECT_EQ(exitStatusOf(ended("mission 1", "lost", false)), 1);
  EXPECT_EQ(exitStatusOf(refused(mission, PlayResult::Fault::Locked, "locked")), 2);
  EXPECT_EQ(exitStatusOf(refused(mission, PlayResult::Fault::Content, "broken")), 3);
  EXPECT_EQ(exitStatusOf(wonUnsaved), 4);
}

}  // namespace
