// The save store: a read against a plain hash-map lookup; the end-of-frame commit of 10 writes
// and a save of them, each against a plain disk write timed in the same frames; a new store
// with a profile's values against a new file written and synced once. A frame's commit
// is judged by its 99th percentile: a game notices the slow frames, not the mean.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/store.h"
#include "report.h"

namespace {

// A folder on the disk (not a memory file system, where a sync would cost nothing).
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = "/var/tmp/citybus-bench-XXXXXX";
    dir_ = mkdtemp(pattern.data());
  }
  ~BenchDir() { std::filesystem::remove_all(dir_); }
  std::string path() const { return dir_; }
  std::string path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// About the size of a real profile.
std::vector<std::string> profileKeys() {
  std::vector<std::string> keys = {"Gold", "CurrentBus", "CurrentBusMaterialIsTexture",
                                   "CurrentBusMaterialIndex", "QualityLevel", "Mute", "Lang",
                                   "DailyRewardDay", "DatabaseCreated", "Levels_count"};
  for (int i = 0; i < 30; ++i) keys.push_back("Levels_" + std::to_string(i));
  for (int b = 0; b < 5; ++b)
    for (int m = 0; m < 10; ++m) keys.push_back("BusMaterial" + std::to_string(b) + "-0-" + std::to_string(m));
  return keys;
}

void BM_StoreRead(benchmark::State& state) {
  BenchDir dir;
  citybus::KeyValueStore store(dir.path());
  std::unordered_map<std::string, int> map;
  int n = 0;
  for (const auto& key : profileKeys()) {
    store.setInt(key, n);
    map[key] = n++;
  }
  store.endOfFrame();
  const std::string key = "CurrentBusMaterialIndex";
  // A read is a lookup in memory, about as dear as the plain map's.
  bench::runAgainst(
      state, [&] { benchmark::DoNotOptimize(store.getInt(key)); },
      [&] { benchmark::DoNotOptimize(map.find(key)->second); }, 10000, bench::atMost(1.5));
}
BENCHMARK(BM_StoreRead);

struct FrameFigures {
  double ratio = 0;   // of the means, subject over baseline
  double p99Ms = 0;   // the subject's 99th percentile
};

// Times `subject` and then `baseline` once in each frame, with a pause between frames as a
// game has. Reports the subject's mean and 99th percentile and the baseline's mean in
// microseconds, the ratio of the means, and the share of frames whose commit went to the next
// frame.
template <class Subject, class Baseline>
FrameFigures perFrame(benchmark::State& state, const citybus::KeyValueStore& store,
                      Subject&& subject, Baseline&& baseline) {
  bench::Samples subjectNs;
  subjectNs.reserve(static_cast<size_t>(state.max_iterations));
  double baselineNs = 0;
  int deferred = 0;
  int frames = 0;
  for (auto _ : state) {
    subjectNs.add(bench::nanosFor(subject, 1));
    deferred += store.hasUnsavedChanges();
    baselineNs += bench::nanosFor(baseline, 1);
    ++frames;
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
  }
  FrameFigures f;
  f.ratio = subjectNs.mean() * frames / baselineNs;
  f.p99Ms = subjectNs.percentile(0.99) / 1e6;
  state.counters["us"] = subjectNs.mean() / 1000;
  state.counters["p99_us"] = f.p99Ms * 1000;
  state.counters["baseline_us"] = baselineNs / frames / 1000;
  state.counters["ratio"] = f.ratio;
  state.counters["deferred"] = static_cast<double>(deferred) / frames;
  return f;
}

struct FrameWrites {
  std::vector<std::string> keys;
  int frame = 0;
  FrameWrites() {
    auto all = profileKeys();
    keys.assign(all.begin(), all.begin() + 10);
  }
  void write(citybus::KeyValueStore& store) {
    ++frame;
    for (const auto& key : keys) store.setInt(key, frame);
  }
};

// One page written to a file in the same folder, as the least a commit to the disk does.
struct PageWrite {
  int fd;
  char page[4096] = {};
  explicit PageWrite(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {}
  ~PageWrite() { ::close(fd); }
  void write() { benchmark::DoNotOptimize(::pwrite(fd, page, sizeof page, 0)); }
  void writeAndSync() {
    write();
    ::fdatasync(fd);
  }
};

// Each frame ten profile keys are written and then `finish` ends the frame on a fresh store;
// `baseline` works on a page in the same folder.
template <class Finish, class Baseline>
FrameFigures tenWritesThen(benchmark::State& state, Finish&& finish, Baseline&& baseline) {
  BenchDir dir;
  citybus::KeyValueStore store(dir.path());
  FrameWrites writes;
  PageWrite page(dir.path("page"));
  return perFrame(
      state, store,
      [&] {
        writes.write(store);
        finish(store);
      },
      [&] { baseline(page); });
}

void BM_EndOfFrameCommitOf10Writes(benchmark::State& state) {
  FrameFigures f = tenWritesThen(
      state, [](citybus::KeyValueStore& store) { store.endOfFrame(); },
      [](PageWrite& page) { page.write(); });
  state.SetLabel(bench::verdict("p99", f.p99Ms, bench::atMost(0.25), "ms"));
}
BENCHMARK(BM_EndOfFrameCommitOf10Writes)->Iterations(1000)->UseRealTime();

// A save waits until its writes are on the disk; the baseline is the same page written and
// synced, the least that takes.
void BM_SaveOf10Writes(benchmark::State& state) {
  FrameFigures f = tenWritesThen(
      state, [](citybus::KeyValueStore& store) { store.save(); },
      [](PageWrite& page) { page.writeAndSync(); });
  state.SetLabel(bench::verdict("ratio", f.ratio, bench::atMost(2)));
}
BENCHMARK(BM_SaveOf10Writes)->Iterations(1000)->UseRealTime();

// A store made where there was none, a profile's worth of values written and committed as a
// frame commits them, against a new file in a new folder with one page written and synced: the
// least that making a file durable takes. Beside its one sync the store opens SQLite twice (its
// own connection and its writer thread's); made in place, with SQLite's four syncs and the log's
// first, it cost over 6 times the baseline.
void BM_NewStoreWithAProfile(benchmark::State& state) {
  const std::vector<std::string> keys = profileKeys();
  double subjectNs = 0, baselineNs = 0;
  for (auto _ : state) {
    auto storeDir = std::make_unique<BenchDir>();
    auto pageDir = std::make_unique<BenchDir>();
    std::unique_ptr<citybus::KeyValueStore> store;
    subjectNs += bench::nanosFor(
        [&] {
          store = std::make_unique<citybus::KeyValueStore>(storeDir->path());
          int n = 0;
          for (const auto& key : keys) store->setInt(key, n++);
          store->endOfFrame();
        },
        1);
    baselineNs += bench::nanosFor([&] { PageWrite(pageDir->path("page")).writeAndSync(); }, 1);
    // Closing the store (and its copy of the log into the file) is not part of making it.
    state.PauseTiming();
    store.reset();
    storeDir.reset();
    pageDir.reset();
    state.ResumeTiming();
  }
  const double ratio = subjectNs / baselineNs;
  state.counters["us"] = subjectNs / static_cast<double>(state.iterations()) / 1000;
  state.counters["baseline_us"] = baselineNs / static_cast<double>(state.iterations()) / 1000;
  state.counters["ratio"] = ratio;
  state.SetLabel(bench::verdict("ratio", ratio, bench::atMost(4)));
}
BENCHMARK(BM_NewStoreWithAProfile)->Iterations(200)->UseRealTime();

}  // namespace
