/*
 * Checks that a set-up whose route could not be driven is refused when the city is built. Each
 * case writes a small city around one route controller, builds it, and compares the fault text,
 * which is empty for a sound set-up.
 */
#include <gtest/gtest.h>

#include "support/content_dir.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// A city with a level selector whose one set-up has a route controller over `stops`.
std::string loadSetUp(const std::string& name, bool freeMap, const std::string& stops) {
  // The name and the stops go into the JSON unescaped, so `stops` must itself be valid JSON, such
  // as "[]" or "[null]".
  ContentDir content;
  content.scene("city", R"({"objects": [
    {"name": "BusStops", "children": [{"name": "A", "components": [{"type": "BusStopScript"}]},
                                      {"name": "B", "components": [{"type": "BusStopScript"}]}]},
    {"name": "Selector", "components": [{"type": "LevelSelector"}], "children": [
      {"name": ")" + name + R"(", "active": false, "children": [{"name": "StartPoint",
        "components": [{"type": "StartPointScript", "time": 100, "isFreeMap": )" +
                            (freeMap ? "true" : "false") + R"(, "busStops": )" + stops +
                            "}]}]}]}]}");
  return cityBuildFault(content);
}

TEST(SetUpChecks, ASetUpWhoseRouteCannotBeDrivenFailsTheLoadAtItsStops) {
  // The fault must point at the stops by position: objects/1 is the selector, children/0 its
  // set-up, the next children/0 the StartPoint, and components/0 the controller.
  const std::string at = "city.json:/objects/1/children/0/children/0/components/0/busStops: ";
  struct Case {
    const char* what;
    bool freeMap;
    const char* stops;
    const char* message;  // "" when the set-up is sound
  } cases[] = {
      {"a mission without stops", false, "[]", "the set-up \"7\" has 0 stops"},
      {"a mission of unset stops", false, "[null]", "its mission could never be won"},
      {"a free map of one stop", true, R"(["BusStops/A"])", "a free map needs two"},
      {"a mission of one stop", false, R"(["BusStops/A"])", ""},
      {"a free map of two", true, R"(["BusStops/A", "BusStops/B"])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = loadSetUp("7", c.freeMap, c.stops);
    // A sound case needs the whole fault to be empty; a faulty one needs both the place and the
    // reason.
    if (*c.message) {
      EXPECT_NE(error.find(at), std::string::npos) << error;
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

}  // namespace
