/*
 * Drives switch-based poses and two-bone arm reaching from the state kept in an Animator. Poses
 * are blended per frame from the first switch that is on. Enabled arms register with the engine's
 * IkSolver, which solves them in turn; each reads its hand goal and weights from the Animator,
 * returns its bones to their first pose and bends them towards the goal. Game code therefore only
 * sets switches, goals and weights, and the bones follow.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {
float weight(float w) { return std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f); }
}  // namespace

std::vector<Animator::Parameter>& Animator::table() const {
  // Built on first access, so callers need no particular start order; later edits to the name
  // lists would not reach the table.
  if (!built_) {
    built_ = true;
    auto declare = [this](const std::string& name, bool initial) {
      for (Parameter& p : table_)
        if (p.name == name) {
          p.value = p.initial = p.initial || initial;
          return;
        }
      table_.push_back({name, initial, initial});
    };
    for (const auto& n : parameters_) declare(n, false);
    for (const auto& n : startTrue_) declare(n, true);
  }
  return table_;
}

Animator::Parameter* Animator::find(std::string_view name) const {
  for (Parameter& p : table())
    if (p.name == name) return &p;
  return nullptr;
}

int Animator::parameterIndex(std::string_view name) const {
  const auto& t = table();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Animator::hasParameter(std::string_view name) const { return find(name) != nullptr; }

bool Animator::getBool(std::string_view name) const {
  if (const Parameter* p = find(name)) return p->value;
  log::warning("animator on \"" + object().name() + "\" has no parameter \"" + std::string(name) +
               "\"");
  return false;
}

void Animator::setBool(std::string_view name, bool value) {
  if (Parameter* p = find(name)) {
    p->value = value;
    return;
  }
  log::warning("animator on \"" + object().name() + "\" has no parameter \"" + std::string(name) +
               "\"");
}

void Animator::addParameter(std::string_view name, bool initial) {
  if (Parameter* p = find(name)) {
    p->initial = initial;
    return;
  }
  table().push_back({std::string(name), initial, initial});
}

void Animator::reset() {
  for (Parameter& p : table()) p.value = p.initial;
  for (IkTarget& g : goals_) g = IkTarget{};
  lookAtPosition_ = Vec3{};
  lookAtWeight_ = 0;
  // Zeroing the total and restarting the live span together make playTime() count from zero again.
  played_ = 0;
  liveSince_ = clock().time();
}

double Animator::playTime() const {
  return played_ + (isLive() ? clock().time() - liveSince_ : 0.0);
}

void Animator::onEnable() { liveSince_ = clock().time(); }

// Banks the span that is ending; onEnable() then opens a new one, so disabled time is not counted.
void Animator::onDisable() { played_ += clock().time() - liveSince_; }

void Animator::setIKPositionWeight(IkGoal goal, float w) {
  goals_[index(goal)].positionWeight = weight(w);
}

void Animator::setIKRotationWeight(IkGoal goal, float w) {
  goals_[index(goal)].rotationWeight = weight(w);
}

void Animator::setLookAtWeight(float w) { lookAtWeight_ = weight(w); }

void AnimatorPoses::onStart() {
  animator_ = animator ? animator.get() : getComponent<Animator>();
  const std::string where = "AnimatorPoses on \"" + object().name() + "\"";
  if (!animator_) {
    log::warning(where + ": no animator to follow");
    return;
  }
  // Cleared so that a repeated start does not add the states twice.
  resolved_.clear();
  for (size_t i = 0; i < states.size(); ++i) {
    if (i >= positions.size() || i >= rotations.size()) {
      log::warning(where + ": state \"" + states[i] + "\" has no pose in positions/rotations");
      continue;
    }
    int p = animator_->parameterIndex(states[i]);
    if (p < 0) {
      log::warning(where + ": the animator has no parameter \"" + states[i] + "\"");
      continue;
    }
    resolved_.push_back({p, positions[i], Quat::euler(rotations[i])});
  }
}

void AnimatorPoses::onFrame() {
  if (!animator_ || !animator_->isLive()) return;
  int target = -1;
  // List order is priority: when several switches are on, the earliest listed state wins.
  for (size_t i = 0; i < resolved_.size(); ++i)
    if (animator_->getBool(resolved_[i].parameter)) {
      target = static_cast<int>(i);
      break;
    }
  if (target < 0) return;
  Transform& t = transform();
  if (target != current_) {
    current_ = target;
    fromPosition_ = t.localPosition();
    fromRotation_ = t.localRotation();
    elapsed_ = 0;
    settled_ = false;
  }
  // Once the pose is reached the transform is no longer written, until another state is chosen.
  if (settled_) return;
  const State& to = resolved_[current_];
  elapsed_ += clock().deltaTime();
  // A blend time of zero or less jumps straight to the pose and avoids dividing by zero.
  float f = blendTime > 0 ? std::clamp(elapsed_ / blendTime, 0.0f, 1.0f) : 1.0f;
  float eased = f * f * (3 - 2 * f);
  // At the end the exact pose is written, so no rounding from the blend remains.
  t.setLocalPosition(f >= 1 ? to.position : lerp(fromPosition_, to.position, eased));
  t.setLocalRotation(f >= 1 ? to.rotation : slerp(fromRotation_, to.rotation, eased));
  settled_ = f >= 1;
}

// ---- Arms ---------------------------------------------------------------------------------

IkSolver::IkSolver(Engine& engine) : engine_(engine) { engine_.addSystem(*this); }

IkSolver::~IkSolver() {
  for (IkArm* a : arms_) a->slot_ = 0;
  engine_.removeSystem(*this);
}

void IkSolver::inverseKinematics() {
  for (IkArm* a : arms_) a->solve();
}

void IkArm::onEnable() {
  auto& arms = engine().service<IkSolver>().arms_;
  // Remembering the position lets onDisable() remove the arm without a search.
  slot_ = arms.size();
  arms.push_back(this);
}

void IkArm::onDisable() {
  auto& arms = engine().service<IkSolver>().arms_;
  // The last arm fills the gap and learns its new slot: disabling A in [A, B, C] leaves [C, B]
  // with C at 0. If the arm is itself last, it is copied onto itself and then popped.
  arms[slot_] = arms.back();
  arms[slot_]->slot_ = slot_;
  arms.pop_back();
}

// Back to the first pose, taken the first time; false while a bone is missing.
bool IkArm::rest() {
  if (!upperArm || !forearm) return false;
  Transform& upper = upperArm->transform();
  Transform& fore = forearm->transform();
  if (!rested_) {
    rested_ = true;
    upperRest_ = upper.localRotation();
    forearmRest_ = fore.localRotation();
    forearmRestPosition_ = fore.localPosition();
  }
  // Without this reset each solve would start from the previous result, and the bend direction
  // would drift away from the first pose.
  upper.setLocalRotation(upperRest_);
  fore.setLocalRotation(forearmRest_);
  fore.setLocalPosition(forearmRestPosition_);
  return true;
}

Vec3 IkArm::handPosition() const {
  if (!forearm) return {};
  const Transform& fore = forearm->transform();
  // The forearm is taken to run along its local z axis, with the hand at its far end.
  return fore.position() + fore.rotation() * Vec3{0, 0, forearmLength};
}

void IkArm::solve() {
  if (!animator_) animator_ = animator ? animator : Ref<Animator>(object().getComponentInParent<Animator>());
  // rest() runs before the weights are checked, so an arm whose goal is released goes back to its
  // first pose instead of freezing mid-reach.
  if (!animator_ || !animator_->isLive() || !rest()) return;
  const Animator::IkTarget& goal = animator_->ikGoal(leftHand ? IkGoal::LeftHand : IkGoal::RightHand);
  if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) return;
  Transform& upper = upperArm->transform();
  Transform& fore = forearm->transform();
  // The minimum lengths keep the division by 2 * a * d below away from zero.
  const float a = std::max(upperLength, 1e-3f), b = std::max(forearmLength, 1e-3f);
  // One walk up the character, to the shoulder's parent; the arm's poses follow from it down.
  SceneObject* above = upper.object().parent();
  const WorldPose abovePose = above ? above->transform().worldPose() : WorldPose{};
  const WorldPose* upperParent = above ? &abovePose : nullptr;
  const WorldPose upperPose = upper.worldPoseUnder(upperParent);
  const bool chained = fore.object().parent() == &upper.object();
  const WorldPose forePose = chained ? fore.worldPoseUnder(&upperPose) : fore.worldPose();
  const Vec3 shoulder = upperPose.position;
  const Vec3 restElbow = forePose.position;
  const Quat upperTurn = upperPose.rotation;
  const Quat foreTurn = forePose.rotation;
  const Vec3 hand = restElbow + foreTurn * Vec3{0, 0, forearmLength};
  // Weight 0 keeps the hand's rest point, 0.5 aims halfway and 1 aims at the goal itself.
  const Vec3 target = lerp(hand, goal.position, goal.positionWeight);
  const Vec3 upperUp = upperTurn * Vec3::up();
  const Quat handTurn = slerp(foreTurn, goal.rotation, goal.rotationWeight);

  Vec3 toTarget = target - shoulder;
  float d = toTarget.length();
  // A target on the shoulder gives no direction, so the arm stays in its first pose.
  if (d < 1e-5f) return;
  Vec3 dir = toTarget / d;
  // Keeps the triangle solvable with a slight bend. For lengths 0.3 and 0.25, a target 0.9 away is
  // treated as 0.5499 away, along the same direction.
  d = std::clamp(d, std::abs(a - b) + 1e-4f, a + b - 1e-4f);
  // The bend lies in the plane of the reach and the first pose's elbow.
  Vec3 pole = restElbow - shoulder;
  // Subtracting the part along the reach leaves the sideways direction of the elbow. If the first
  // pose already lies on the reach line almost nothing is left, so the upper arm's right axis
  // supplies a bend.
  Vec3 bend = pole - dir * dot(pole, dir);
  if (bend.sqrLength() < 1e-10f) bend = cross(dir, upperTurn * Vec3::right());
  bend = bend.normalized();
  // Law of cosines for the angle at the shoulder. With a, b and d all 0.3 the cosine is 0.5, which
  // puts the elbow 0.15 along the reach and about 0.26 to the side.
  float cosShoulder = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
  float sinShoulder = std::sqrt(1 - cosShoulder * cosShoulder);
  Vec3 elbow = shoulder + dir * (a * cosShoulder) + bend * (a * sinShoulder);
  Vec3 reach = shoulder + dir * d;

  upper.setRotationUnder(upperParent, Quat::lookRotation(elbow - shoulder, upperUp));
  // Elbow and reach point fix where the forearm aims, so the goal's rotation affects only its
  // roll, through the up direction.
  const Quat foreRotation = Quat::lookRotation(reach - elbow, handTurn * Vec3::up());
  if (chained) {
    // Turning the upper arm has changed the frame its child lives in, so the pose is read again
    // before the forearm is placed.
    const WorldPose turned = upper.worldPoseUnder(upperParent);
    fore.setPositionUnder(&turned, elbow);
    fore.setRotationUnder(&turned, foreRotation);
  } else {
    fore.setPosition(elbow);
    fore.setRotation(foreRotation);
  }
}

}  // namespace citybus
