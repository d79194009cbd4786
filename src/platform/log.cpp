#include "platform/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace citybus::log {
namespace {

constexpr size_t kKeep = 10000;

struct Buffer {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool echo = true;
};

Buffer& buffer() {
  static Buffer b;
  return b;
}

const char* prefix(Level level) {
  switch (level) {
    case Level::Warning: return "warning: ";
    case Level::Error: return "error: ";
    default: return "";
  }
}

}  // namespace

void write(Level level, std::string_view line) {
  Buffer& b = buffer();
  std::string text = std::string(prefix(level)) + std::string(line);
  std::lock_guard lock(b.mutex);
  if (b.echo) std::fprintf(stderr, "%s\n", text.c_str());
  b.lines.push_back(std::move(text));
  if (b.lines.size() > kKeep) b.lines.pop_front();
}

std::vector<std::string> lines() {
  Buffer& b = buffer();
  std::lock_guard lock(b.mutex);
  return {b.lines.begin(), b.lines.end()};
}

bool contains(std::string_view fragment) {
  Buffer& b = buffer();
  std::lock_guard lock(b.mutex);
  for (const auto& l : b.lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void clear() {
  Buffer& b = buffer();
  std::lock_guard lock(b.mutex);
  b.lines.clear();
}

void setEcho(bool on) {
  Buffer& b = buffer();
  std::lock_guard lock(b.mutex);
  b.echo = on;
}

}  // namespace citybus::log
