#include "app/app.h"

namespace citybus {

// Until the windowed front end exists, playing is the autopilot driving the newest open
// mission of the player's profile, headlessly, with its progress on the terminal.
int playDefault(const AppOptions& options) {
  return autoplay(options, PlayRequest{PlayRequest::Kind::Mission, 0}, false, false);
}

void addPlayCommand(CLI::App& app, AppOptions& options) {
  auto* cmd = app.add_subcommand(
      "play", "play the game: for now the autopilot drives the newest open mission headlessly");
  cmd->callback([&options] { options.exitCode = playDefault(options); });
}

}  // namespace citybus
