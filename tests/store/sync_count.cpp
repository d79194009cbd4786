/*
 * Sends fsync and fdatasync straight to the kernel, counting them in totals shared by the whole
 * program: a second SyncCount zeroes the first one's count, and the end of either stops the
 * counting.
 */
#include "store/sync_count.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> counting{false};
std::atomic<int> syncs{0};

int counted(long call, int fd) {
  if (counting) ++syncs;
  return static_cast<int>(syscall(call, fd));
}

}  // namespace

extern "C" int fsync(int fd) { return counted(SYS_fsync, fd); }
extern "C" int fdatasync(int fd) { return counted(SYS_fdatasync, fd); }

SyncCount::SyncCount() {
  syncs = 0;
  counting = true;
}

SyncCount::~SyncCount() { counting = false; }

int SyncCount::count() const { return syncs; }
