/*
 * Looks identifiers up by linear search in their table; the position returned also indexes the
 * matching prices or scenes, so a caller must rule out -1, the answer for an unknown name, first.
 */
#include "catalogue/game_configs.h"

#include <algorithm>

namespace citybus {

namespace {

template <size_t N>
int positionIn(const std::array<std::string_view, N>& table, std::string_view name) {
  auto it = std::find(table.begin(), table.end(), name);
  return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

}  // namespace

int GameConfigs::GetBusID(std::string_view name) { return positionIn(Busses, name); }
int GameConfigs::GetLevelID(std::string_view name) { return positionIn(Levels, name); }
int GameConfigs::GetFreeMapID(std::string_view name) { return positionIn(FreeMaps, name); }

}  // namespace citybus
