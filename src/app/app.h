#pragma once
// The `citybus` command: global options and the sub-commands, each in a file of its own.
// A sub-command's callback does its work and leaves its exit status in `exitCode`.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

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
// What plain `citybus` does.
int playDefault(const AppOptions& options);

}  // namespace citybus
