/*
 * Tests the animator's parameters, play time and hand goals, together with two components that act
 * on them. AnimatorPoses moves its object to the pose of the parameter that is true, and IkArm
 * bends a two-bone arm toward the right-hand goal. The tests write to the Animator, run frames,
 * and then read the transforms or the animator back, since the two components do their work during
 * a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

TEST(Animator, ParametersComeFromTheFileAndUnknownNamesChangeNothing) {
  EngineOptions options;
  options.contentDir = CITYBUS_FIXTURE_DIR "/platform_kinds";
  Engine engine(options);
  ASSERT_TRUE(engine.scenes().loadNow("Menu"));
  auto* a = engine.world().find("Main Camera")->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->getBool("IsMainMenuOpen"));
  EXPECT_FALSE(a->getBool("IsLevelOpen"));

  a->setBool("IsLevelOpen", true);
  EXPECT_TRUE(a->getBool("IsLevelOpen"));

  log::clear();
  // Writing an unknown name logs it but does not create the parameter, so reading it afterwards
  // still gives false.
  a->setBool("IsLevelMenuOpen", true);
  EXPECT_TRUE(log::contains("has no parameter \"IsLevelMenuOpen\""));
  EXPECT_FALSE(a->hasParameter("IsLevelMenuOpen"));
  EXPECT_FALSE(a->getBool("IsLevelMenuOpen"));
}

TEST(Animator, ResetReturnsToTheInitialState) {
  Engine engine;
  auto& a = engine.world().create("Passenger").addComponent<Animator>();
  a.addParameter("Walk");
  // The second argument is the initial value that reset returns to: Wave is set false below and
  // comes back true.
  a.addParameter("Wave", true);
  a.setBool("Walk", true);
  a.setBool("Wave", false);
  a.setIKPosition(IkGoal::RightHand, {1, 2, 3});
  a.setIKPositionWeight(IkGoal::RightHand, 1);
  a.setLookAtWeight(1);
  engine.runFrames(30);
  // Thirty default frames add up to half a second, so each one is a sixtieth.
  EXPECT_NEAR(a.playTime(), 0.5, 1e-6);

  a.reset();
  EXPECT_FALSE(a.getBool("Walk"));
  EXPECT_TRUE(a.getBool("Wave"));
  EXPECT_EQ(a.ikGoal(IkGoal::RightHand).positionWeight, 0);
  EXPECT_EQ(a.ikGoal(IkGoal::RightHand).position, Vec3{});
  EXPECT_EQ(a.lookAtWeight(), 0);
  EXPECT_EQ(a.playTime(), 0);
}

TEST(Animator, PlaysOnlyWhileLiveAndWhileTheGameClockRuns) {
  Engine engine;
  auto& a = engine.world().create("Passenger").addComponent<Animator>();
  engine.runFrames(30);
  a.setEnabled(false);
  engine.runFrames(30);
  // Sixty frames have run, but the thirty while disabled added nothing. The thirty at time scale 0
  // below add nothing either, so the last thirty bring the total to exactly 1.0.
  EXPECT_NEAR(a.playTime(), 0.5, 1e-6);
  a.setEnabled(true);
  engine.clock().setTimeScale(0);
  engine.runFrames(30);
  EXPECT_NEAR(a.playTime(), 0.5, 1e-6);
  engine.clock().setTimeScale(1);
  engine.runFrames(30);
  EXPECT_NEAR(a.playTime(), 1.0, 1e-6);
}

// Pins the right hand from the inverse-kinematics pass, as a driver's hands component does.
struct Hands : Component {
  // Has to be set before the first frame, because the pass uses it without a check.
  Animator* animator = nullptr;
  Vec3 wheel{0.3f, 1, 0.5f};
  void onInverseKinematics() override {
    animator->setIKPosition(IkGoal::RightHand, wheel);
    animator->setIKPositionWeight(IkGoal::RightHand, 1);
  }
};

TEST(Animator, GoalsSetInTheInverseKinematicsPassHoldWeightsWithinZeroToOne) {
  Engine engine;
  SceneObject& driver = engine.world().create("Driver");
  auto& a = driver.addComponent<Animator>();
  driver.addComponent<Hands>().animator = &a;
  engine.runFrames(2);
  EXPECT_EQ(a.ikGoal(IkGoal::RightHand).position, (Vec3{0.3f, 1, 0.5f}));
  EXPECT_EQ(a.ikGoal(IkGoal::RightHand).positionWeight, 1);
  EXPECT_EQ(a.ikGoal(IkGoal::LeftHand).positionWeight, 0);

  // Weights below 0 become 0 and those above 1 become 1. NaN compares false with every bound, so a
  // plain range comparison would not catch it; it has to end as 0.
  const float in[] = {-0.5f, 0.25f, 3, NAN};
  const float out[] = {0, 0.25f, 1, 0};
  for (int i = 0; i < 4; ++i) {
    a.setIKRotationWeight(IkGoal::LeftHand, in[i]);
    a.setLookAtWeight(in[i]);
    EXPECT_EQ(a.ikGoal(IkGoal::LeftHand).rotationWeight, out[i]) << "weight " << in[i];
    EXPECT_EQ(a.lookAtWeight(), out[i]) << "weight " << in[i];
  }
}

TEST(AnimatorPoses, TheObjectGlidesToThePoseOfTheTrueParameterInTheBlendTime) {
  Engine engine;
  SceneObject& camera = engine.world().create("Main Camera");
  auto& a = camera.addComponent<Animator>();
  a.addParameter("Main", true);
  a.addParameter("Garage");
  auto& poses = camera.addComponent<AnimatorPoses>();
  // The three lists are matched by index. "Missing" names no parameter, which is logged while the
  // other two states go on working.
  poses.states = {"Main", "Garage", "Missing"};
  poses.positions = {{0, 0, 0}, {10, 0, 0}, {5, 5, 5}};
  poses.rotations = {{0, 0, 0}, {0, 90, 0}, {0, 0, 0}};
  poses.blendTime = 1;
  log::clear();
  engine.runFrame();
  EXPECT_TRUE(log::contains("no parameter \"Missing\""));
  // An index into states, so 0 is "Main".
  EXPECT_EQ(poses.current(), 0);

  a.setBool("Main", false);
  a.setBool("Garage", true);
  engine.runFor(0.5f);
  Vec3 half = camera.transform().localPosition();
  // Half the blend time has passed. The wide bounds, 2 to 8 out of 10 and below 10 to 80 out of 90
  // degrees, leave room for an eased curve.
  EXPECT_GT(half.x, 2);
  EXPECT_LT(half.x, 8);
  float yaw = camera.transform().localEulerAngles().y;
  EXPECT_GT(yaw, 10);
  EXPECT_LT(yaw, 80);

  // Turned back halfway: it glides back from where it is, never jumping.
  a.setBool("Garage", false);
  a.setBool("Main", true);
  engine.runFrame();
  // One frame after the turn the camera is within 0.1 of where it was, so the new blend starts
  // from the current position and not from the Garage pose.
  EXPECT_NEAR(camera.transform().localPosition().x, half.x, 0.1f);
  engine.runFor(1.0f);
  // Exact equality: once the blend time is over, the object sits on the listed pose itself, with
  // no rounding left from the blend.
  EXPECT_EQ(camera.transform().localPosition(), (Vec3{0, 0, 0}));

  a.setBool("Main", false);
  a.setBool("Garage", true);
  engine.runFor(1.05f);
  EXPECT_EQ(camera.transform().localPosition(), (Vec3{10, 0, 0}));
  EXPECT_NEAR(camera.transform().localEulerAngles().y, 90, 0.01f);

  a.setBool("Garage", false);
  engine.runFor(0.5f);
  EXPECT_EQ(camera.transform().localPosition(), (Vec3{10, 0, 0})) << "with no state true it stays";
}

// A character with a right arm hanging straight down from its shoulder at (0.3, 1.5, 0):
// upper arm and forearm 0.3 each, the elbow bent a little forward.
struct ArmRig {
  // Members are initialised in this order: the references below need the engine, and each bone
  // needs its parent to exist first.
  Engine engine;
  SceneObject& body = engine.world().create("Driver");
  Animator& animator = body.addComponent<Animator>();
  SceneObject& upper = engine.world().create("RightUpperArm", &body);
  SceneObject& fore = engine.world().create("RightForearm", &upper);
  IkArm& arm = body.addComponent<IkArm>();

  explicit ArmRig(EngineOptions options = {}) : engine(std::move(options)) {
    upper.transform().setLocalPosition({0.3f, 1.5f, 0});
    // A bone points along its local z axis, here almost straight down. The second vector is z
    // because the bone itself is nearly vertical, which makes the vertical a poor hint for up.
    upper.transform().setLocalRotation(Quat::lookRotation({0, -1, 0.1f}, {0, 0, 1}));
    // Puts the elbow 0.3 along the upper arm's own z axis, which sets the upper arm's length.
    fore.transform().setLocalPosition({0, 0, 0.3f});
    arm.upperArm = Ref<SceneObject>(&upper);
    arm.forearm = Ref<SceneObject>(&fore);
  }
};

TEST(IkArm, TheHandReachesItsGoalWithTheElbowBentTheWayItRested) {
  ArmRig rig;
  rig.engine.runFrame();
  const Vec3 shoulder{0.3f, 1.5f, 0};
  // Taken with the goal's weight still 0, so this is the untouched pose that later checks compare
  // with.
  const Vec3 rest = rig.arm.handPosition();
  EXPECT_NEAR(distance(rest, shoulder), 0.6f, 1e-3f);  // hanging all but straight

  // From the shoulder this is (-0.2, -0.2, 0.4), about 0.49 away and so within the arm's reach of
  // 0.6.
  const Vec3 wheel{0.1f, 1.3f, 0.4f};
  rig.animator.setIKPosition(IkGoal::RightHand, wheel);
  rig.animator.setIKPositionWeight(IkGoal::RightHand, 1);
  rig.engine.runFrame();
  EXPECT_NEAR(distance(rig.arm.handPosition(), wheel), 0, 1e-3f);
  // Both bones keep their length of 0.3 while bending; only their rotation changes.
  EXPECT_NEAR(distance(rig.fore.transform().position(), shoulder), 0.3f, 1e-3f);
  EXPECT_NEAR(distance(rig.fore.transform().position(), wheel), 0.3f, 1e-3f);
  // The elbow stays below the line from shoulder to hand, as it hung.
  Vec3 elbow = rig.fore.transform().position();
  EXPECT_LT(elbow.y, (shoulder.y + wheel.y) / 2);

  rig.animator.setIKPositionWeight(IkGoal::RightHand, 0.5f);
  rig.engine.runFrame();
  // At half weight the hand lies midway between the resting hand and the goal, not midway from
  // where the last frame left it.
  EXPECT_NEAR(distance(rig.arm.handPosition(), lerp(rest, wheel, 0.5f)), 0, 1e-3f);

  // Out of reach: the arm points straight at the goal; the other hand's goal moves nothing.
  rig.animator.setIKPosition(IkGoal::RightHand, {0.3f, 1.5f, 5});
  rig.animator.setIKPositionWeight(IkGoal::RightHand, 1);
  rig.engine.runFrame();
  Vec3 hand = rig.arm.handPosition();
  EXPECT_NEAR(distance(hand, shoulder), 0.6f, 1e-3f);
  EXPECT_NEAR(hand.z, 0.6f, 1e-2f);

  rig.animator.setIKPositionWeight(IkGoal::RightHand, 0);
  rig.animator.setIKPosition(IkGoal::LeftHand, wheel);
  rig.animator.setIKPositionWeight(IkGoal::LeftHand, 1);
  rig.engine.runFrame();
  // The pose does not build up from frame to frame: with the right weight at 0, the bent and
  // stretched poses leave no trace.
  EXPECT_NEAR(distance(rig.arm.handPosition(), rest), 0, 1e-4f);  // back to its own pose
}

TEST(IkArm, AnEngineNobodyDrawsLeavesTheArmsAsTheyRest) {
  EngineOptions undrawn;
  undrawn.drawn = false;
  ArmRig rig(undrawn);
  rig.engine.runFrame();
  const Vec3 rest = rig.arm.handPosition();
  // The same reachable goal that moves the hand in the test above, so an unmoved hand here comes
  // from drawn being false.
  rig.animator.setIKPosition(IkGoal::RightHand, {0.1f, 1.3f, 0.4f});
  rig.animator.setIKPositionWeight(IkGoal::RightHand, 1);
  rig.engine.runFrame();
  // Compared exactly, because the bones are not to be written at all, not even with nearly equal
  // values.
  EXPECT_EQ(rig.arm.handPosition(), rest);
}

}  // namespace
