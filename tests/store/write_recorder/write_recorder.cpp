// Loaded into a process with LD_PRELOAD, this records what the process does to the files of one
// folder: each open (with whether it made the file), write, truncate, sync, rename and delete,
// and how far its standard output had got, so that a test can rebuild the folder as a power cut
// at any moment would have left it. Standard output is line-buffered, as on a terminal, so that
// a line is out as soon as it is printed.
//
// CITYBUS_RECORD_DIR: the folder (an absolute path); CITYBUS_RECORD_LOG: the file the events go
// to. With CITYBUS_RECORD_FAIL_SYNC=1 every sync in the folder fails with EIO instead.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "write_recorder_events.h"

namespace {

using namespace write_recorder;

// Descriptors from this number up have no slot in the table, so they work as usual but go
// unrecorded.
constexpr int kMaxFds = 4096;

struct Recorder {
  std::mutex mutex;
  std::string dir;
  int log = -1;
  bool failSync = false;
  // For each descriptor: the file's inode, 0 when not in the folder, -1 for the folder itself.
  int64_t inode[kMaxFds] = {};
  // Standard output's size as last logged; emit compares against it to notice growth.
  int64_t stdoutSize = 0;
};

// Stays null unless start finds both variables, and then the wrappers just pass their calls on. It
// is not freed at exit, since calls can still come in after finish.
Recorder* recorder = nullptr;

// Goes on after a short write until all n bytes are out. A log cut off inside an event could not
// be read past that point, so any other failure ends the process.
void put(const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    long done = syscall(SYS_write, recorder->log, p, n);
    if (done <= 0) {
      if (done < 0 && errno == EINTR) continue;
      std::abort();
    }
    p += done;
    n -= static_cast<size_t>(done);
  }
}

// Writes one event; called with the mutex held. A growth of standard output goes first.
void emit(Event e, const void* data = nullptr, const std::string& name = {},
          const std::string& other = {}) {
  struct stat out {};
  // Only a regular file has a size to compare, so with a terminal or a pipe no Stdout event is
  // written. Output printed between two events is noted just ahead of the second.
  if (fstat(1, &out) == 0 && S_ISREG(out.st_mode) && out.st_size != recorder->stdoutSize) {
    recorder->stdoutSize = out.st_size;
    Event grew{};
    grew.kind = Kind::Stdout;
    grew.size = static_cast<uint64_t>(out.st_size);
    put(&grew, sizeof grew);
  }
  // The lengths travel in the fixed-size part, which tells a reader how many bytes of names follow
  // it.
  e.nameLength = static_cast<uint32_t>(name.size());
  e.otherLength = static_cast<uint32_t>(other.size());
  put(&e, sizeof e);
  put(name.data(), name.size());
  put(other.data(), other.size());
  // Only a Write is followed by e.size bytes of data; in a Truncate the same field holds the new
  // length.
  if (e.kind == Kind::Write) put(data, e.size);
}

__attribute__((constructor)) void start() {
  const char* dir = std::getenv("CITYBUS_RECORD_DIR");
  const char* log = std::getenv("CITYBUS_RECORD_LOG");
  if (!dir || !log) return;
  recorder = new Recorder;
  recorder->dir = dir;
  // Being set is what counts; the value is not looked at.
  recorder->failSync = std::getenv("CITYBUS_RECORD_FAIL_SYNC") != nullptr;
  // Opened by system call, so the log gets no entry in the inode table and is not recorded itself,
  // even when it lies in the folder.
  recorder->log = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (recorder->log < 0) std::abort();
  setvbuf(stdout, nullptr, _IOLBF, 0);
}

// Runs on an orderly exit, so a log without End comes from a process that was killed or left
// through _exit.
__attribute__((destructor)) void finish() {
  if (!recorder) return;
  std::lock_guard lock(recorder->mutex);
  emit(Event{Kind::End});
}

// The name of `path` inside the folder ("" for the folder itself), or false when it is outside.
bool inFolder(int dirfd, const char* path, std::string& name) {
  // A relative path is followed only from the working directory; one relative to another
  // directory's descriptor counts as outside.
  if (!recorder || !path || (path[0] != '/' && dirfd != AT_FDCWD)) return false;
  std::string full = path;
  if (path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    full = std::string(cwd) + "/" + path;
  }
  const std::string& dir = recorder->dir;
  if (full == dir || full == dir + "/") {
    name.clear();
    return true;
  }
  // Compares text, slash included: for the folder "/t/db", "/t/db/a" gives "a" and "/t/db2/a" is
  // refused. "/t/db/s/a" gives "s/a", which the last line turns down, as subfolders are not
  // recorded.
  if (full.compare(0, dir.size() + 1, dir + "/") != 0) return false;
  name = full.substr(dir.size() + 1);
  return name.find('/') == std::string::npos;
}

int64_t tracked(int fd) {
  return recorder && fd >= 0 && fd < kMaxFds ? recorder->inode[fd] : 0;
}

int openIn(int dirfd, const char* path, int flags, mode_t mode) {
  std::string name;
  if (!inFolder(dirfd, path, name))
    return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
  std::lock_guard lock(recorder->mutex);
  struct stat before {};
  // Has to come before the open: afterwards the file exists either way, and O_CREAT does not tell
  // whether it was made.
  const bool existed = stat(path, &before) == 0;
  int fd = static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
  if (fd < 0 || fd >= kMaxFds) return fd;
  struct stat after {};
  fstat(fd, &after);
  if (name.empty() || S_ISDIR(after.st_mode)) {
    // -1 lets a later sync of this descriptor be logged as SyncFolder; a directory inside the
    // folder gets 0 and is ignored.
    recorder->inode[fd] = name.empty() ? -1 : 0;
    return fd;
  }
  if (!S_ISREG(after.st_mode)) return fd;
  // The inode, unlike the name, still fits the file after a rename, and is the same for two
  // descriptors open on it.
  recorder->inode[fd] = static_cast<int64_t>(after.st_ino);
  Event e{Kind::Open};
  e.inode = static_cast<uint64_t>(after.st_ino);
  e.created = !existed;
  e.truncated = existed && (flags & O_TRUNC);
  emit(e, nullptr, name);
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  // The caller passes a mode only with these flags, and reading an argument that was not passed is
  // undefined. O_TMPFILE includes the O_DIRECTORY bit, so all its bits must match.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// A negative offset means a plain write at the descriptor's current position.
ssize_t writeAt(int fd, const void* data, size_t n, int64_t offset) {
  int64_t inode = tracked(fd);
  if (inode <= 0)
    return offset < 0 ? syscall(SYS_write, fd, data, n) : syscall(SYS_pwrite64, fd, data, n, offset);
  std::lock_guard lock(recorder->mutex);
  const bool atCurrent = offset < 0;
  // The event needs the offset, so the position is read first and the data goes out with pwrite,
  // which does not move it; the lseek below does. From 100, writing 50 bytes logs offset 100, size
  // 50 and leaves the position at 150.
  if (atCurrent) offset = lseek(fd, 0, SEEK_CUR);
  ssize_t done = syscall(SYS_pwrite64, fd, data, n, offset);
  if (done > 0) {
    Event e{Kind::Write};
    e.inode = static_cast<uint64_t>(inode);
    e.offset = static_cast<uint64_t>(offset);
    e.size = static_cast<uint64_t>(done);
    emit(e, data);
    if (atCurrent) lseek(fd, offset + done, SEEK_SET);
  }
  return done;
}

int syncFile(int fd, long call) {
  int64_t inode = tracked(fd);
  if (inode == 0) return static_cast<int>(syscall(call, fd));
  std::lock_guard lock(recorder->mutex);
  // Neither the kernel nor the log gets to see a sync that is made to fail.
  if (recorder->failSync) {
    errno = EIO;
    return -1;
  }
  int rc = static_cast<int>(syscall(call, fd));
  // Only a sync that succeeded is logged, as only that one secures the earlier writes.
  if (rc == 0) {
    Event e{inode < 0 ? Kind::SyncFolder : Kind::Sync};
    e.inode = inode < 0 ? 0 : static_cast<uint64_t>(inode);
    emit(e);
  }
  return rc;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(AT_FDCWD, path, flags, mode);
}

// Code built for 64-bit file offsets calls the names ending in 64, so its files would be missed
// without them.
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(dirfd, path, flags, mode);
}

int close(int fd) {
  if (recorder && fd >= 0 && fd < kMaxFds) {
    std::lock_guard lock(recorder->mutex);
    // Cleared before the descriptor is closed: once it is, another thread's open may get the same
    // number, and its new entry would be wiped.
    recorder->inode[fd] = 0;
  }
  return static_cast<int>(syscall(SYS_close, fd));
}

ssize_t write(int fd, const void* data, size_t n) { return writeAt(fd, data, n, -1); }
ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
  return writeAt(fd, data, n, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t n, off64_t offset) {
  return writeAt(fd, data, n, offset);
}

int ftruncate(int fd, off_t length) {
  int64_t inode = tracked(fd);
  if (inode <= 0) return static_cast<int>(syscall(SYS_ftruncate, fd, length));
  std::lock_guard lock(recorder->mutex);
  int rc = static_cast<int>(syscall(SYS_ftruncate, fd, length));
  if (rc == 0) {
    Event e{Kind::Truncate};
    e.inode = static_cast<uint64_t>(inode);
    e.size = static_cast<uint64_t>(length);
    emit(e);
  }
  return rc;
}
int ftruncate64(int fd, off64_t length) { return ftruncate(fd, length); }

int fsync(int fd) { return syncFile(fd, SYS_fsync); }
int fdatasync(int fd) { return syncFile(fd, SYS_fdatasync); }

// rename and renameat end up here too. An event is written only when both names are in the folder.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  std::string fromName, toName;
  if (!inFolder(fromDir, from, fromName) || !inFolder(toDir, to, toName))
    return static_cast<int>(syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
  std::lock_guard lock(recorder->mutex);
  int rc = static_cast<int>(syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
  if (rc == 0) emit(Event{Kind::Rename}, nullptr, fromName, toName);
  return rc;
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return renameat2(fromDir, from, toDir, to, 0);
}
int rename(const char* from, const char* to) { return renameat(AT_FDCWD, from, AT_FDCWD, to); }

int unlinkat(int dirfd, const char* path, int flags) {
  std::string name;
  // AT_REMOVEDIR removes a directory, which is not recorded.
  if (!inFolder(dirfd, path, name) || (flags & AT_REMOVEDIR))
    return static_cast<int>(syscall(SYS_unlinkat, dirfd, path, flags));
  std::lock_guard lock(recorder->mutex);
  int rc = static_cast<int>(syscall(SYS_unlinkat, dirfd, path, flags));
  if (rc == 0) emit(Event{Kind::Unlink}, nullptr, name);
  return rc;
}
int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }

}  // extern "C"
