#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/store_frame_log.h"
#include "targets.h"

namespace citybus::fuzz {

int frameLog(const std::uint8_t* data, std::size_t size) {
  // Read through a file descriptor, as the store reads the log, in pieces.
  static const int fd = memfd_create("frame-log", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
    std::abort();
  using store_frame_log::RecordReader;
  RecordReader reader(fd, size);
  store_frame_log::Record record;
  std::string why;
  uint64_t read = 0;
  RecordReader::Next next;
  while ((next = reader.next(record, why)) == RecordReader::Next::Record) {
    read += record.payload.size() + 20;
    store_frame_log::forEachOp(record.payload, [](const store_frame_log::Op& op) {
      if (op.kind != store_frame_log::Op::Kind::Clear && op.key.data() == nullptr && !op.key.empty())
        std::abort();
    });
  }
  // Every byte is either in a record or counted as skipped.
  if (next == RecordReader::Next::Failed || read + reader.skippedBytes() != size) std::abort();
  return 0;
}

}  // namespace citybus::fuzz
