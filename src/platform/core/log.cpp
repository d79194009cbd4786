/*
 * Formats a diagnostic line, echoes it if the process-wide echo setting lets its level through,
 * then stores it in the calling thread's buffer. Bind swaps that thread's buffer pointer, so
 * writing and reading follow the same binding. The echo setting and target are shared by all
 * threads, while each buffer has its own mutex.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>

namespace citybus::log {
namespace {

std::atomic<Echo> g_echo{Echo::Everything};
// Serialises the echo, so that lines of engines on different threads do not interleave; it
// also guards the target.
std::mutex g_echoMutex;
std::function<void(std::string_view)> g_target;
thread_local Buffer* t_bound = nullptr;

Buffer& processBuffer() {
  static Buffer b;
  return b;
}

constexpr std::string_view kErrorPrefix = "error: ";

std::string_view prefix(Level level) {
  switch (level) {
    case Level::Warning: return "warning: ";
    case Level::Error: return kErrorPrefix;
    default: return "";
  }
}

bool echoes(Level level) {
  switch (g_echo.load()) {
    case Echo::Everything: return true;
    case Echo::Problems: return level != Level::Info;
    case Echo::Nothing: break;
  }
  return false;
}

}  // namespace

void Buffer::add(Level level, std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  if (lines_.size() > kKeep) lines_.pop_front();
}

std::vector<std::string> Buffer::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

// The search covers the level prefix too, since write stores lines with it.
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

// Bindings nest like a stack: they must end in reverse order, on the thread that made them, and
// before their buffers do.
Bind::Bind(Buffer& buffer) : previous_(t_bound) { t_bound = &buffer; }
Bind::~Bind() { t_bound = previous_; }

void write(Level level, std::string_view line) {
  std::string text = std::string(prefix(level)) + std::string(line);
  if (echoes(level)) {
    // The target runs with this mutex held, so it must not log an echoed line or call
    // setEchoTarget.
    std::lock_guard lock(g_echoMutex);
    if (g_target)
      g_target(text);
    else
      std::fprintf(stderr, "%s\n", text.c_str());
  }
  // Moved only now, because the echo needs the text first.
  bound().add(level, std::move(text));
}

std::vector<std::string> lines() { return bound().lines(); }
bool contains(std::string_view fragment) { return bound().contains(fragment); }
void clear() { bound().clear(); }
void setEcho(Echo echo) { g_echo = echo; }
Echo echo() { return g_echo.load(); }

void setEchoTarget(std::function<void(std::string_view)> target) {
  std::lock_guard lock(g_echoMutex);
  g_target = std::move(target);
}

}  // namespace citybus::log
