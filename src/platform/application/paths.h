#pragma once
// Where the game's files are: the player's data folder and the content folder.

#include <optional>
#include <string>
#include <vector>

namespace citybus {

// Where the player's data lives: $XDG_DATA_HOME/citybus, else ~/.local/share/citybus.
std::string defaultDataDir();

// Why `dir` cannot hold the save store, before anything is made there: it is a file, it lies
// under a file, or it (or the folder it would be made in) cannot be written. None when it can.
std::optional<std::string> dataDirProblem(const std::string& dir);

// The content that goes with the running binary: installed beside it (../share/citybus/content
// from its folder, as `cmake --install` lays it out), else the checkout it was built in. A
// folder counts when it holds a build list.
struct ContentSearch {
  std::string found;               // empty when no candidate holds content
  std::vector<std::string> tried;  // every candidate, in the order looked at
};
ContentSearch findContent();

// Why `dir` is no content folder at all (missing, or not a folder). A folder that is there but
// holds broken files is left to the loader, which names each fault.
std::optional<std::string> contentDirProblem(const std::string& dir);

}  // namespace citybus
