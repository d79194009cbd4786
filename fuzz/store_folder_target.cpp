#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store.h"
#include "targets.h"

namespace citybus::fuzz {

namespace {

namespace fs = std::filesystem;

// The names a creation cut short, another process or an older run may leave beside a store
// that does not exist yet; the first byte of each entry chooses one.
std::string leftoverName(std::uint8_t choice) {
  const std::string mine = "store.db.new-" + std::to_string(::getpid()) + "-0";
  const std::string names[] = {"store.db-wal",       "store.db-shm",        mine,
                               mine + "-wal",        mine + "-shm",         "store.db.new-1-0",
                               "store.db.new-1-0-wal", "store.db.new-x"};
  return names[choice % std::size(names)];
}

// One scratch folder for the whole run, emptied before each input.
const fs::path& scratch() {
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "citybus-store-folder-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    return fs::path(name);
  }();
  return folder;
}

}  // namespace

int storeFolder(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = scratch();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);

  // Entries: a name byte, a length byte (in units of 16 bytes, so a log's header and a frame
  // fit), then that many bytes of the file.
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::string name = leftoverName(data[at]);
    std::size_t length = std::min<std::size_t>(data[at + 1] * 16u, size - at - 2);
    std::ofstream(folder / name, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(data + at + 2), static_cast<std::streamsize>(length));
    at += 2 + length;
  }

  {
    KeyValueStore store(folder.string());
    if (!store.isPersistent()) {
      if (store.fault().empty()) std::abort();  // a store in memory says why
      return 0;
    }
    // A new store holds nothing of what lay beside it, and keeps what it saves.
    if (!store.entries().empty()) std::abort();
    store.setInt("Gold", 7);
    store.save();
    if (!store.fault().empty()) return 0;
  }
  KeyValueStore reopened(folder.string());
  if (reopened.getInt("Gold") != 7) std::abort();
  return 0;
}

}  // namespace citybus::fuzz
