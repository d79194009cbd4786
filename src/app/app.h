#pragma once
// The `citybus` command: global options and the sub-commands, each in a file of its own.
// A sub-command's callback does its work and leaves its exit status in `exitCode`; the global
// options, which may also follow the sub-command, are read and checked before it runs.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "playing/playthrough.h"

namespace citybus {

// The command's exit statuses.
enum ExitStatus : int {
  kDone = 0,          // won, reached, drove; a profile command did what it was asked
  kNotDone = 1,       // lost or stuck; a profile command refused or failed
  kLocked = 2,        // the choice is locked on the profile
  kContentError = 3,  // the content folder is missing, or a file in it is broken
  kNotSaved = 4,      // the profile could not be kept: the data folder or its store
  kUsageError = 64,   // the command line is wrong
};

struct AppOptions {
  std::string dataDir;
  std::string contentDir;
  // Where the content was looked for when --content is not given, for the message when none
  // of them holds any.
  std::vector<std::string> contentTried;
  uint64_t seed = 1;
  // The device to stand in for (--device, --memory-mb); empty or 0: the machine's own.
  std::string deviceOS;
  int deviceMemoryMB = 0;
  bool verbose = false;
  int exitCode = 0;
};

// The engine options the global options give: the content, the seed and the device. A command
// that keeps a profile adds its data folder.
EngineOptions engineOptions(const AppOptions& options);

// What `citybus play` was asked for.
struct PlayOptions {
  std::string mission;
  std::string freeMap;
  bool freeMode = false;
  std::string scene;
  bool autopilot = false;
  std::string size = "1280x720";
  bool fullscreen = false;
  bool noVsync = false;
  long frames = 0;
  std::string screenshot;
  std::string inputScript;
  std::string frameTime;
  bool stats = false;
  bool headlessFallback = false;
  bool unlock = false;
  std::string trace;
  bool online = false;
};
// Plays in a window; what `citybus play` and plain `citybus` run. The headless command hands
// the command line to the window program instead.
using WindowedPlay = std::function<int(const AppOptions&, const PlayOptions&)>;

// Reads the command line and runs its sub-command; the exit status.
int runCommand(int argc, char** argv, const WindowedPlay& play);
void addPlayCommand(CLI::App& app, AppOptions& options, WindowedPlay play);
void addProfileCommand(CLI::App& app, AppOptions& options);
void addAutoplayCommand(CLI::App& app, AppOptions& options);
void addValidateCommand(CLI::App& app, AppOptions& options);
void addLangCommand(CLI::App& app, AppOptions& options);
// Plays a choice headlessly with the autopilot on the profile of `options`; a mission numbered
// 0 is the newest open one. Prints the summary line (or JSON) and returns the exit status.
// With a `trace` path, writes the drive there as CSV, one row per physics step.
int autoplay(const AppOptions& options, PlayRequest request, bool json,
             const std::string& trace = {});
// Why the content folder of `options` cannot be played from; none when it is there.
std::optional<std::string> contentProblem(const AppOptions& options);

}  // namespace citybus
