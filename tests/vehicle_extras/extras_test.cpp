/*
 * Checks small vehicle components on a real engine: a horn button, a pose helper for a driver's
 * hands, a spinner, an object with a lifetime and a hint that can hide itself. Each test builds
 * its own engine and objects, so no state passes between them, and the two fixture structs do the
 * longer set-ups. A test sets a component's fields before the first frame, advances the clock by
 * frames or seconds, then reads the result from the component, its object or an engine service.
 * Time moves only through those run calls, so elapsed time is exact arithmetic rather than
 * waiting.
 */
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "vehicle_extras/destroy_timer_script.h"
#include "vehicle_extras/ik.h"
#include "vehicle_extras/korna.h"
#include "vehicle_extras/rotate.h"
#include "vehicle_extras/tool_tip.h"

using namespace citybus;

namespace {

// A horn button filling the left half of the screen, with its sound.
struct HornButton {
  // Declared first because the initialisers below call into it; members are built in declaration
  // order and destroyed in reverse, so the engine also outlives the references.
  Engine engine;
  SceneObject& canvas = engine.world().create("Canvas");
  SceneObject& button = engine.world().create("Horn", &canvas);
  // Stays null when built without a sound, so only tests that pass true may follow it.
  AudioSource* sound = nullptr;
  Interface& ui = engine.service<Interface>();

  explicit HornButton(bool withSound, bool loop = true) {
    canvas.addComponent<Canvas>();
    auto& rect = button.addComponent<RectLayout>();
    rect.anchorMax = {0.5f, 1};
    button.addComponent<Image>();
    if (withSound) {
      sound = &button.addComponent<AudioSource>();
      sound->clip = "horn";
      sound->clipLength = 1;
      sound->loop = loop;
    }
    button.addComponent<Korna>();
    engine.runFrame();
    // Presses use this layout's coordinates: the button spans x from 0 to 640, so (100, 100) lands
    // on it.
    ui.layout(1280, 720);
  }
};

TEST(Korna, SoundsFromPressToReleaseAndAgainFromTheStartOnTheNextPress) {
  HornButton horn(true);
  horn.ui.press(100, 100);
  horn.engine.runFrames(90);  // longer than the clip: it loops
  EXPECT_TRUE(horn.sound->isPlaying());
  horn.ui.release();
  EXPECT_FALSE(horn.sound->isPlaying());

  horn.ui.press(100, 100);
  horn.engine.runFrames(10);
  // No release comes between the two presses. Had the sound merely carried on, its time would be
  // ten frames in rather than 0.
  horn.ui.press(100, 100);  // pressed again while sounding: from the beginning
  EXPECT_TRUE(horn.sound->isPlaying());
  EXPECT_EQ(horn.sound->time(), 0);
}

TEST(Korna, AClipThatDoesNotLoopEndsByItselfWhileHeld) {
  HornButton horn(true, false);
  horn.ui.press(100, 100);
  // Half a second past the one-second clip with the button still held, so the silence can't come
  // from a release.
  horn.engine.runFor(1.5f);
  EXPECT_FALSE(horn.sound->isPlaying());
}

TEST(Korna, WithoutASoundItDoesNothing) {
  HornButton horn(false);
  EXPECT_EQ(horn.ui.press(100, 100), &horn.button);
  horn.engine.runFrame();
  horn.ui.release();
  EXPECT_EQ(horn.engine.service<AudioListener>().playingCount(), 0u);
}

// A driver with targets for both hands on the wheel.
struct Driver {
  Engine engine;
  SceneObject& body = engine.world().create("Driver");
  Animator& animator = body.addComponent<Animator>();
  Ik& ik = body.addComponent<Ik>();
  SceneObject& right = engine.world().create("RightGrip");
  SceneObject& left = engine.world().create("LeftGrip");

  Driver() {
    right.transform().setPosition({0.2f, 1.2f, 0.5f});
    // The tilt makes this rotation differ from the identity, so the rotation check can't pass on
    // an untouched goal.
    right.transform().setEulerAngles({0, 0, 30});
    left.transform().setPosition({-0.2f, 1.2f, 0.5f});
    ik.ikActive = true;
  }
};

TEST(Ik, PinsEachHandThatHasATarget) {
  Driver d;
  d.ik.rightHandObj = Ref<SceneObject>(&d.right);
  d.engine.runFrames(2);
  const auto& right = d.animator.ikGoal(IkGoal::RightHand);
  EXPECT_EQ(right.positionWeight, 1);
  EXPECT_EQ(right.rotationWeight, 1);
  EXPECT_EQ(right.position, d.right.transform().position());
  EXPECT_LT(angleBetween(right.rotation, d.right.transform().rotation()), 1e-3f);
  EXPECT_EQ(d.animator.ikGoal(IkGoal::LeftHand).positionWeight, 0);

  d.ik.lefHandObj = Ref<SceneObject>(&d.left);
  d.right.transform().setPosition({0.3f, 1.1f, 0.5f});  // the wheel turned
  d.engine.runFrame();
  EXPECT_EQ(d.animator.ikGoal(IkGoal::LeftHand).positionWeight, 1);
  EXPECT_EQ(d.animator.ikGoal(IkGoal::LeftHand).position, d.left.transform().position());
  EXPECT_EQ(d.animator.ikGoal(IkGoal::RightHand).position, d.right.transform().position());
}

TEST(Ik, SwitchedOffItLetsTheRightHandAndTheLookAtGoButLeavesTheLeftHand) {
  Driver d;
  d.ik.rightHandObj = Ref<SceneObject>(&d.right);
  d.ik.lefHandObj = Ref<SceneObject>(&d.left);
  // Raised by hand so that the zero expected after switching off has to come from a reset.
  d.animator.setLookAtWeight(1);
  d.engine.runFrames(2);
  d.ik.ikActive = false;
  d.engine.runFrame();
  EXPECT_EQ(d.animator.ikGoal(IkGoal::RightHand).positionWeight, 0);
  EXPECT_EQ(d.animator.ikGoal(IkGoal::RightHand).rotationWeight, 0);
  EXPECT_EQ(d.animator.lookAtWeight(), 0);
  EXPECT_EQ(d.animator.ikGoal(IkGoal::LeftHand).positionWeight, 1);
  EXPECT_EQ(d.animator.ikGoal(IkGoal::LeftHand).rotationWeight, 1);
}

TEST(Ik, WithoutAnAnimatorItDoesNothing) {
  Engine engine;
  SceneObject& o = engine.world().create("Driver");
  auto& ik = o.addComponent<Ik>();
  ik.ikActive = true;
  // A valid target, which leaves the missing animator as the only reason to do nothing.
  ik.rightHandObj = Ref<SceneObject>(&o);
  engine.runFrames(2);
  EXPECT_FALSE(ik.animator);
}

TEST(Rotate, TurnsAHundredDegreesASecondAboutTheVerticalOnly) {
  Engine engine;
  SceneObject& prop = engine.world().create("Turntable");
  prop.transform().setEulerAngles({10, 30, 0});
  auto& rotate = prop.addComponent<Rotate>();
  engine.runFrame();  // starts, then turns by its first frame
  // With the 0.02 s frame above this makes one second: 30 + 100 = 130 degrees. Three seconds more
  // give 430.
  engine.runFor(1 - 0.02f);
  EXPECT_NEAR(rotate.angle.y, 130, 1e-3f);
  EXPECT_NEAR(prop.transform().eulerAngles().y, 130, 1e-2f);
  EXPECT_NEAR(prop.transform().eulerAngles().x, 10, 1e-2f);
  engine.runFor(3);
  EXPECT_NEAR(rotate.angle.y, 430, 1e-2f);  // not wrapped
}

TEST(DestroyTimerScript, GoesInTheFrameItsLifetimeIsReachedAndStaysWhileTheClockStands) {
  Engine engine;
  SceneObject& mark = engine.world().create("Mark");
  auto& timer = mark.addComponent<DestroyTimerScript>();
  Ref<SceneObject> kept(&mark);
  engine.clock().setTimeScale(0);
  engine.runFrames(500);
  EXPECT_TRUE(kept);
  EXPECT_EQ(timer.timer, 0);

  // Quarter seconds add up exactly, so the frame that reaches 7 s is the 28th.
  engine.clock().setTimeScale(1);
  // 27 quarters make 6.75 s, just short of the lifetime; the next frame makes 7.
  engine.runFrames(27, 0.25f);
  ASSERT_TRUE(kept);
  engine.runFrame(0.25f);
  // Only the Ref is asked from here on, since the plain references to the object and its timer
  // can't tell that it is gone.
  EXPECT_FALSE(kept);
}

TEST(ToolTip, HidesItsHintAtStartUnlessToldNot) {
  for (bool disable : {true, false}) {
    SCOPED_TRACE(disable);
    Engine engine;
    SceneObject& hint = engine.world().create("Hint");
    // Set before the first frame, which is when the component starts and acts on it.
    hint.addComponent<ToolTip>().m_disableOnStart = disable;
    engine.runFrame();
    EXPECT_EQ(hint.activeSelf(), !disable);
  }
}

}  // namespace
