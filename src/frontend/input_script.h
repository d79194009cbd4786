#pragma once
// Timed input for tests and demonstrations, one step a line:
//
//   # comment
//   AT click PATH          press the centre of the interface element at PATH ("Canvas/Play")
//   AT tap X Y             press the window pixel (X, Y)
//   AT key NAME down|up    a key by its name, as the keyboard gives it ("w", "space", "up")
//   AT hold NAME VALUE     holds "Vertical", "Horizontal" or the button "Jump" at VALUE; 0 lets go
//
// AT is a frame number ("120") or seconds of the run's clock since the window opened ("2.5s").
// Steps run in the order of the file once their time has come; a click whose element is not on
// the screen yet waits for it (and holds the later steps back) up to ten seconds.

#include <optional>
#include <string>
#include <vector>

namespace citybus {

struct InputStep {
  enum class Kind { Click, Tap, Key, Hold };
  Kind kind = Kind::Click;
  long frame = -1;        // when counted in frames
  double seconds = -1;    // when counted in seconds
  std::string name;       // path, key or axis
  float x = 0, y = 0;     // tap position; hold value in x; key down in x (1) or up (0)
  int line = 0;
};

struct InputScript {
  std::string file;
  std::vector<InputStep> steps;
};

// Reads a script; its faults (with the file and line; the first 20 and how many more) in
// `errors`, and nothing when any. A script is at most 1 MiB, and a line 1000 characters.
std::optional<InputScript> readInputScript(const std::string& path, std::vector<std::string>& errors);

}  // namespace citybus
