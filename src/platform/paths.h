#pragma once

#include <string>

namespace citybus {

// Where the player's data lives: $XDG_DATA_HOME/citybus, else ~/.local/share/citybus.
std::string defaultDataDir();

}  // namespace citybus
