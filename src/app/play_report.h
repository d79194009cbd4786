#pragma once
// How the play commands tell what happened: a status line kept up to date on a terminal, one
// summary line, or one JSON object.

#include <string>

#include "autopilot/playthrough.h"

namespace citybus {

// Rewrites one line of stderr in place while stderr is a terminal; prints nothing otherwise.
class TerminalStatus {
 public:
  TerminalStatus();
  ~TerminalStatus();
  void show(const std::string& line);
  void clear();
  bool active() const { return tty_; }

 private:
  bool tty_;
  size_t shown_ = 0;
};

std::string identifierOf(const PlayRequest& request);
std::string summaryLine(const PlayResult& r);
std::string jsonLine(const PlayRequest& request, const PlayResult& r);
std::string progressLine(const std::string& name, const PlayProgress& p);
std::string clockText(float seconds);

}  // namespace citybus
