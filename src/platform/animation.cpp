/*
 * Keeps an animator's named switches, hand goals and play time, and moves objects between poses
 * according to those switches. The switch table is built on first use from the two serialised name
 * lists. AnimatorPoses turns its state names into table indices once, at start, then each frame
 * picks the first state whose switch is on and blends its own transform towards that pose.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {
// NaN is caught first because clamp would let it through: its comparisons with NaN are false. A
// weight of 1.5 becomes 1.
float weight(float w) { return std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f); }
}  // namespace

std::vector<Animator::Parameter>& Animator::table() const {
  if (!built_) {
    built_ = true;
    auto declare = [this](const std::string& name, bool initial) {
      for (Parameter& p : table_)
        if (p.name == name) {
          // A name in both lists makes one entry that starts true, since false || true is true; a
          // repeat never turns a true start back to false.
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

// The pointer is into a vector that addParameter() may grow, so it must not be kept across such a
// call.
Animator::Parameter* Animator::find(std::string_view name) const {
  for (Parameter& p : table())
    if (p.name == name) return &p;
  return nullptr;
}

// Entries are only appended, never removed or reordered here, so callers may keep the index.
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
    // For an existing parameter only the start value changes; its current value stays until
    // reset().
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
  played_ = 0;
  liveSince_ = clock().time();
}

double Animator::playTime() const {
  // Finished live spans plus the running one. Enabled at 10, disabled at 14 and enabled again at
  // 20, it gives 4 + 3 = 7 at time 23.
  return played_ + (isLive() ? clock().time() - liveSince_ : 0.0);
}

void Animator::onEnable() { liveSince_ = clock().time(); }

void Animator::onDisable() { played_ += clock().time() - liveSince_; }

void Animator::setIKPositionWeight(IkGoal goal, float w) {
  goals_[index(goal)].positionWeight = weight(w);
}

void Animator::setIKRotationWeight(IkGoal goal, float w) {
  goals_[index(goal)].rotationWeight = weight(w);
}

void Animator::setLookAtWeight(float w) { lookAtWeight_ = weight(w); }

void Animator::describe(TypeBuilder<Animator>& t) {
  t.name("Animator");
  t.field("parameters", &Animator::parameters_);
  t.field("startTrue", &Animator::startTrue_);
  t.op("reset", &Animator::reset);
}

void AnimatorPoses::onStart() {
  animator_ = animator ? animator.get() : getComponent<Animator>();
  const std::string where = "AnimatorPoses on \"" + object().name() + "\"";
  if (!animator_) {
    log::warning(where + ": no animator to follow");
    return;
  }
  resolved_.clear();
  for (size_t i = 0; i < states.size(); ++i) {
    if (i >= positions.size() || i >= rotations.size()) {
      log::warning(where + ": state \"" + states[i] + "\" has no pose in positions/rotations");
      // A state without a pose or parameter is left out, so indices into resolved_ can differ from
      // those into states.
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
  for (size_t i = 0; i < resolved_.size(); ++i)
    if (animator_->getBool(resolved_[i].parameter)) {
      target = static_cast<int>(i);
      break;
    }
  // With no switch on, the object stays where it is, even partway through a blend.
  if (target < 0) return;
  Transform& t = transform();
  if (target != current_) {
    current_ = target;
    // Starting from the present pose lets a change in mid-blend carry on without a jump.
    fromPosition_ = t.localPosition();
    fromRotation_ = t.localRotation();
    elapsed_ = 0;
    settled_ = false;
  }
  if (settled_) return;
  const State& to = resolved_[current_];
  elapsed_ += clock().deltaTime();
  float f = blendTime > 0 ? std::clamp(elapsed_ / blendTime, 0.0f, 1.0f) : 1.0f;
  // Smoothstep gives a slow start and end: f = 0.25 yields 0.0625 * 2.5, about 0.156, and f = 0.5
  // yields 0.5.
  float eased = f * f * (3 - 2 * f);
  t.setLocalPosition(f >= 1 ? to.position : lerp(fromPosition_, to.position, eased));
  t.setLocalRotation(f >= 1 ? to.rotation : slerp(fromRotation_, to.rotation, eased));
  settled_ = f >= 1;
}

void AnimatorPoses::describe(TypeBuilder<AnimatorPoses>& t) {
  t.name("AnimatorPoses");
  t.field("animator", &AnimatorPoses::animator);
  t.field("states", &AnimatorPoses::states);
  t.field("positions", &AnimatorPoses::positions);
  t.field("rotations", &AnimatorPoses::rotations);
  t.field("blendTime", &AnimatorPoses::blendTime);
}

}  // namespace citybus
