/*
 * Gathers faults during a load, throws them together as one exception, and words them for people.
 * ContentFaultList feeds ContentError, whose what() text has one line per fault. The pointer
 * helpers build the paths that say where in a file a fault lies.
 */
#include "platform/content_faults.h"

namespace citybus {

namespace {
std::string describe(const std::vector<ContentFault>& faults) {
  std::string s;
  for (const auto& f : faults) {
    if (!s.empty()) s += "\n";
    s += describe(f);
  }
  return s;
}
}  // namespace

std::string describe(const ContentFault& f) {
  // An empty pointer drops its colon too: "a.json: message" against "a.json:/x/0: message".
  return f.file + ":" + (f.pointer.empty() ? "" : f.pointer + ":") + " " + f.message;
}

std::string LoadFailure::text() const {
  return faults.empty() ? heading : heading + ":\n" + describe(faults);
}

std::string LoadFailure::line() const {
  if (faults.empty()) return heading;
  std::string s = heading + ": " + describe(faults.front());
  if (faults.size() > 1) s += " (and " + std::to_string(faults.size() - 1) + " more)";
  return s;
}

// The base class is built before `faults_`, so the text is made before the vector is moved from.
ContentError::ContentError(std::vector<ContentFault> faults)
    : std::runtime_error(describe(faults)), faults_(std::move(faults)) {}

void ContentFaultList::add(std::string file, std::string pointer, std::string message) {
  if (faults_.size() < kMaxReported) faults_.push_back({std::move(file), std::move(pointer), std::move(message)});
  else ++dropped_;
}

void ContentFaultList::throwIfAny() {
  // Faults are dropped only once the list is full, so an empty list has none uncounted.
  if (faults_.empty()) return;
  std::vector<ContentFault> out = std::move(faults_);
  faults_.clear();
  // With 103 faults, 100 are listed and a closing entry, under the last one's file, says "and 3
  // more faults".
  if (dropped_ > 0)
    out.push_back({out.back().file, "", "and " + std::to_string(dropped_) + " more faults"});
  dropped_ = 0;
  throw ContentError(std::move(out));
}

void appendJsonPointerKey(std::string& pointer, std::string_view key) {
  pointer += '/';
  for (char c : key) {
    // A slash separates pointer steps and a tilde starts an escape, so both are replaced inside a
    // key: "a/b~c" is added as "/a~1b~0c".
    if (c == '~') pointer += "~0";
    else if (c == '/') pointer += "~1";
    else pointer += c;
  }
}

std::string jsonPointerAt(const std::string& pointer, std::string_view key) {
  std::string out = pointer;
  appendJsonPointerKey(out, key);
  return out;
}

std::string jsonPointerAt(const std::string& pointer, size_t index) {
  return pointer + "/" + std::to_string(index);
}

}  // namespace citybus
