#pragma once
// Diagnostic lines: written to stderr and kept in a buffer that tests can read.
// Safe to call from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace citybus::log {

enum class Level { Info, Warning, Error };

void write(Level level, std::string_view line);
inline void info(std::string_view line) { write(Level::Info, line); }
inline void warning(std::string_view line) { write(Level::Warning, line); }
inline void error(std::string_view line) { write(Level::Error, line); }

// The lines written since the last clear(), oldest first (the buffer keeps the newest 10,000).
std::vector<std::string> lines();
bool contains(std::string_view fragment);
void clear();
// Whether lines are also echoed to stderr (on by default).
void setEcho(bool on);

}  // namespace citybus::log
