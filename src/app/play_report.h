#pragma once
// How the play commands tell what happened: a status line kept up to date on a terminal, one
// summary line, or one JSON object, and the exit status.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "playing/playthrough.h"

namespace citybus {

// Rewrites one line of stderr in place while stderr is a terminal (showing nothing otherwise),
// and takes the log's echoed lines while it lives, so that they print above the status line
// rather than through it. With `dropRepeats` a line echoed once is not echoed again (many runs
// of one broken content report the same fault). Safe to use from several threads.
class TerminalStatus {
 public:
  explicit TerminalStatus(bool dropRepeats = false);
  ~TerminalStatus();
  TerminalStatus(const TerminalStatus&) = delete;
  TerminalStatus& operator=(const TerminalStatus&) = delete;
  void show(const std::string& line);
  void clear();

 private:
  void echo(std::string_view line);
  void erase();

  const bool tty_;
  const bool dropRepeats_;
  std::mutex mutex_;
  std::string line_;
  size_t shown_ = 0;
  std::unordered_set<std::string> echoed_;
};

// "1", "FREE 2", "free mode": the catalogue's identifier.
std::string identifierOf(const PlayRequest& request);
std::string summaryLine(const PlayRequest& request, const PlayResult& r);
std::string jsonLine(const PlayRequest& request, const PlayResult& r);
// `name` is the run's display name ("mission 7").
std::string progressLine(const std::string& name, const PlayProgress& p);
// "2:15", "-0:07".
std::string clockText(float seconds);
// 0 done, 1 not done, 2 locked, 3 content error, 4 not saved.
int exitStatusOf(const PlayResult& r);

}  // namespace citybus
