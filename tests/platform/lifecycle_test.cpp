/*
 * Runs an engine frame by frame and checks when component hooks are called, when hiding, disabling
 * and destroying take effect, and how objects and components are found. The hook tests share one
 * journal: Recorder adds a line from each of its hooks, the fixture empties the journal before
 * each test, and whole sequences are compared, so an extra call fails as surely as a missing one.
 * The transform tests build their own engines and check positions and rotations between world and
 * local space, some within a tolerance and some exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

using namespace citybus;

namespace {

// Shared by all recorders, so lines from different objects stand in the order they happened. Tests
// also clear it midway to drop what their setup wrote.
std::vector<std::string> journal;

struct Recorder : Behaviour {
  std::string label = "r";
  void onCreate() override { journal.push_back(label + ":create"); }
  void onEnable() override { journal.push_back(label + ":enable"); }
  void onStart() override { journal.push_back(label + ":start"); }
  void onFrame() override { journal.push_back(label + ":frame"); }
  void onDisable() override { journal.push_back(label + ":disable"); }
  void onDestroy() override { journal.push_back(label + ":destroy"); }
};

struct Idle : Component {};

// The label is set after the component is added. On an active object the create and enable lines
// therefore say "r"; on an inactive one those hooks wait, and say the given label.
Recorder& addRecorder(SceneObject& o, std::string label) {
  auto& r = o.addComponent<Recorder>();
  r.label = std::move(label);
  return r;
}

class Lifecycle : public ::testing::Test {
 protected:
  // The journal outlives each fixture, so the lines of the test before would otherwise come first.
  void SetUp() override { journal.clear(); }
  Engine engine;
};

TEST_F(Lifecycle, CreationBeforeStartAndStartBeforeFirstFrame) {
  SceneObject& o = engine.world().create("A");
  o.addComponent<Recorder>();
  // The label is set after creation ran, so the default label shows the creation order.
  EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable"}));
  engine.runFrame();
  // A second frame shows that start is not repeated.
  engine.runFrame();
  EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:frame",
                                               "r:frame"}));
}

TEST_F(Lifecycle, NothingRunsOnInactiveObjectsUntilTheyAreShown) {
  SceneObject& parent = engine.world().create("P");
  SceneObject& child = engine.world().create("C", &parent);
  parent.setActive(false);
  // The child's own flag is still on; its parent alone keeps it inactive, and that is enough to
  // hold back even the creation hook.
  addRecorder(child, "c");
  journal.clear();
  engine.runFrames(3);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.setActive(true);
  engine.runFrame();
  EXPECT_EQ(journal, (std::vector<std::string>{"c:create", "c:enable", "c:start", "c:frame"}));

  journal.clear();
  parent.setActive(false);
  engine.runFrames(2);
  // Hiding gives one disable, not one a frame, and neither ends the component nor runs its frame
  // hook.
  EXPECT_EQ(journal, (std::vector<std::string>{"c:disable"}));
}

TEST_F(Lifecycle, DisabledBehaviourIsCreatedButNotStarted) {
  SceneObject& o = engine.world().create("A");
  auto& r = o.addComponent<Recorder>();
  // Drops the create and enable lines that adding the component wrote.
  journal.clear();
  r.setEnabled(false);
  engine.runFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:disable"}));
  journal.clear();
  r.setEnabled(true);
  engine.runFrame();
  // The component was disabled before its first frame, so start is still owed and comes now,
  // before the frame hook. Creation is not repeated.
  EXPECT_EQ(journal, (std::vector<std::string>{"r:enable", "r:start", "r:frame"}));
}

TEST_F(Lifecycle, DestructionDuringAFrameTakesEffectAtItsEnd) {
  // Waits to be armed, so that the victim gets a normal first frame and its start line is out of
  // the journal before the frame under test.
  struct Killer : Component {
    Ref<SceneObject> victim;
    bool armed = false;
    void onFrame() override {
      if (armed && victim) world().destroy(*victim);
    }
  };
  SceneObject& victim = engine.world().create("Victim");
  addRecorder(victim, "v");
  SceneObject& k = engine.world().create("Killer");
  Ref<SceneObject> handle(&victim);
  Ref<Recorder> compHandle(victim.getComponent<Recorder>());
  auto& killer = k.addComponent<Killer>();
  killer.victim = handle;
  engine.runFrame();
  journal.clear();
  killer.armed = true;
  engine.runFrame();  // the victim's own frame hook still runs in the frame that marks it
  // References to the object and to its component both turn empty once it is destroyed, so a
  // holder can test them instead of keeping a dangling pointer.
  EXPECT_FALSE(handle);
  EXPECT_FALSE(compHandle);
  EXPECT_EQ(engine.world().find("Victim"), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"v:frame", "v:disable", "v:destroy"}));
}

TEST_F(Lifecycle, OnlyTypesWithAFrameHookAreVisited) {
  for (int i = 0; i < 10; ++i) engine.world().create("idle").addComponent<Idle>();
  SceneObject& o = engine.world().create("busy");
  o.addComponent<Recorder>();
  engine.runFrame();
  // Eleven components are alive, but only the one whose type has a frame hook is counted.
  EXPECT_EQ(engine.world().liveCount(HookFrame), 1u);
  EXPECT_EQ(typeInfo<Idle>().hooks, 0u);
  // Recorder overrides other hooks too, so its frame bit is tested alone, where Idle, which
  // overrides none, must have an empty mask.
  EXPECT_NE(typeInfo<Recorder>().hooks & HookFrame, 0u);
}

TEST_F(Lifecycle, ComponentLookupsInParentsAndChildren) {
  SceneObject& root = engine.world().create("Root");
  SceneObject& mid = engine.world().create("Mid", &root);
  SceneObject& leaf = engine.world().create("Leaf", &mid);
  auto& top = root.addComponent<Idle>();
  auto& deep = leaf.addComponent<Recorder>();
  leaf.setTag("Player");
  EXPECT_EQ(leaf.getComponentInParent<Idle>(), &top);
  EXPECT_EQ(root.getComponentInChildren<Recorder>(), &deep);
  EXPECT_EQ(engine.world().findWithTag("Player"), &leaf);
  EXPECT_EQ(engine.world().find("Root/Mid/Leaf"), &leaf);
  EXPECT_EQ(engine.world().findObjectOfType<Recorder>(), &deep);

  // Hiding the middle object makes the leaf inactive as well. Searches then pass over it unless
  // told to include inactive objects with true, while findChild still finds it.
  mid.setActive(false);
  EXPECT_EQ(root.getComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(root.getComponentInChildren<Recorder>(true), &deep);
  EXPECT_EQ(engine.world().find("Leaf"), nullptr);
  EXPECT_EQ(engine.world().findWithTag("Player"), nullptr);
  EXPECT_EQ(engine.world().findObjectsOfType<Recorder>(true).size(), 1u);
  EXPECT_EQ(mid.findChild("Leaf"), &leaf);
}

TEST(Transform, WorldAndLocalSpaceFollowTheParent) {
  Engine engine;
  SceneObject& parent = engine.world().create("P");
  SceneObject& child = engine.world().create("C", &parent);
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  child.transform().setLocalPosition({0, 0, 2});
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 12, 1e-4);  // +Z of a parent turned 90 degrees points along +X
  EXPECT_NEAR(p.z, 0, 1e-4);
  EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);
  // The way back: (12, 0, 0) less the parent's (10, 0, 0) is (2, 0, 0), which turned back by 90
  // degrees is (0, 0, 2).
  Vec3 back = parent.transform().inverseTransformPoint(p);
  EXPECT_NEAR(back.z, 2, 1e-4);
  // A direction is only turned; the parent's position plays no part.
  EXPECT_NEAR(parent.transform().inverseTransformDirection({1, 0, 0}).z, 1, 1e-4);

  child.setParent(nullptr);  // keeps its world pose
  EXPECT_NEAR(child.transform().localPosition().x, 12, 1e-4);

  // The child stands at (12, 0, 0), so the target lies straight along -Z, which is a half turn
  // from +Z.
  child.transform().lookAt({12, 0, -5});
  EXPECT_NEAR(child.transform().eulerAngles().y, 180, 1e-3);
}

// A pose found down a chain is the walking one to the last bit, and so is what a write under a
// known parent pose leaves: code that reads and writes several bones of one character can take
// either way.
TEST(Transform, PosesDownAChainAreTheWalkingOnesExactly) {
  Engine engine;
  // Builds root, middle and leaf with the same numbers under any name, so that two chains start as
  // twins. The angles and uneven scales are untidy on purpose of the check: round values could
  // hide a difference in rounding.
  auto chain = [&](const std::string& name) {
    SceneObject& root = engine.world().create(name);
    SceneObject& mid = engine.world().create(name + "/mid", &root);
    SceneObject& leaf = engine.world().create(name + "/leaf", &mid);
    root.transform().setPosition({3.1f, -0.7f, 12.9f});
    root.transform().setEulerAngles({11, 237, -4});
    root.transform().setLocalScale({1.3f, 0.9f, 1.1f});
    mid.transform().setLocalPosition({0.37f, 1.61f, -0.23f});
    mid.transform().setLocalEulerAngles({-33, 18, 71});
    mid.transform().setLocalScale({0.8f, 1.7f, 1.2f});
    leaf.transform().setLocalPosition({0.11f, -0.52f, 0.93f});
    leaf.transform().setLocalEulerAngles({5, -140, 22});
    return std::pair<Transform*, Transform*>{&mid.transform(), &leaf.transform()};
  };
  // Lists of floats compare with plain equality, without the tolerance the test above allows.
  auto bits = [](Vec3 v) { return std::vector<float>{v.x, v.y, v.z}; };
  auto qbits = [](Quat q) { return std::vector<float>{q.x, q.y, q.z, q.w}; };

  auto [mid, leaf] = chain("a");
  // Each pose is found from the one before it, root to middle to leaf, and then compared with what
  // each transform finds by itself.
  const WorldPose above = mid->object().parent()->transform().worldPose();
  const WorldPose midPose = mid->worldPoseUnder(&above);
  const WorldPose leafPose = leaf->worldPoseUnder(&midPose);
  EXPECT_EQ(bits(midPose.position), bits(mid->position()));
  EXPECT_EQ(qbits(midPose.rotation), qbits(mid->rotation()));
  EXPECT_EQ(bits(leafPose.position), bits(leaf->position()));
  EXPECT_EQ(qbits(leafPose.rotation), qbits(leaf->rotation()));
  EXPECT_EQ(bits(leafPose.scale), bits(leaf->lossyScale()));
  EXPECT_EQ(bits(leaf->worldPose().position), bits(leaf->position()));

  // The twin takes the same writes through the ordinary setters, and the local values left in both
  // chains must agree.
  auto [twinMid, twinLeaf] = chain("b");
  const Quat turn = Quat::euler(17, -61, 8);
  const Vec3 to{1.9f, 2.3f, 11.7f};
  mid->setRotationUnder(&above, turn);
  twinMid->setRotation(turn);
  // The middle has just been turned, so midPose is out of date; writing the leaf under it would
  // give wrong local values.
  const WorldPose turned = mid->worldPoseUnder(&above);
  leaf->setPositionUnder(&turned, to);
  leaf->setRotationUnder(&turned, turn);
  twinLeaf->setPosition(to);
  twinLeaf->setRotation(turn);
  EXPECT_EQ(qbits(mid->localRotation()), qbits(twinMid->localRotation()));
  EXPECT_EQ(bits(leaf->localPosition()), bits(twinLeaf->localPosition()));
  EXPECT_EQ(qbits(leaf->localRotation()), qbits(twinLeaf->localRotation()));

  // A root's pose is its own.
  Transform& root = mid->object().parent()->transform();
  EXPECT_EQ(bits(root.worldPoseUnder(nullptr).position), bits(root.position()));
}

TEST(Transform, EulerAnglesReadBackInRange) {
  for (Vec3 e : {Vec3{0, -90, 0}, Vec3{30, 45, 0}, Vec3{0, 359.5f, 10}, Vec3{-20, 200, 5}}) {
    Vec3 out = Quat::euler(e).eulerAngles();
    for (float a : {out.x, out.y, out.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
    // Negative angles come back wrapped: -90 reads as 270 and -20 as 340, so the expected value is
    // wrapped the same way.
    EXPECT_NEAR(out.x, wrapDegrees(e.x), 1e-2) << e.x << "," << e.y << "," << e.z;
    EXPECT_NEAR(out.y, wrapDegrees(e.y), 1e-2);
    EXPECT_NEAR(out.z, wrapDegrees(e.z), 1e-2);
  }
}

}  // namespace
