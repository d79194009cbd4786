// Runs played side by side, each on its own engine, come out as they do one at a time.

#include <gtest/gtest.h>

#include "playing/validation.h"
#include "game_types/game_types.h"
#include "platform/engine.h"

using namespace citybus;

namespace {

TEST(Validation, RunsPlayedAtOnceEndAsTheyDoOneAtATime) {
  // Two kinds of run are mixed, so runs that are active together do not all do the same thing.
  const std::vector<PlayRequest> requests = {
      {PlayRequest::Kind::Mission, 2, 0, 0, true},
      {PlayRequest::Kind::FreeMap, 1, 2, 0, true},
      {PlayRequest::Kind::Mission, 1, 0, 0, true},
  };
  ValidationOptions options;
  options.contentDir = CITYBUS_CONTENT_DIR;
  // Each run has an engine of its own, and the game's types must be registered there before its
  // scenes can be built.
  options.prepare = [](Engine& engine) { registerGameTypes(engine.types()); };
  options.jobs = 1;
  const std::vector<PlayResult> alone = playAll(requests, options);
  options.jobs = 3;
  size_t reports = 0;
  const std::vector<PlayResult> together =
      playAll(requests, options, [&](size_t, const PlayRequest&, const PlayProgress&) { ++reports; });

  // Checked before the loop indexes the results. They must stand in the order of the requests,
  // whichever run ends first.
  ASSERT_EQ(together.size(), requests.size());
  EXPECT_GT(reports, 0u);
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(alone[i].name);
    EXPECT_TRUE(alone[i].success) << alone[i].result;
    EXPECT_EQ(together[i].name, alone[i].name);
    EXPECT_EQ(together[i].result, alone[i].result);
    EXPECT_EQ(together[i].stops, alone[i].stops);
    EXPECT_EQ(together[i].stopsWanted, alone[i].stopsWanted);
    // Compared exactly, with no tolerance: a run must repeat to the last bit, and any state shared
    // between engines could show up as a small difference.
    EXPECT_EQ(together[i].timeLeft, alone[i].timeLeft);
    EXPECT_EQ(together[i].gameSeconds, alone[i].gameSeconds);
    EXPECT_EQ(together[i].distance, alone[i].distance);
  }
}

}  // namespace
