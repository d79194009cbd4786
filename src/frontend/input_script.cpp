/*
 * Reads a text script of timed input into a list of steps, without running any of them.
 * readScriptFile() loads the file within a size bound, and readInputScript() then takes it line by
 * line: it strips the comment, reads the time, and checks the action and its arguments. A faulty
 * line is noted and skipped so that later faults are found in the same pass, but a single fault is
 * enough for no script to be returned.
 */
#include "frontend/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace citybus {

namespace {

// A script is a page of steps; past these it is not a script.
constexpr size_t kMaxBytes = 1u << 20;
constexpr size_t kMaxLine = 1000;
// Faults beyond this number are only counted, and the count is given in one closing message.
constexpr size_t kMaxErrors = 20;
// Longer than any run: a day, and a day's frames at a thousand a second.
constexpr double kMostSeconds = 86400;
constexpr double kMostFrames = 86400e3;
// What a hold can drive: the front end's two axes and its hand-brake button.
constexpr std::array<std::string_view, 3> kHoldNames = {"Vertical", "Horizontal", "Jump"};

// The whole text must be a number: "2.5x" fails because parsing stops before its end. from_chars
// accepts "inf" and "nan", which the last test refuses.
bool number(const std::string& s, float& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// The key's name as the keyboard gives it ("Space" is "space"), or empty for no key.
std::string keyName(const std::string& name) {
  SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
  if (code == SDLK_UNKNOWN) return {};
  std::string canonical = SDL_GetKeyName(code);
  std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return canonical;
}

// The whole file, when it is a file of at most kMaxBytes; else the fault.
std::optional<std::string> readScriptFile(const std::string& path, std::string& fault) {
  // Tested first, because on some systems a folder opens as a stream and fails only when read.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    fault = path + ": is a folder, not a script";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fault = path + ": cannot be read";
    return std::nullopt;
  }
  // Read with a bound, since a device such as /dev/zero states no size and never ends.
  std::string text(kMaxBytes + 1, '\0');
  // One byte more than the limit is asked for, so a full buffer proves the file too long. For a
  // shorter file the read fails at its end, and gcount() gives what did arrive.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxBytes) {
    fault = path + ": longer than " + std::to_string(kMaxBytes >> 10) + " KiB, which no script is";
    return std::nullopt;
  }
  return text;
}

}  // namespace

// Faults are appended to `errors`, which is not cleared first. A script with no steps is valid and
// comes back with an empty list.
std::optional<InputScript> readInputScript(const std::string& path, std::vector<std::string>& errors) {
  std::string unreadable;
  std::optional<std::string> file = readScriptFile(path, unreadable);
  if (!file) {
    errors.push_back(unreadable);
    return std::nullopt;
  }
  InputScript script{path, {}};
  std::istringstream in(*file);
  std::string text;
  size_t faults = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    // Counts each fault but lists only the first ones. Each call below is followed by moving to
    // the next line, so a line adds at most one.
    auto fault = [&](const std::string& what) {
      if (++faults <= kMaxErrors) errors.push_back(path + ":" + std::to_string(line) + ": " + what);
    };
    if (text.size() > kMaxLine) {
      fault("longer than " + std::to_string(kMaxLine) + " characters");
      continue;
    }
    // A '#' starts a comment wherever it stands, so no argument can contain one.
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string at, action;
    // Blank lines and lines with only a comment are passed over, but still count towards the line
    // number.
    if (!(words >> at)) continue;
    InputStep step;
    step.line = line;
    float when = 0;
    // A closing "s" chooses seconds: "2.5s" is parsed as 2.5 seconds, "120" as frame 120. A lone
    // "s" leaves nothing to parse and is a fault.
    bool inSeconds = !at.empty() && at.back() == 's';
    if (!number(inSeconds ? at.substr(0, at.size() - 1) : at, when) || when < 0) {
      fault("\"" + at + "\" is neither a frame number nor seconds such as \"2.5s\"");
      continue;
    }
    if (when > (inSeconds ? kMostSeconds : kMostFrames)) {
      fault("\"" + at + "\" is later than any run (" +
            (inSeconds ? "86400s" : std::string("frame 86400000")) + " at most)");
      continue;
    }
    // Only one of the two is set; the other stays at -1, which tells which clock the step goes by.
    // A fraction in a frame number is cut off.
    if (inSeconds) step.seconds = when;
    else step.frame = static_cast<long>(when);
    words >> action;
    std::vector<std::string> args;
    // Arguments are split at white space, so a name or path with a space in it counts as several.
    for (std::string w; words >> w;) args.push_back(w);
    auto want = [&](size_t n, const char* form) {
      if (args.size() == n) return true;
      fault("\"" + action + "\" takes " + form);
      return false;
    };
    // The path is taken as it stands; whether such an element exists is not checked here.
    if (action == "click") {
      if (!want(1, "the path of an element")) continue;
      step.kind = InputStep::Kind::Click;
      step.name = args[0];
    } else if (action == "tap") {
      if (!want(2, "a pixel X Y")) continue;
      step.kind = InputStep::Kind::Tap;
      if (!number(args[0], step.x) || !number(args[1], step.y)) {
        fault("\"tap\" takes two numbers");
        continue;
      }
    } else if (action == "key") {
      if (!want(2, "a key name and down or up")) continue;
      step.kind = InputStep::Kind::Key;
      step.name = keyName(args[0]);
      if (step.name.empty()) {
        fault("no key is named \"" + args[0] + "\" (such as w, space, up, escape)");
        continue;
      }
      if (args[1] != "down" && args[1] != "up") {
        fault("a key goes \"down\" or \"up\", not \"" + args[1] + "\"");
        continue;
      }
      step.x = args[1] == "down" ? 1 : 0;
    } else if (action == "hold") {
      if (!want(2, "an axis or button name and a value")) continue;
      step.kind = InputStep::Kind::Hold;
      step.name = args[0];
      // Compared exactly, capitals included: "jump" is refused.
      if (std::find(kHoldNames.begin(), kHoldNames.end(), step.name) == kHoldNames.end()) {
        fault("nothing to hold is named \"" + args[0] + "\" (Vertical, Horizontal or Jump)");
        continue;
      }
      if (!number(args[1], step.x)) {
        fault("\"hold\" takes a number, not \"" + args[1] + "\"");
        continue;
      }
    } else {
      fault("unknown step \"" + action + "\" (click, tap, key or hold)");
      continue;
    }
    script.steps.push_back(std::move(step));
  }
  // With 23 faults the first 20 are listed and this line reports 3 more.
  if (faults > kMaxErrors)
    errors.push_back(path + ": " + std::to_string(faults - kMaxErrors) + " more faulty lines");
  if (faults > 0) return std::nullopt;
  return script;
}

}  // namespace citybus
