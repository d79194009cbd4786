/*
 * Keeps the list of playing sources and moves their positions on once a frame. A source is in the
 * list exactly while its `listener_` is set; play and stop keep the two in step, and `slot_` lets
 * a source leave without a search.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace citybus {

namespace {
// NaN is caught first because clamp would hand it back unchanged.
float fraction(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

AudioListener::AudioListener(Engine& engine) : engine_(engine) { engine_.addSystem(*this); }

AudioListener::~AudioListener() {
  // Sources may outlive the listener; cleared, they will not call remove on it later.
  for (AudioSource* s : playing_) s->listener_ = nullptr;
  engine_.removeSystem(*this);
}

void AudioListener::setVolume(float volume) { volume_ = fraction(volume); }

void AudioListener::add(AudioSource& source) {
  source.listener_ = this;
  source.slot_ = playing_.size();
  playing_.push_back(&source);
}

void AudioListener::remove(AudioSource& source) {
  // The last source fills the gap: removing A from A, B, C leaves C, B, with C's slot now 0.
  // Removing the last one works the same way.
  AudioSource* last = playing_.back();
  playing_[source.slot_] = last;
  last->slot_ = source.slot_;
  playing_.pop_back();
  source.listener_ = nullptr;
}

void AudioListener::endOfFrame() {
  float dt = engine_.clock().unscaledDeltaTime();
  // Backwards, so that a source that ends and is swapped out leaves only visited ones behind.
  for (size_t i = playing_.size(); i-- > 0;) {
    AudioSource& s = *playing_[i];
    if (!s.advance(dt)) s.stop();
  }
}

void AudioSource::play() {
  if (!isLive()) {
    log::warning("audio source on \"" + object().name() + "\" is switched off and cannot play");
    return;
  }
  time_ = 0;
  // A source already playing keeps its slot and just restarts; adding it again would list it
  // twice.
  if (!listener_) engine().service<AudioListener>().add(*this);
}

void AudioSource::stop() {
  if (listener_) listener_->remove(*this);
  time_ = 0;
}

bool AudioSource::advance(float seconds) {
  if (pitch > 0) time_ += seconds * pitch;
  if (clipLength <= 0 || time_ < clipLength) return true;
  if (!loop) return false;
  // Keeps the overshoot: a 2 s clip at 4.5 s goes on from 0.5 s.
  time_ = std::fmod(time_, clipLength);
  return true;
}

float AudioSource::volume() const { return fraction(volume_); }

void AudioSource::setVolume(float volume) { volume_ = fraction(volume); }

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace citybus
