/*
 * Works out where the player's data and the content lie, and checks such folders before they are
 * used. The checks return the reason as text, or nothing when the folder will do, and create
 * nothing themselves. They ask the file system through error codes instead of exceptions, so an
 * unreachable path becomes an answer too. The answers hold for the moment of the call; no state is
 * kept between calls.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace citybus {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(const fs::path& path) { return "\"" + path.string() + "\""; }

// Whether the calling process may make and remove entries in the folder `dir`; the system's
// reason when not.
std::optional<std::string> unwritable(const fs::path& dir) {
  // Making or removing an entry takes search permission on the folder as well as write permission,
  // so both are asked for at once.
  if (::access(dir.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

// The folder of the running binary, empty when the system does not say.
fs::path binaryFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

}  // namespace

std::string defaultDataDir() {
  // A variable that is set but empty counts as unset; otherwise the data would land in "/citybus"
  // at the root.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/citybus";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/citybus";
  // With neither variable set, the folder is relative to the working directory.
  return ".citybus";
}

std::optional<std::string> dataDirProblem(const std::string& dir) {
  std::error_code ec;
  // Made absolute so that the walk upwards below has parents to visit: a bare "saves" has an empty
  // parent path.
  const fs::path path = fs::absolute(dir, ec);
  if (ec) return inQuotes(dir) + " cannot be resolved (" + ec.message() + ")";
  fs::file_status status = fs::status(path, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return inQuotes(dir) + " is a file, not a folder";
    if (auto why = unwritable(path)) return inQuotes(dir) + " cannot be written (" + *why + ")";
    const fs::path store = path / "store.db";
    fs::file_status file = fs::status(store, ec);
    // A store that does not exist yet is no problem, since the folder was just found writable.
    if (!fs::exists(file)) return std::nullopt;
    if (!fs::is_regular_file(file)) return inQuotes(store) + " is not a file";
    if (::access(store.c_str(), R_OK | W_OK) != 0)
      return inQuotes(store) + " cannot be written (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // The folder would be made: the nearest existing folder above it must take it.
  for (fs::path above = path.parent_path(); !above.empty(); above = above.parent_path()) {
    // For /a/b/c/d with only /a existing, this looks at /a/b/c, /a/b and then /a, whose
    // permissions decide.
    fs::file_status up = fs::status(above, ec);
    if (!fs::exists(up)) {
      // The root is its own parent, so without this break the loop would not end.
      if (above == above.root_path()) break;
      continue;
    }
    if (!fs::is_directory(up)) return inQuotes(dir) + " lies under " + inQuotes(above) + ", a file";
    if (auto why = unwritable(above))
      return inQuotes(dir) + " cannot be made in " + inQuotes(above) + " (" + *why + ")";
    return std::nullopt;
  }
  return inQuotes(dir) + " cannot be made: none of the folders above it exists";
}

ContentSearch findContent() {
  ContentSearch search;
  const fs::path here = binaryFolder();
  if (here.empty()) return search;
  for (const char* relative : {CITYBUS_INSTALLED_CONTENT, CITYBUS_CHECKOUT_CONTENT}) {
    const fs::path candidate = (here / relative).lexically_normal();
    // Both candidates are recorded even after the first one matches, while `found` keeps the
    // earlier.
    search.tried.push_back(candidate.string());
    std::error_code ec;
    if (search.found.empty() && fs::is_regular_file(candidate / "build.json", ec))
      search.found = candidate.string();
  }
  return search;
}

std::optional<std::string> contentDirProblem(const std::string& dir) {
  std::error_code ec;
  fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) return "there is no content folder " + inQuotes(dir);
  if (!fs::is_directory(status)) return "the content folder " + inQuotes(dir) + " is a file";
  return std::nullopt;
}

}  // namespace citybus
