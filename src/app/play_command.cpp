// `citybus play`: its options; the window itself is the window program's (see main.cpp).

#include <memory>

#include "app/app.h"

namespace citybus {

// Declares the options so that a wrong one is refused before any window program starts. The play
// function from main.cpp ignores the parsed values and hands the raw arguments over, so a new
// option must be understood by the window program too.
void addPlayCommand(CLI::App& app, AppOptions& options, WindowedPlay play) {
  // The parser fills this after the function has returned; the callback shares ownership and also
  // keeps its own copy of play.
  auto o = std::make_shared<PlayOptions>();
  auto* cmd = app.add_subcommand("play", "play the game in a window");
  auto* mission = cmd->add_option("--mission", o->mission, "go straight to a mission, 1 to 30")
                      ->type_name("N");
  auto* freeMap = cmd->add_option("--free-map", o->freeMap, "go straight to a free map, 1 to 3")
                      ->type_name("N");
  auto* freeMode = cmd->add_flag("--free-mode", o->freeMode, "go straight to free driving");
  auto* scene = cmd->add_option("--scene", o->scene,
                                 "open a scene of the build list by its name, such as \"CarKit Demo\"");
  // Four ways to choose what to open make six pairs, all named in these four statements. Unlike
  // autoplay, no choice is required.
  mission->excludes(freeMap)->excludes(freeMode)->excludes(scene);
  freeMap->excludes(scene);
  freeMode->excludes(scene);
  freeMap->excludes(freeMode);
  cmd->add_flag("--autopilot", o->autopilot,
                "let the autopilot drive (a demonstration); ends a little after its route");
  cmd->add_flag("--unlock", o->unlock,
                "open a locked choice first (for a free map: open and buy it), as autoplay does");
  cmd->add_option("--size", o->size, "the window's size, WIDTHxHEIGHT")->capture_default_str();
  cmd->add_flag("--fullscreen", o->fullscreen, "start full screen (F11 switches)");
  cmd->add_flag("--no-vsync", o->noVsync, "draw as fast as possible");
  // Zero and negative counts are turned down during parsing, before play is called.
  cmd->add_option("--frames", o->frames, "end after this many frames")->check(CLI::PositiveNumber);
  cmd->add_option("--screenshot", o->screenshot, "write the last frame to this PNG file");
  cmd->add_option("--input-script", o->inputScript,
                  "replay timed presses, key holds and clicks from this file");
  cmd->add_option("--frame-time", o->frameTime,
                  "advance the game this many seconds each frame instead of the real time, "
                  "up to 0.1")
      ->type_name("T");
  cmd->add_option("--trace", o->trace, "write the drive to this CSV file, a row per physics step")
      ->type_name("FILE.csv");
  cmd->add_flag("--stats", o->stats, "show the frame-time read-out from the start (F3)");
  cmd->add_flag("--online", o->online,
                "let the game reach addresses beyond this machine (its promotions and "
                "connectivity probe); without it only loopback addresses are reached");
  cmd->add_flag("--headless-fallback", o->headlessFallback,
                "without a display, let the autopilot play the newest open mission headlessly");
  // With main.cpp's function this assignment happens only when the window program could not be
  // started, because a successful execv replaces the process.
  cmd->callback([&options, o, play] { options.exitCode = play(options, *o); });
}

}  // namespace citybus
