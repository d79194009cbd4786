/*
 * Writes the rows of a drive to a text file. Opening creates the file and its header, attaching
 * adds a DriveTrace whose sink appends a line for each row it is given, and closing reports a
 * write that failed along the way.
 */
#include "app/trace_file.h"

#include <cerrno>
#include <cstring>

#include "mission/drive_trace.h"
#include "platform/engine.h"

namespace citybus {

TraceFile::~TraceFile() {
  if (file_) std::fclose(file_);
}

std::optional<std::string> TraceFile::open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return "the trace \"" + path + "\" cannot be written: " + std::strerror(errno);
  // A row a line, so that what was traced is on the disk even when the game is cut short.
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  if (std::fprintf(file_, "%s\n", driveTraceHeader()) < 0) failed_ = true;
  return std::nullopt;
}

void TraceFile::attach(Engine& engine) {
  SceneObject& o = engine.world().create("DriveTrace");
  engine.world().keepAcrossLoads(o);
  // The sink keeps a pointer to this object, which must therefore outlive the last row. Once close
  // has cleared file_, further rows are dropped.
  o.addComponent<DriveTrace>().sink = [this](const DriveTraceRow& row) {
    if (file_ && std::fprintf(file_, "%s\n", driveTraceLine(row).c_str()) < 0) failed_ = true;
  };
}

std::optional<std::string> TraceFile::close() {
  if (!file_) return std::nullopt;
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  // fclose comes first in the condition so that the file is closed even after an earlier failure.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) return std::nullopt;
  return "the trace \"" + path_ + "\" was not written whole: " + std::strerror(errno);
}

}  // namespace citybus
