/*
 * Checks what the game clock governs: delayed calls, routines, physics steps and the hold at time
 * scale zero, and separately that the random generator repeats itself. Small components count or
 * record what happened to them while the tests advance the engine by a chosen amount of time in
 * frames of a chosen length. Time passed at scale zero must leave the records unchanged, and work
 * must go on from the same point once the scale is restored.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"

using namespace citybus;

namespace {

struct Counter : Component {
  int calls = 0;
  int steps = 0;
  std::vector<double> at;
  void Tick() {
    ++calls;
    // Game time as seen inside the call, which shows when it ran and not merely that it did.
    at.push_back(clock().time());
  }
  void Takes(int) {}
  void onPhysicsStep() override { ++steps; }
  // Delayed calls find an operation by the name given here. "Takes" is listed too, so its refusal
  // is due to its argument and not to a missing name.
  static void describe(TypeBuilder<Counter>& t) {
    t.name("Counter");
    t.op("Tick", &Counter::Tick);
    t.op("Takes", &Counter::Takes);
  }
};

struct Flag : Pending {
  bool done = false;
  bool isDone() const override { return done; }
};

// Goes through three kinds of wait and notes each stage it reaches. `request` must be set before
// the first wait ends, since the routine dereferences it next.
struct Walker : Component {
  std::vector<std::string> steps;
  Flag* request = nullptr;
  Routine walk() {
    steps.push_back("begin");
    co_await Seconds{1.0f};
    steps.push_back("after 1 s");
    co_await *request;
    steps.push_back("after request");
    co_await NextFrame{};
    steps.push_back("next frame");
  }
};

constexpr float kFrame = 0.1f;

TEST(DelayedCalls, RunOnTheGameClockAndHoldAtTimeScaleZero) {
  Engine engine;
  auto& c = engine.world().create("c").addComponent<Counter>();
  ASSERT_TRUE(engine.invoke(c, "Tick", 0.5f));
  engine.runFor(0.3f, kFrame);
  EXPECT_EQ(c.calls, 0);
  engine.clock().setTimeScale(0);
  engine.runFor(5.0f, kFrame);
  EXPECT_EQ(c.calls, 0);
  engine.clock().setTimeScale(1);
  engine.runFor(0.25f, kFrame);
  EXPECT_EQ(c.calls, 1);
  // The five seconds at scale zero don't count, so the call still sees 0.5.
  EXPECT_NEAR(c.at[0], 0.5, 1e-6);
}

TEST(DelayedCalls, RepeatWithTheirPeriodAndDieWithTheirComponent) {
  Engine engine;
  SceneObject& o = engine.world().create("c");
  auto& c = o.addComponent<Counter>();
  ASSERT_TRUE(engine.invokeRepeating(c, "Tick", 1.0f, 0.5f));
  // A little over 2 seconds, so that rounding can't leave out the call due at 2.0.
  engine.runFor(2.05f, kFrame);
  ASSERT_EQ(c.calls, 3);  // at 1.0, 1.5 and 2.0
  EXPECT_NEAR(c.at[2], 2.0, 1e-6);
  engine.world().destroy(o);
  engine.runFor(2.0f, kFrame);
  EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
}

TEST(DelayedCalls, UnknownOrArgumentTakingOperationsAreRefused) {
  Engine engine;
  auto& c = engine.world().create("c").addComponent<Counter>();
  // Drops earlier messages, so the search below finds only what these calls logged.
  log::clear();
  EXPECT_FALSE(engine.invoke(c, "Nope", 1.0f));
  EXPECT_FALSE(engine.invoke(c, "Takes", 1.0f));
  EXPECT_TRUE(log::contains("\"Nope\""));
  EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
}

TEST(Routines, WaitForSecondsRequestsAndFramesAndHoldAtTimeScaleZero) {
  Engine engine;
  Flag flag;
  auto& w = engine.world().create("w").addComponent<Walker>();
  w.request = &flag;
  engine.startRoutine(w, w.walk());
  // Starting a routine runs it up to its first wait at once, before a frame has passed.
  EXPECT_EQ(w.steps, (std::vector<std::string>{"begin"}));

  engine.clock().setTimeScale(0);
  engine.runFor(3.0f, kFrame);
  EXPECT_EQ(w.steps.size(), 1u);

  engine.clock().setTimeScale(1);
  engine.runFor(1.0f, kFrame);
  EXPECT_EQ(w.steps.back(), "after 1 s");

  engine.runFrames(3, kFrame);
  // The request is still open, so frames alone don't move the routine on.
  EXPECT_EQ(w.steps.size(), 2u);
  flag.done = true;
  engine.clock().setTimeScale(0);
  engine.runFrames(3, kFrame);
  EXPECT_EQ(w.steps.size(), 2u);  // even a finished request waits for the clock to run
  engine.clock().setTimeScale(1);
  engine.runFrame(kFrame);
  EXPECT_EQ(w.steps.back(), "after request");
  engine.runFrame(kFrame);
  EXPECT_EQ(w.steps.back(), "next frame");
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
}

TEST(Routines, EndWhenTheirObjectIsDeactivatedOrDestroyed) {
  Engine engine;
  Flag flag;
  SceneObject& a = engine.world().create("a");
  auto& wa = a.addComponent<Walker>();
  wa.request = &flag;
  engine.startRoutine(wa, wa.walk());
  SceneObject& b = engine.world().create("b");
  auto& wb = b.addComponent<Walker>();
  wb.request = &flag;
  engine.startRoutine(wb, wb.walk());
  a.setActive(false);
  engine.world().destroy(b);
  engine.runFor(2.0f, kFrame);
  // Two seconds would have ended the one-second wait, so a routine still alive would have added a
  // second entry. The destroyed walker isn't read at all.
  EXPECT_EQ(wa.steps.size(), 1u);
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
}

TEST(PhysicsSteps, FiftyPerSecondOfGameTimeAndNoneAtTimeScaleZero) {
  Engine engine;
  auto& c = engine.world().create("c").addComponent<Counter>();
  engine.runFrame(kFrame);  // starts the component, which then takes this frame's 5 steps
  EXPECT_EQ(c.steps, 5);
  engine.runFor(1.0f, 1.0f / 60.0f);
  // One second adds 50 steps to the first 5, though the frame length isn't a multiple of the step.
  EXPECT_EQ(c.steps, 55);
  engine.clock().setTimeScale(0);
  engine.runFor(1.0f, 1.0f / 60.0f);
  EXPECT_EQ(c.steps, 55);
  EXPECT_EQ(engine.clock().deltaTime(), 0.0f);
  engine.clock().setTimeScale(0.5f);
  engine.runFor(1.0f, 1.0f / 60.0f);
  // Half speed gives 25 steps for one second of frames, 55 + 25 = 80.
  EXPECT_EQ(c.steps, 80);
}

TEST(RandomGenerator, SameSeedSameSequenceAndRangesHold) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.range(3, 7);
    EXPECT_EQ(x, b.range(3, 7));
    EXPECT_GE(x, 3);
    // The integer range leaves out its upper end, while the float range below may reach it.
    EXPECT_LT(x, 7);
    float f = a.range(-1.0f, 1.0f);
    EXPECT_EQ(f, b.range(-1.0f, 1.0f));
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
    differs |= c.range(3, 7) != x;
    // The value isn't needed. The draw keeps the third generator at the same place in its sequence
    // as the other two.
    c.range(-1.0f, 1.0f);
  }
  EXPECT_TRUE(differs);
  // An empty range gives back its lower end.
  EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
