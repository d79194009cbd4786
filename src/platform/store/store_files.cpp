/*
 * Picks an unused, time-stamped name beside a path, and flushes a folder's entries to disk with
 * fsync; the two functions share no state.
 */
#include "platform/store_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace citybus::store_files {

std::string asidePath(const std::string& path, const char* what) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + "." + what + "-" + stamp;
  std::string aside = base;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as taken too.
  for (int n = 2; std::filesystem::symlink_status(aside, ec).type() !=
                  std::filesystem::file_type::not_found;
       ++n)
    aside = base + "-" + std::to_string(n);
  return aside;
}

bool syncFolder(const std::string& dir, std::string& why) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // The text is built before close, which could overwrite errno.
    why = "cannot sync the folder \"" + dir + "\" (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace citybus::store_files
