#pragma once
// The save store's files on the disk: where a file that cannot be used is moved aside, and
// making a folder's entries durable.

#include <string>

namespace citybus::store_files {

// A free path beside `path` for moving it aside: `path`.`what`-YYYYMMDD-HHMMSS, with -2, -3, ...
// added when that is taken.
std::string asidePath(const std::string& path, const char* what);

// Syncs the folder `dir`, so that the files made, renamed or deleted in it stay so after a
// power cut; false, with `why`, when that fails.
bool syncFolder(const std::string& dir, std::string& why);

}  // namespace citybus::store_files
