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
  played_ = 0;
  liveSince_ = clock().time();
}

double Animator::playTime() const {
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

}  // namespace citybus
