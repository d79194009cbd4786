#pragma once
// Faults found in content files, each with its file and JSON pointer, collected so that one load
// reports all of them at once.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace citybus {

struct ContentFault {
  std::string file;
  std::string pointer;  // JSON pointer of the faulty value, "" for the whole file
  std::string message;
};

class ContentError : public std::runtime_error {
 public:
  explicit ContentError(std::vector<ContentFault> faults);
  const std::vector<ContentFault>& faults() const { return faults_; }

 private:
  std::vector<ContentFault> faults_;
};

// One fault as a line: "file:pointer: message".
std::string describe(const ContentFault& fault);

// A load that failed, as a value a run can carry to its result: what failed ("scene \"0-Menu\"
// failed to load", "the build list cannot be read") and every fault it met (none when the
// heading says it all, "no scene at build position 7").
struct LoadFailure {
  std::string heading;
  std::vector<ContentFault> faults;

  // The heading, then one fault a line: what the log shows.
  std::string text() const;
  // On one line: the heading, the first fault and how many more there are.
  std::string line() const;
};

// The faults of one load. A file can hold millions of faulty values; beyond the first
// kMaxReported only their number is kept, so that a hostile file cannot fill the memory or the
// log.
class ContentFaultList {
 public:
  static constexpr size_t kMaxReported = 100;

  void add(std::string file, std::string pointer, std::string message);
  void add(ContentFault f) { add(std::move(f.file), std::move(f.pointer), std::move(f.message)); }
  bool empty() const { return faults_.empty(); }
  // Whether a further fault would only be counted, not kept (so its place need not be found).
  bool full() const { return faults_.size() >= kMaxReported; }
  // The faults so far, the last one counting those not kept; throws ContentError when any.
  void throwIfAny();

 private:
  std::vector<ContentFault> faults_;
  size_t dropped_ = 0;
};

// JSON pointer pieces.
std::string jsonPointerAt(const std::string& pointer, std::string_view key);
// Adds `key` to `pointer` in place, for a caller that reuses one string for many keys.
void appendJsonPointerKey(std::string& pointer, std::string_view key);
std::string jsonPointerAt(const std::string& pointer, size_t index);

}  // namespace citybus
