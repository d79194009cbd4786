#pragma once
// The events the write recorder logs: each a fixed header, then the name (and for a rename the
// new name), then for a write its bytes.

#include <cstdint>

namespace write_recorder {

enum class Kind : uint32_t { Open, Write, Truncate, Sync, SyncFolder, Rename, Unlink, Stdout, End };

struct Event {
  Kind kind = Kind::End;
  uint32_t created = 0;    // Open: the open made the file
  uint32_t truncated = 0;  // Open: the open emptied it
  uint32_t nameLength = 0;
  uint32_t otherLength = 0;
  uint32_t reserved = 0;
  uint64_t inode = 0;   // Open, Write, Truncate, Sync
  uint64_t offset = 0;  // Write
  uint64_t size = 0;    // Write: bytes; Truncate: new length; Stdout: bytes printed so far
};

}  // namespace write_recorder
