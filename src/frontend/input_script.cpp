#include "frontend/input_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace citybus {

namespace {
bool number(const std::string& s, float& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}
}  // namespace

std::optional<InputScript> readInputScript(const std::string& path, std::vector<std::string>& errors) {
  std::ifstream in(path);
  if (!in) {
    errors.push_back(path + ": cannot be read");
    return std::nullopt;
  }
  InputScript script{path, {}};
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string at, action;
    if (!(words >> at)) continue;
    auto fault = [&](const std::string& what) {
      errors.push_back(path + ":" + std::to_string(line) + ": " + what);
    };
    InputStep step;
    step.line = line;
    float when = 0;
    bool inSeconds = !at.empty() && at.back() == 's';
    if (!number(inSeconds ? at.substr(0, at.size() - 1) : at, when) || when < 0) {
      fault("\"" + at + "\" is neither a frame number nor seconds such as \"2.5s\"");
      continue;
    }
    if (inSeconds) step.seconds = when;
    else step.frame = static_cast<long>(when);
    words >> action;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto want = [&](size_t n, const char* form) {
      if (args.size() == n) return true;
      fault("\"" + action + "\" takes " + form);
      return false;
    };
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
      step.name = args[0];
      if (args[1] != "down" && args[1] != "up") {
        fault("a key goes \"down\" or \"up\", not \"" + args[1] + "\"");
        continue;
      }
      step.x = args[1] == "down" ? 1 : 0;
    } else if (action == "hold") {
      if (!want(2, "an axis or button name and a value")) continue;
      step.kind = InputStep::Kind::Hold;
      step.name = args[0];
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
  if (!errors.empty()) return std::nullopt;
  return script;
}

}  // namespace citybus
