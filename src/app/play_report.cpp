#include "app/play_report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "catalogue/game_configs.h"

namespace citybus {

TerminalStatus::TerminalStatus() : tty_(isatty(STDERR_FILENO) == 1) {}
TerminalStatus::~TerminalStatus() { clear(); }

void TerminalStatus::show(const std::string& line) {
  if (!tty_) return;
  std::string padded = line;
  if (padded.size() < shown_) padded.append(shown_ - padded.size(), ' ');
  std::fprintf(stderr, "\r%s", padded.c_str());
  std::fflush(stderr);
  shown_ = line.size();
}

void TerminalStatus::clear() {
  if (!tty_ || shown_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(shown_, ' ').c_str());
  std::fflush(stderr);
  shown_ = 0;
}

std::string clockText(float seconds) {
  int s = static_cast<int>(std::lround(std::abs(seconds)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d:%02d", seconds < 0 ? "-" : "", s / 60, s % 60);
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

std::string summaryLine(const PlayResult& r) {
  char buf[256];
  if (r.stopsWanted > 0)
    std::snprintf(buf, sizeof buf, "%s: %s, %d/%d stops, %s of %s left, gold %d -> %d",
                  r.name.c_str(), r.result.c_str(), r.stops, r.stopsWanted,
                  clockText(r.timeLeft).c_str(), clockText(r.timeLimit).c_str(), r.goldBefore,
                  r.goldAfter);
  else
    std::snprintf(buf, sizeof buf, "%s: %s %.0f m in %.0f s, gold %d -> %d", r.name.c_str(),
                  r.result.c_str(), r.distance, r.gameSeconds, r.goldBefore, r.goldAfter);
  return buf;
}

std::string jsonLine(const PlayRequest& request, const PlayResult& r) {
  nlohmann::json j = {{"mission", identifierOf(request)},
                      {"result", r.result},
                      {"stops", r.stops},
                      {"time_limit", r.timeLimit},
                      {"time_left", std::round(r.timeLeft * 100) / 100},
                      {"gold_before", r.goldBefore},
                      {"gold_after", r.goldAfter}};
  return j.dump();
}

}  // namespace citybus
