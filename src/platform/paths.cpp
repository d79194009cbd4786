/*
 * Picks the data directory from the environment; an empty variable counts as unset, and the last
 * resort is relative.
 */
#include "platform/paths.h"

#include <cstdlib>

namespace citybus {

std::string defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/citybus";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/citybus";
  return ".citybus";
}

}  // namespace citybus
