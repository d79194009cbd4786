#pragma once
// Making a store file where there is none. SQLite would make it in place, syncing four times to
// turn the new file's rollback journal into the write-ahead log; instead the file is built aside
// without a sync, already in write-ahead-log mode with its tables, synced once and then moved
// into place, so that the store's name always holds a whole file or nothing.

#include <string>

namespace citybus::store_new_file {

enum class Made {
  Yes,
  // Another process put its file in place first; open that one.
  Elsewhere,
  // With `why`; nothing was put in place.
  Failed,
};

// Makes the store file `path`, which must not exist yet.
Made make(const std::string& path, std::string& why);

}  // namespace citybus::store_new_file
