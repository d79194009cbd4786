#pragma once
// Animation controllers as state: boolean parameters that drive the controller's states, how
// long it has played, and the inverse-kinematics goals that a component's inverse-kinematics
// hook sets for the hands and the head.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace citybus {

enum class IkGoal { LeftHand, RightHand };

class Animator : public Behaviour {
 public:
  struct IkTarget {
    Vec3 position;
    Quat rotation;
    float positionWeight = 0;  // 0 leaves the limb to the animation, 1 pins it to the goal
    float rotationWeight = 0;
  };

  // The value of a declared parameter; an unknown name reads false, with a warning.
  bool getBool(std::string_view name) const;
  // Sets a declared parameter; an unknown name changes nothing, with a warning.
  void setBool(std::string_view name, bool value);
  bool hasParameter(std::string_view name) const;
  // A declared parameter's place, for code that reads it every frame; -1 for an unknown name.
  int parameterIndex(std::string_view name) const;
  bool getBool(int index) const { return table()[index].value; }
  // Declares a parameter (or changes the value it starts with and returns to on reset).
  void addParameter(std::string_view name, bool initial = false);

  // Back to the initial state: every parameter to its initial value, no inverse-kinematics
  // pull, and playing from the start.
  void reset();
  // Game seconds played since the last reset, counted while the animator is live.
  double playTime() const;

  const IkTarget& ikGoal(IkGoal goal) const { return goals_[index(goal)]; }
  void setIKPosition(IkGoal goal, Vec3 position) { goals_[index(goal)].position = position; }
  void setIKRotation(IkGoal goal, Quat rotation) { goals_[index(goal)].rotation = rotation; }
  void setIKPositionWeight(IkGoal goal, float weight);
  void setIKRotationWeight(IkGoal goal, float weight);
  Vec3 lookAtPosition() const { return lookAtPosition_; }
  float lookAtWeight() const { return lookAtWeight_; }
  void setLookAtPosition(Vec3 position) { lookAtPosition_ = position; }
  void setLookAtWeight(float weight);

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Animator>& t) {
    t.name("Animator");
    t.field("parameters", &Animator::parameters_);
    t.field("startTrue", &Animator::startTrue_);
    t.op("reset", &Animator::reset);
  }

 private:
  struct Parameter {
    std::string name;
    bool value;
    bool initial;
  };
  static int index(IkGoal goal) { return goal == IkGoal::LeftHand ? 0 : 1; }
  // The parameters, built from the two declared lists at first use.
  std::vector<Parameter>& table() const;
  Parameter* find(std::string_view name) const;

  std::vector<std::string> parameters_;  // declared; they start false
  std::vector<std::string> startTrue_;   // declared, and start true

  // Run-time state, never read from a scene file.
  mutable std::vector<Parameter> table_;
  mutable bool built_ = false;
  IkTarget goals_[2];
  Vec3 lookAtPosition_;
  float lookAtWeight_ = 0;
  double played_ = 0;     // before the current live stretch
  double liveSince_ = 0;  // game time at which the current live stretch began
};

// The animator's states that move its object: one pose (local position and Euler angles) per
// boolean parameter. When a parameter becomes the first true one of `states`, the object
// glides from wherever it is to that state's pose in `blendTime` seconds of game time, eased at
// both ends; with none true it stays where it is. A state whose pose lists are short, or whose
// parameter the animator lacks, is left out with a warning when the component starts.
class AnimatorPoses : public Behaviour {
 public:
  Ref<Animator> animator;  // the animator on the same object when not set
  std::vector<std::string> states;
  std::vector<Vec3> positions;
  std::vector<Vec3> rotations;
  float blendTime = 1;

  // The state the object is gliding to or rests in, or -1.
  int current() const { return current_; }

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<AnimatorPoses>& t) {
    t.name("AnimatorPoses");
    t.field("animator", &AnimatorPoses::animator);
    t.field("states", &AnimatorPoses::states);
    t.field("positions", &AnimatorPoses::positions);
    t.field("rotations", &AnimatorPoses::rotations);
    t.field("blendTime", &AnimatorPoses::blendTime);
  }

 private:
  struct State {
    int parameter;
    Vec3 position;
    Quat rotation;
  };

  // Run-time state, never read from a scene file.
  std::vector<State> resolved_;
  Animator* animator_ = nullptr;
  int current_ = -1;
  Vec3 fromPosition_;
  Quat fromRotation_;
  float elapsed_ = 0;
  bool settled_ = false;
};

// One arm of a character, posed by the animation system's inverse-kinematics pass: once every
// inverse-kinematics hook of the frame has set the goals of `animator`, the arm's two bones turn
// so that its hand reaches the goal of that hand (`leftHand` or the right), blended by the goal's weights from the pose the
// arm had when it went live (weight 0 leaves that pose). `upperArm` turns about its own position
// (the shoulder) and points its +Z at the elbow; `forearm`, below it, sits at the elbow and
// points its +Z at the hand. The elbow bends toward where it lay in that first pose; a goal out
// of reach stretches the arm toward it.
class IkArm : public Behaviour {
 public:
  Ref<Animator> animator;  // the nearest one on this object or above it when not set
  bool leftHand = false;
  Ref<SceneObject> upperArm;
  Ref<SceneObject> forearm;
  float upperLength = 0.3f;
  float forearmLength = 0.3f;

  // Where the hand is after the last pass (the forearm's far end).
  Vec3 handPosition() const;
  // Poses the arm for the animator's current goals.
  void solve();

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<IkArm>& t) {
    t.name("IkArm");
    t.field("animator", &IkArm::animator);
    t.field("leftHand", &IkArm::leftHand);
    t.field("upperArm", &IkArm::upperArm);
    t.field("forearm", &IkArm::forearm);
    t.field("upperLength", &IkArm::upperLength).within(0.01, 10);
    t.field("forearmLength", &IkArm::forearmLength).within(0.01, 10);
  }

 private:
  friend class IkSolver;
  bool rest();

  // Run-time state, never read from a scene file.
  Ref<Animator> animator_;
  bool rested_ = false;
  Quat upperRest_, forearmRest_;
  Vec3 forearmRestPosition_;
  size_t slot_ = 0;  // position in the solver's list while live
};

// The pass that poses the live arms (`engine.service<IkSolver>()`), after the
// inverse-kinematics hooks of every frame.
class IkSolver : public EngineSystem {
 public:
  explicit IkSolver(Engine& engine);
  ~IkSolver() override;
  void inverseKinematics() override;

 private:
  friend class IkArm;
  Engine& engine_;
  std::vector<IkArm*> arms_;
};

}  // namespace citybus
