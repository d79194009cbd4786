// The save store: a read against a plain hash-map lookup; the end-of-frame commit of 10 writes
// and the frame-side cost of save(), each against a plain disk write timed in the same frames.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "baseline.h"
#include "platform/store.h"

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
  bench::runAgainst(
      state, [&] { benchmark::DoNotOptimize(store.getInt(key)); },
      [&] { benchmark::DoNotOptimize(map.find(key)->second); }, 1000000);
}
BENCHMARK(BM_StoreRead);

template <class F>
double nanosOnce(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// Times `subject` and `baseline` once per frame, with a pause between frames as a game has, and
// reports both in microseconds and their ratio, with the share of frames whose commit went to
// the next frame.
template <class Subject, class Baseline>
void perFrame(benchmark::State& state, const citybus::KeyValueStore& store, Subject&& subject,
              Baseline&& baseline) {
  double subjectNs = 0;
  double baselineNs = 0;
  int deferred = 0;
  int frames = 0;
  for (auto _ : state) {
    subjectNs += nanosOnce(subject);
    deferred += store.hasUnsavedChanges();
    baselineNs += nanosOnce(baseline);
    ++frames;
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
  }
  state.counters["us"] = subjectNs / frames / 1000;
  state.counters["baseline_us"] = baselineNs / frames / 1000;
  state.counters["ratio"] = subjectNs / baselineNs;
  state.counters["deferred"] = static_cast<double>(deferred) / frames;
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

void BM_EndOfFrameCommitOf10Writes(benchmark::State& state) {
  BenchDir dir;
  citybus::KeyValueStore store(dir.path());
  FrameWrites writes;
  PageWrite page(dir.path("page"));
  perFrame(
      state, store,
      [&] {
        writes.write(store);
        store.endOfFrame();
      },
      [&] { page.write(); });
}
BENCHMARK(BM_EndOfFrameCommitOf10Writes)->Iterations(1000)->UseRealTime();

// The baseline is the same page written and synced: what save() would cost if the frame
// waited for the disk.
void BM_SaveFrameSide(benchmark::State& state) {
  BenchDir dir;
  citybus::KeyValueStore store(dir.path());
  FrameWrites writes;
  PageWrite page(dir.path("page"));
  perFrame(
      state, store,
      [&] {
        writes.write(store);
        store.save();
      },
      [&] { page.writeAndSync(); });
}
BENCHMARK(BM_SaveFrameSide)->Iterations(1000)->UseRealTime();

}  // namespace
