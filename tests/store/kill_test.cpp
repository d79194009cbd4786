// A process killed at any instant must leave a store that opens, passes the integrity check
// and holds every frame it had committed.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/store.h"
#include "store/support.h"

using namespace citybus;

namespace {

constexpr int kKeys = 10;

std::string blobFor(int frame) { return std::string(3000 + frame % 500, static_cast<char>('a' + frame % 26)); }

// The child: writes a frame's worth of keys every frame, all holding the frame number, and
// reports each frame on `report` once its commit is done. It never returns.
[[noreturn]] void writeFramesUntilKilled(const std::string& dir, int report) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  EngineOptions options;
  options.dataDir = dir;
  Engine engine(options);
  KeyValueStore& store = engine.service<KeyValueStore>();
  for (int frame = store.getInt("frame") + 1; frame < 1000000; ++frame) {
    store.setInt("frame", frame);
    for (int k = 0; k < kKeys; ++k) store.setInt("k" + std::to_string(k), frame);
    store.setString("blob", blobFor(frame));
    if (frame % 7 == 0) store.save();
    engine.runFrame();
    if (store.hasUnsavedChanges()) continue;  // the commit went to the next frame
    if (write(report, &frame, sizeof frame) != sizeof frame) _exit(1);
  }
  _exit(0);
}

// Reads reported frames until `count` have come; the last one, or -1 if the child fell silent.
int readReports(int fd, int count) {
  int last = -1;
  for (int seen = 0; seen < count; ++seen) {
    size_t got = 0;
    int frame = 0;
    while (got < sizeof frame) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return -1;
      ssize_t n = read(fd, reinterpret_cast<char*>(&frame) + got, sizeof frame - got);
      if (n <= 0) return -1;
      got += static_cast<size_t>(n);
    }
    last = frame;
  }
  return last;
}

TEST(StoreKill, AKilledWriterLeavesAnIntactStoreWithEveryFrameItCommitted) {
  TempDir dir;
  Random random(11);
  int committed = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      writeFramesUntilKilled(dir.path(), pipeFds[1]);
    }
    close(pipeFds[1]);
    int last = readReports(pipeFds[0], random.range(20, 200));
    // Somewhere in the next frame: before, inside or after its commit.
    usleep(static_cast<useconds_t>(random.range(0, 1000)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_GT(last, committed) << "the child reported no new frame";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";

    EXPECT_EQ(sqlOne(dir.path("store.db"), "PRAGMA integrity_check"), "ok");
    KeyValueStore store(dir.path());
    int frame = store.getInt("frame");
    EXPECT_GE(frame, last) << "a committed frame was lost";
    // A frame's writes are one transaction: all of them or none.
    for (int k = 0; k < kKeys; ++k) EXPECT_EQ(store.getInt("k" + std::to_string(k)), frame);
    EXPECT_EQ(store.getString("blob"), blobFor(frame));
    committed = frame;
  }
}

}  // namespace
