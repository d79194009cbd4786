#include "playing/validation.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "catalogue/game_configs.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

namespace citybus {

namespace {

// One run on an engine of its own, made, played and ended on the calling thread.
PlayResult playOne(const PlayRequest& request, const ValidationOptions& options,
                   const std::shared_ptr<SharedContent>& content,
                   const std::function<void(const PlayProgress&)>& progress) {
  EngineOptions eo;
  eo.contentDir = options.contentDir;
  eo.sharedContent = content;
  eo.seed = options.seed;
  eo.deviceOS = options.deviceOS;
  eo.deviceMemoryMB = options.deviceMemoryMB;
  eo.drawn = false;
  Engine engine(eo);
  if (options.prepare) options.prepare(engine);
  Playthrough play(engine);
  if (auto refusal = play.prepare(request))
    return refused(request, PlayResult::Fault::Locked, *refusal);
  return play.run(request, progress);
}

}  // namespace

std::vector<PlayRequest> everyChoice(int freeMapStops) {
  std::vector<PlayRequest> out;
  for (int m = 1; m <= static_cast<int>(GameConfigs::Levels.size()); ++m)
    out.push_back({PlayRequest::Kind::Mission, m, 0, 0, true});
  for (int f = 1; f <= static_cast<int>(GameConfigs::FreeMaps.size()); ++f)
    out.push_back({PlayRequest::Kind::FreeMap, f, freeMapStops, 0, true});
  return out;
}

std::vector<PlayResult> playAll(const std::vector<PlayRequest>& requests,
                                const ValidationOptions& options,
                                const ValidationProgress& progress) {
  std::vector<PlayResult> results(requests.size());
  // Every run builds the same few files: each is parsed once, for all.
  const auto content = std::make_shared<SharedContent>();
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex reporting;
  // Runs are handed out from the last asked to the first: in the list of every choice the later
  // missions are the longer ones and the free maps the longest, and starting long runs first
  // keeps one long run from finishing alone at the end.
  auto work = [&] {
    for (size_t taken = next++; taken < requests.size(); taken = next++) {
      const size_t i = requests.size() - 1 - taken;
      const PlayRequest& request = requests[i];
      auto report = [&](const PlayProgress& p) {
        if (!progress) return;
        std::lock_guard lock(reporting);
        progress(done, request, p);
      };
      try {
        results[i] = playOne(request, options, content, report);
      } catch (const std::exception& e) {
        // A fault of one run (a faulty type list, say) fails that run, not the others.
        results[i] = refused(request, PlayResult::Fault::Content, e.what());
      }
      ++done;
    }
  };
  size_t jobs = std::clamp<size_t>(options.jobs < 1 ? 1 : options.jobs, 1, requests.size());
  if (jobs <= 1) {
    work();
    return results;
  }
  std::vector<std::thread> workers;
  for (size_t j = 0; j < jobs; ++j) workers.emplace_back(work);
  for (auto& w : workers) w.join();
  return results;
}

}  // namespace citybus
