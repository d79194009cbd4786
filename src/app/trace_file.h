#pragma once
// `--trace F.csv` of `play` and `autoplay`: a CSV file of the drive, one row per physics step.

#include <cstdio>
#include <optional>
#include <string>

namespace citybus {

class Engine;

class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Opens (or empties) the file and writes its header; the reason when it cannot.
  std::optional<std::string> open(const std::string& path);
  // Traces the drive of `engine` from now on, across scene loads.
  void attach(Engine& engine);
  // Closes the file; the reason when not every row reached it.
  std::optional<std::string> close();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace citybus
