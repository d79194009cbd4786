#pragma once
// The `citybus` command: global options and the sub-commands, each in a file of its own.
// A sub-command's callback does its work and leaves its exit status in `exitCode`.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "autopilot/playthrough.h"

namespace citybus {

struct AppOptions {
  std::string dataDir;
  std::string contentDir;
  uint64_t seed = 1;
  int exitCode = 0;
};

void addPlayCommand(CLI::App& app, AppOptions& options);
void addProfileCommand(CLI::App& app, AppOptions& options);
void addAutoplayCommand(CLI::App& app, AppOptions& options);
void addValidateCommand(CLI::App& app, AppOptions& options);
void addLangCommand(CLI::App& app, AppOptions& options);
// What plain `citybus` does.
int playDefault(const AppOptions& options);
// Plays a choice headlessly with the autopilot on the profile of `options`; a mission numbered
// 0 is the newest open one. The exit status: 0 won or reached, 1 not, 2 refused.
int autoplay(const AppOptions& options, PlayRequest request, bool json, bool verbose);

}  // namespace citybus
