#include <CLI/CLI.hpp>

#include "app/app.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  citybus::AppOptions options;
  options.dataDir = citybus::defaultDataDir();
  options.contentDir = CITYBUS_CONTENT_DIR;

  CLI::App app{"citybus: drive a city bus through thirty missions"};
  app.add_option("--data-dir", options.dataDir, "where the player's profile is kept")
      ->capture_default_str();
  app.add_option("--content", options.contentDir, "the folder of scenes and templates")
      ->capture_default_str();
  app.add_option("--seed", options.seed, "seed of the random generator, for repeatable runs")
      ->capture_default_str();
  app.require_subcommand(0, 1);

  citybus::addPlayCommand(app, options);
  citybus::addProfileCommand(app, options);
  citybus::addAutoplayCommand(app, options);
  citybus::addValidateCommand(app, options);
  citybus::addLangCommand(app, options);

  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) return citybus::playDefault(options);
  return options.exitCode;
}
