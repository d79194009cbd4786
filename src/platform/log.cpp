/*
 * Writes each line to stderr, if echo is on, and then to the calling thread's buffer. A thread
 * starts unbound and uses the process-wide buffer until a Bind names another. Bind restores the
 * previous buffer as it ends, so binds may nest but must end in reverse order on the thread that
 * made them.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>

namespace citybus::log {
namespace {

std::atomic<bool> g_echo{true};
// Serialises the echo, so that lines of engines on different threads do not interleave.
std::mutex g_echoMutex;
thread_local Buffer* t_bound = nullptr;

// Built on first use, so even a line logged during static initialisation finds a buffer.
Buffer& processBuffer() {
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

void Buffer::add(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  // Each add brings in one line, so dropping one is enough to stay within kKeep.
  if (lines_.size() > kKeep) lines_.pop_front();
}

std::vector<std::string> Buffer::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

bool Buffer::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void Buffer::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

Buffer& bound() { return t_bound ? *t_bound : processBuffer(); }

Bind::Bind(Buffer& buffer) : previous_(t_bound) { t_bound = &buffer; }
Bind::~Bind() { t_bound = previous_; }

void write(Level level, std::string_view line) {
  std::string text = std::string(prefix(level)) + std::string(line);
  if (g_echo) {
    std::lock_guard lock(g_echoMutex);
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  // The text is moved away here, so the echo has to come first.
  bound().add(std::move(text));
}

std::vector<std::string> lines() { return bound().lines(); }
bool contains(std::string_view fragment) { return bound().contains(fragment); }
void clear() { bound().clear(); }
void setEcho(bool on) { g_echo = on; }

}  // namespace citybus::log
