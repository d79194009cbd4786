/*
 * Turns a run's progress and result into text for people, JSON for programs and an exit status for
 * shells. TerminalStatus owns the one line being rewritten on stderr and puts itself between the
 * log and the terminal while it lives. Its show, clear and echo take the mutex, since they share
 * the line's text and its shown length. The remaining functions keep no state and work from the
 * request, progress or result they are given.
 */
#include "app/play_report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/app.h"
#include "catalogue/game_configs.h"
#include "platform/log.h"

namespace citybus {

TerminalStatus::TerminalStatus(bool dropRepeats)
    : tty_(isatty(STDERR_FILENO) == 1), dropRepeats_(dropRepeats) {
  // The log now holds a pointer to this object, which is why it cannot be copied and why the
  // destructor must take the target back.
  log::setEchoTarget([this](std::string_view line) { echo(line); });
}

TerminalStatus::~TerminalStatus() {
  // Detached before clearing, so that later log lines are not sent to an object that is going
  // away.
  log::setEchoTarget({});
  clear();
}

// The caller must hold mutex_, which is not recursive, so it is not locked here. line_ is kept,
// because echo needs it to draw the status again.
void TerminalStatus::erase() {
  if (!tty_ || shown_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(shown_, ' ').c_str());
  shown_ = 0;
}

void TerminalStatus::show(const std::string& line) {
  if (!tty_) return;
  std::lock_guard lock(mutex_);
  std::string padded = line;
  // Spaces cover the tail of a longer line before it: 20 characters followed by 15 need 5 spaces.
  // shown_ then becomes 15, as the padding leaves nothing to wipe.
  if (padded.size() < shown_) padded.append(shown_ - padded.size(), ' ');
  std::fprintf(stderr, "\r%s", padded.c_str());
  std::fflush(stderr);
  line_ = line;
  shown_ = line.size();
}

void TerminalStatus::clear() {
  std::lock_guard lock(mutex_);
  erase();
  line_.clear();
  std::fflush(stderr);
}

void TerminalStatus::echo(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (dropRepeats_ && !echoed_.emplace(line).second) return;
  // Must be read before erase, which sets shown_ to 0. Off a terminal shown_ stays 0, so the log
  // line is printed with no status around it.
  const bool redraw = shown_ > 0;
  erase();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (redraw) {
    std::fprintf(stderr, "%s", line_.c_str());
    shown_ = line_.size();
  }
  std::fflush(stderr);
}

std::string clockText(float seconds) {
  // Rounding comes before the split into minutes, so 59.6 gives 1:00 and not 0:60. A value such as
  // -0.3 rounds to 0 and loses its minus sign.
  int s = static_cast<int>(std::lround(std::abs(seconds)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d:%02d", seconds < 0 && s > 0 ? "-" : "", s / 60, s % 60);
  return buf;
}

std::string identifierOf(const PlayRequest& request) {
  switch (request.kind) {
    case PlayRequest::Kind::Mission:
      if (request.number >= 1 && request.number <= static_cast<int>(GameConfigs::Levels.size()))
        return std::string(GameConfigs::Levels[request.number - 1]);
      break;
    case PlayRequest::Kind::FreeMap:
      if (request.number >= 1 && request.number <= static_cast<int>(GameConfigs::FreeMaps.size()))
        return std::string(GameConfigs::FreeMaps[request.number - 1]);
      break;
    case PlayRequest::Kind::FreeMode: return "free mode";
  }
  // Reached by a number outside the catalogue, such as the 0 of a newest-mission request refused
  // before autoplay has looked it up.
  return std::to_string(request.number);
}

std::string progressLine(const std::string& name, const PlayProgress& p) {
  char buf[160];
  if (p.stopsWanted > 0)
    std::snprintf(buf, sizeof buf, "%s  stop %d/%d  time left %s  %4.1f m/s  (%.0f s driven)",
                  name.c_str(), p.stops, p.stopsWanted, clockText(p.timeLeft).c_str(), p.speed,
                  p.gameTime);
  else
    std::snprintf(buf, sizeof buf, "%s  %4.1f m/s  (%.0f s driven)", name.c_str(), p.speed,
                  p.gameTime);
  return buf;
}

// A store fault alone does not count as undriven: such a run still tells its stops and times
// unless its result is "refused".
std::string summaryLine(const PlayRequest& request, const PlayResult& r) {
  char buf[256];
  // A run that never drove has no stops or times to tell.
  const bool drove = r.fault != PlayResult::Fault::Locked &&
                     r.fault != PlayResult::Fault::Content && r.result != "refused";
  const std::string gold = r.goldBefore && r.goldAfter ? "gold " + std::to_string(*r.goldBefore) +
                                                             " -> " + std::to_string(*r.goldAfter)
                                                       : "gold unknown";
  if (!drove)
    std::snprintf(buf, sizeof buf, "%s: %s, %s", r.name.c_str(), r.result.c_str(), gold.c_str());
  else if (request.kind == PlayRequest::Kind::Mission)
    std::snprintf(buf, sizeof buf, "%s: %s, %d/%d stops, %s left of %s, %s", r.name.c_str(),
                  r.result.c_str(), r.stops, r.stopsWanted, clockText(r.timeLeft).c_str(),
                  clockText(r.timeLimit).c_str(), gold.c_str());
  else if (request.kind == PlayRequest::Kind::FreeMap)
    // A free map's time grows with every stop, so its time left says little; the time driven
    // does.
    std::snprintf(buf, sizeof buf, "%s: %s, %d/%d stops in %s, %s", r.name.c_str(),
                  r.result.c_str(), r.stops, r.stopsWanted,
                  clockText(static_cast<float>(r.gameSeconds)).c_str(), gold.c_str());
  else
    std::snprintf(buf, sizeof buf, "%s: %s %.0f m in %.0f s, %s", r.name.c_str(),
                  r.result.c_str(), r.distance, r.gameSeconds, gold.c_str());
  // The reason is added outside the fixed buffer, so a long one is not cut off at its 255
  // characters.
  std::string line = buf;
  if (!r.reason.empty()) line += "; " + r.reason;
  return line;
}

namespace {

// Keeps widened floats short in the JSON: 0.1f would otherwise print as 0.10000000149011612.
// 12.3456 becomes 12.35.
double hundredths(double value) { return std::round(value * 100) / 100; }

template <class T>
nlohmann::json orNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json();
}

}  // namespace

// Every key is written for every kind of run, with null for a missing reason or unknown gold, so
// readers can rely on the keys being there.
std::string jsonLine(const PlayRequest& request, const PlayResult& r) {
  nlohmann::json j = {{"mission", identifierOf(request)},
                      {"result", r.result},
                      {"reason", orNull(r.reason.empty() ? std::nullopt : std::optional(r.reason))},
                      {"stops", r.stops},
                      {"stops_wanted", r.stopsWanted},
                      {"time_limit", hundredths(r.timeLimit)},
                      {"time_left", hundredths(r.timeLeft)},
                      {"time_driven", hundredths(r.gameSeconds)},
                      {"distance", hundredths(r.distance)},
                      {"gold_before", orNull(r.goldBefore)},
                      {"gold_after", orNull(r.goldAfter)}};
  return j.dump();
}

// A fault is looked at before success, so a won run with a store fault still ends as not saved.
int exitStatusOf(const PlayResult& r) {
  switch (r.fault) {
    case PlayResult::Fault::Locked: return kLocked;
    case PlayResult::Fault::Content: return kContentError;
    case PlayResult::Fault::Store: return kNotSaved;
    case PlayResult::Fault::None: break;
  }
  return r.success ? kDone : kNotDone;
}

}  // namespace citybus
