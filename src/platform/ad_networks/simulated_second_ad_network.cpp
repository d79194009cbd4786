/*
 * Moves each placement through Idle, Loading, Ready and Showing by callbacks handed to the
 * simulation's timer. Initialising fills the placement table and starts the loads; showing a ready
 * placement leads to finish(), which starts the next load. Load and end callbacks look the
 * placement up by name and compare its generation, so one left over from an earlier load or show
 * does nothing. Listeners are told of results only from within such callbacks.
 */
#include "platform/simulated_second_ad_network.h"

#include <algorithm>

namespace citybus {

namespace {
const char* resultName(SecondNetworkResult result) {
  switch (result) {
    case SecondNetworkResult::Failed: return "failed";
    case SecondNetworkResult::Skipped: return "skipped";
    case SecondNetworkResult::Finished: return "finished";
  }
  return "?";
}
}  // namespace

SimulatedSecondAdNetwork::SimulatedSecondAdNetwork(Engine& engine)
    : simulation_(engine, "second ad network"), display_(engine.service<AdDisplay>()) {}

SecondAdNetwork& SecondAdNetwork::of(Engine& engine) { return SimulatedSecondAdNetwork::of(engine); }

// Searches the newest record first, so the latest value of a key wins, while a key missing there
// is still found in an older record. After x=1 y=2 and then x=3 in one category, x gives 3 and y
// gives 2.
std::optional<std::string> SimulatedSecondAdNetwork::metaData(const std::string& category,
                                                              const std::string& key) const {
  for (auto it = metaData_.rbegin(); it != metaData_.rend(); ++it) {
    if (it->category != category) continue;
    if (auto value = it->values.find(key); value != it->values.end()) return value->second;
  }
  return std::nullopt;
}

template <class F>
void SimulatedSecondAdNetwork::tell(F&& call) {
  // A listener may remove itself, or another, while it is told.
  std::vector<SecondNetworkListener*> now = listeners_;
  // The loop runs over the copy, and the check against the live list skips a listener removed by
  // an earlier call; one added meanwhile waits for the next event.
  for (SecondNetworkListener* listener : now)
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      call(*listener);
}

// The list holds plain pointers and owns nothing, so a listener must be removed before it is
// destroyed. Adding it twice keeps one entry.
void SimulatedSecondAdNetwork::addListener(SecondNetworkListener& listener) {
  simulation_.record("add-listener");
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
    listeners_.push_back(&listener);
}

void SimulatedSecondAdNetwork::removeListener(SecondNetworkListener& listener) {
  simulation_.record("remove-listener");
  std::erase(listeners_, &listener);
}

void SimulatedSecondAdNetwork::initialize(const std::string& gameId, bool testMode) {
  simulation_.record("initialize", gameId + (testMode ? " test" : ""));
  // Only the first call takes effect; a later one is recorded, but its game id and test mode are
  // ignored.
  if (initialized_ || initializing_) return;
  initializing_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
  simulation_.after(initializeSeconds, [this] {
    initializing_ = false;
    initialized_ = true;
    // Nothing else fills the table, so until this runs every placement is unknown: isReady() is
    // false and show() reports an error.
    placements_.clear();
    for (const std::string& name : placements) placements_.push_back({name});
    for (Placement& p : placements_) load(p);
  });
}

SimulatedSecondAdNetwork::Placement* SimulatedSecondAdNetwork::find(const std::string& name) {
  auto it = std::find_if(placements_.begin(), placements_.end(),
                         [&](const Placement& p) { return p.name == name; });
  return it == placements_.end() ? nullptr : &*it;
}

void SimulatedSecondAdNetwork::load(Placement& p) {
  p.state = State::Loading;
  const uint64_t generation = ++p.generation;
  SimulatedAdKind& kind = kindOf(p);
  // Whether this load fills is settled when it starts, not when it completes.
  const bool fills = kind.takeFill();
  simulation_.after(kind.loadSeconds, [this, name = p.name, generation, fills] {
    Placement* placement = find(name);
    if (!placement || placement->generation != generation) return;
    if (!fills) {
      placement->state = State::Idle;
      tell([&](SecondNetworkListener& l) { l.onNetworkError("placement " + name + ": no fill"); });
      return;
    }
    // The state changes before listeners are told, so one that calls show() from onNetworkReady
    // finds the placement ready.
    placement->state = State::Ready;
    tell([&](SecondNetworkListener& l) { l.onNetworkReady(name); });
  });
}

bool SimulatedSecondAdNetwork::isReady(const std::string& placement) {
  simulation_.record("is-ready", placement);
  Placement* p = find(placement);
  return p && p->state == State::Ready;
}

void SimulatedSecondAdNetwork::show(const std::string& placement) {
  simulation_.record("show", placement);
  Placement* p = find(placement);
  if (!p || p->state != State::Ready) {
    simulation_.after(0, [this, placement] {
      tell([&](SecondNetworkListener& l) {
        l.onNetworkError("placement " + placement + " is not ready");
      });
    });
    return;
  }
  const uint64_t generation = ++p->generation;
  // Set even when the screen is covered, because finish() ignores a placement that is not Showing.
  p->state = State::Showing;
  if (display_.covered()) {
    simulation_.after(0, [this, placement, generation] {
      finish(placement, generation, SecondNetworkResult::Failed);
    });
    return;
  }
  SimulatedAdKind& kind = kindOf(*p);
  const double now = simulation_.now();
  AdDisplay::FullScreen shown{placement == kDefaultPlacement ? AdDisplay::FullScreen::Kind::Interstitial
                                                             : AdDisplay::FullScreen::Kind::Rewarded,
                              simulation_.network(), placement, now, now + kind.showSeconds};
  // The player's close and the timed end carry the same generation, and the first to arrive wins.
  // If a first show, generation 2, is closed after 2 of its 5 seconds, finish() reloads as
  // generation 3 and the timed callback, still holding 2, is dropped.
  p->shownId = display_.showFullScreen(std::move(shown), [this, placement, generation] {
    simulation_.record("closed-by-player", placement);
    simulation_.after(0, [this, placement, generation] {
      finish(placement, generation, SecondNetworkResult::Skipped);
    });
  });
  simulation_.after(0, [this, placement] {
    tell([&](SecondNetworkListener& l) { l.onNetworkStart(placement); });
  });
  const AdShowEnd end = kind.showEnd;
  simulation_.after(kind.showSeconds, [this, placement, generation, end] {
    finish(placement, generation,
           end == AdShowEnd::Finished  ? SecondNetworkResult::Finished
           : end == AdShowEnd::Skipped ? SecondNetworkResult::Skipped
                                       : SecondNetworkResult::Failed);
  });
}

void SimulatedSecondAdNetwork::finish(const std::string& name, uint64_t generation,
                                      SecondNetworkResult result) {
  Placement* p = find(name);
  if (!p || p->generation != generation || p->state != State::Showing) return;
  simulation_.record("ended", name + " " + resultName(result));
  display_.endFullScreen(p->shownId);
  // Reloading before telling listeners means they see the placement as Loading, and the raised
  // generation already blocks a second end.
  load(*p);
  tell([&](SecondNetworkListener& l) { l.onNetworkFinish(name, result); });
}

void SimulatedSecondAdNetwork::setMetaData(const SecondNetworkMetaData& record) {
  std::string detail = record.category;
  for (const auto& [key, value] : record.values) detail += " " + key + "=" + value;
  simulation_.record("set-metadata", detail);
  metaData_.push_back(record);
}

}  // namespace citybus
