#pragma once
// Diagnostic lines: kept in a buffer that tests can read, and echoed to stderr (warnings and
// errors always in a command, informational lines too when it is asked to be verbose).
// Safe to call from any thread.
//
// Each engine keeps its own buffer, and the thread that made the engine writes to it while the
// engine lives; a worker thread of an engine binds itself to the engine's buffer. Lines written
// on a thread bound to no buffer go to the process's own buffer.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace citybus::log {

enum class Level { Info, Warning, Error };

void write(Level level, std::string_view line);
inline void info(std::string_view line) { write(Level::Info, line); }
inline void warning(std::string_view line) { write(Level::Warning, line); }
inline void error(std::string_view line) { write(Level::Error, line); }

// The lines written to the calling thread's buffer since the last clear(), oldest first (the
// buffer keeps the newest 10,000).
std::vector<std::string> lines();
bool contains(std::string_view fragment);
void clear();
// Which lines are echoed, for the whole process: every line (the default), warnings and errors
// only (a command that is not verbose), or none (benchmarks, tests that log in bulk).
enum class Echo { Everything, Problems, Nothing };
void setEcho(Echo echo);
Echo echo();
// Where echoed lines go, one call per line without its newline, never two at once; empty (the
// default) writes them to stderr. A terminal's status line takes them, to keep itself below.
void setEchoTarget(std::function<void(std::string_view)> target);

class Buffer {
 public:
  static constexpr size_t kKeep = 10000;

  void add(Level level, std::string line);
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// The buffer the calling thread writes to.
Buffer& bound();

// Binds the calling thread to a buffer while it lives, then back to the one before.
class Bind {
 public:
  explicit Bind(Buffer& buffer);
  ~Bind();
  Bind(const Bind&) = delete;
  Bind& operator=(const Bind&) = delete;

 private:
  Buffer* previous_;
};

}  // namespace citybus::log
