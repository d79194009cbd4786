/*
 * Gives a simulated network its call log, its scripted faults and its timeline. A network passes
 * each call to record(), which may throw, and queues the answer with after(); endOfFrame() then
 * posts the answers that are due to the engine. The object is an engine system from construction
 * to destruction, so the engine must outlive it.
 */
#include "platform/ad_simulation.h"

#include <algorithm>

#include "platform/log.h"

namespace citybus {

const char* adShowEndName(AdShowEnd end) {
  switch (end) {
    case AdShowEnd::Finished: return "finished";
    case AdShowEnd::Skipped: return "skipped";
    case AdShowEnd::Failed: return "failed";
  }
  return "?";
}

bool SimulatedAdKind::takeFill() {
  // With failNextLoads at 2 and fills true, three loads give false, false, true.
  if (failNextLoads > 0) {
    --failNextLoads;
    return false;
  }
  return fills;
}

AdSimulation::AdSimulation(Engine& engine, std::string network)
    : engine_(engine), network_(std::move(network)) {
  engine_.addSystem(*this);
}

AdSimulation::~AdSimulation() { engine_.removeSystem(*this); }

std::vector<std::string> AdSimulation::callTexts() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const Call& c : calls_) out.push_back(c.text);
  return out;
}

bool AdSimulation::called(std::string_view text) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.text == text; });
}

void AdSimulation::throwOnNext(std::string call, std::string message) {
  faults_.emplace_back(std::move(call), std::move(message));
}

void AdSimulation::record(std::string_view call, std::string_view detail) {
  std::string text(call);
  if (!detail.empty()) text += " " + std::string(detail);
  log::info(network_ + ": " + text);
  // Stored before the faults are searched, so a call that throws is still in the record.
  calls_.push_back({now(), text});
  auto fault = std::find_if(faults_.begin(), faults_.end(),
                            [&](const auto& f) { return f.first == call; });
  if (fault == faults_.end()) return;
  std::string message = std::move(fault->second);
  // Erased before the throw, so a fault fires once; two for the same call fire one by one, in the
  // order they were added.
  faults_.erase(fault);
  throw AdNetworkFault(message);
}

void AdSimulation::after(float seconds, std::function<void()> notification) {
  due_.push_back({now() + std::max(0.0f, seconds), order_++, std::move(notification)});
}

void AdSimulation::endOfFrame() {
  if (due_.empty()) return;
  // The small margin keeps rounding in the clock from holding a notification back another frame.
  const double t = now() + 1e-9;
  // Due ones go in the order they fell due, and of those due together in the order they were
  // made, so that a run repeats.
  std::sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  size_t n = 0;
  while (n < due_.size() && due_[n].at <= t) ++n;
  for (size_t i = 0; i < n; ++i) engine_.post(std::move(due_[i].notification));
  due_.erase(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace citybus
