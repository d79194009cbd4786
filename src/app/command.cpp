// The `citybus` command line: the global options, checked before any sub-command, and the
// sub-commands.

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "app/usage.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace citybus {

// Copies what the commands share and leaves dataDir at its default, so a command that works on the
// player's profile must set it itself. Call it after parsing, when the options hold their final
// values.
EngineOptions engineOptions(const AppOptions& options) {
  EngineOptions eo;
  eo.contentDir = options.contentDir;
  eo.seed = options.seed;
  eo.deviceOS = options.deviceOS;
  eo.deviceMemoryMB = options.deviceMemoryMB;
  return eo;
}

// The options are bound to locals of this function, which therefore must outlive the parse. Each
// sub-command's callback leaves its status in options.exitCode, and that is returned at the end.
int runCommand(int argc, char** argv, const WindowedPlay& play) {
  AppOptions options;
  options.dataDir = defaultDataDir();
  ContentSearch content = findContent();
  options.contentDir = content.found;
  options.contentTried = content.tried;
  std::string seed = "1";
  std::string memoryMB;

  CLI::App app{"citybus: drive a city bus through thirty missions"};
  app.footer(
      "Global options may also follow the sub-command. Exit status: 0 done (won, reached), 1 not "
      "(lost, stuck, a profile command refused), 2 the choice is locked, 3 the content is missing "
      "or broken, 4 the profile cannot be saved, 64 a usage error.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "citybus: " + std::string(e.what()) + "\nRun with --help for more information.\n";
  });
  // Options a sub-command does not know go to the command, so global options may follow it.
  app.fallthrough();
  app.add_option("--data-dir", options.dataDir, "where the player's profile is kept")
      ->type_name("DIR")
      ->capture_default_str();
  // This is only the text the help shows. With nothing found, options.contentDir stays empty,
  // which is how contentProblem knows to list the folders that were tried.
  std::string contentDefault = content.found;
  if (contentDefault.empty()) {
    contentDefault = "none found; looked in";
    for (const std::string& tried : content.tried) contentDefault += " " + tried;
  }
  app.add_option("--content", options.contentDir,
                 "the folder of scenes and templates (default: installed beside the binary, "
                 "else this checkout's)")
      ->type_name("DIR")
      ->default_str(contentDefault);
  app.add_option("--seed", seed, "seed of the random generator, for repeatable runs")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--device", options.deviceOS,
                 "the operating-system description to stand in for, such as \"Android OS 8.1.0 / "
                 "API-27\" (default: the machine's own)")
      ->type_name("TEXT");
  app.add_option("--memory-mb", memoryMB,
                 "the system memory in MB to stand in for (default: the machine's own)")
      ->type_name("N");
  app.add_flag("--verbose", options.verbose,
               "show the game's informational lines too (warnings and errors always show)");
  // Zero sub-commands must be allowed because plain `citybus` starts the window.
  app.require_subcommand(0, 1);
  // Before any sub-command's work.
  app.parse_complete_callback([&] {
    // Global options written after the sub-command have been stored by now as well, so this one
    // place covers both positions. An empty memoryMB means the option was not given and leaves the
    // default alone.
    options.seed = seedFrom("--seed", seed);
    if (!memoryMB.empty()) options.deviceMemoryMB = wholeNumberIn("--memory-mb", memoryMB, 1, 1 << 24);
    log::setEcho(options.verbose ? log::Echo::Everything : log::Echo::Problems);
  });

  addPlayCommand(app, options, play);
  addProfileCommand(app, options);
  addAutoplayCommand(app, options);
  addValidateCommand(app, options);
  addLangCommand(app, options);

  try {
    // The sub-commands run inside this call, so a whole drive may pass before it returns. A
    // CLI::ParseError thrown by a callback, such as autoplay's for a missing choice, thus reaches
    // the same catch as a mistyped option.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help asked for is printed and done; every other fault of the command line is one status.
    return app.exit(e) == 0 ? kDone : kUsageError;
  }
  if (app.get_subcommands().empty()) return play(options, PlayOptions{});
  return options.exitCode;
}

}  // namespace citybus
