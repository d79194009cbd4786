/*
 * Turns load requests into a queue of SceneLoad handles, drained in the order they were made.
 * pollLoads collects finished background parses, and activateDue builds and switches scenes from
 * the front of the queue, so a background load can activate only after pollLoads has stored its
 * parse. A foreground load is not parsed until activateDue reaches it. The current scene is given
 * up only once the new one has been built, and a fault is both kept on the handle and recorded by
 * the content loader.
 */
#include "platform/scene_manager.h"

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

namespace citybus {

namespace {
// A background load's progress has three values: 0 until its parse is collected, 0.9 until it is
// activated, then 1.
constexpr float kParsedProgress = 0.9f;
}

SceneManager::SceneManager(World& world, ContentLoader& content, bool deterministic)
    : world_(world), content_(content), deterministic_(deterministic) {}

// Callers may still hold a handle, and with it the future, so dropping the queue alone would not
// wait for the worker.
SceneManager::~SceneManager() {
  for (auto& l : loads_)
    if (l->parsing_.valid()) l->parsing_.wait();
}

std::shared_ptr<SceneLoad> SceneManager::request(std::string name, bool background) {
  auto load = std::make_shared<SceneLoad>();
  load->name_ = name;
  load->background_ = background;
  if (background) {
    // The loader outlives the manager, which waits for its parses as it ends.
    load->parsing_ = std::async(std::launch::async,
                                [&content = content_, name] { return content.parseScene(name); });
  }
  loads_.push_back(load);
  return load;
}

void SceneManager::load(std::string_view name) { request(std::string(name), false); }

// Nothing is queued for a position without a name. An unreadable build list also gives an empty
// name, so that case records two failures.
void SceneManager::load(int buildIndex) {
  std::string name = nameAt(buildIndex);
  if (name.empty()) {
    content_.recordFailure({"no scene at build position " + std::to_string(buildIndex), {}});
    return;
  }
  load(name);
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(std::string_view name) {
  return request(std::string(name), true);
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(int buildIndex) {
  std::string name = nameAt(buildIndex);
  if (name.empty()) {
    // This handle never enters the queue: it reports failure at once, and isDone stays false.
    auto failed = std::make_shared<SceneLoad>();
    failed->fail({"no scene at build position " + std::to_string(buildIndex), {}}, content_);
    return failed;
  }
  return loadAsync(name);
}

// Bypasses the queue: loads already waiting there stay, and can still replace this scene later.
bool SceneManager::loadNow(std::string_view name) {
  try {
    auto file = content_.parseScene(name);
    std::optional<LoadFailure> failure = activate(std::string(name), *file);
    if (failure) content_.recordFailure(std::move(*failure));
    return !failure;
  } catch (const ContentError& e) {
    content_.recordFailure({"scene \"" + std::string(name) + "\" failed to load", e.faults()});
    return false;
  }
}

// The first match wins if a name is listed twice; -1 stands for both an unlisted name and an
// unreadable list.
int SceneManager::indexOf(std::string_view name) {
  try {
    const auto& list = content_.buildList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == name) return static_cast<int>(i);
  } catch (const ContentError& e) {
    content_.recordFailure({"the build list cannot be read", e.faults()});
  }
  return -1;
}

std::string SceneManager::nameAt(int buildIndex) {
  try {
    const auto& list = content_.buildList();
    if (buildIndex >= 0 && buildIndex < static_cast<int>(list.size())) return list[buildIndex];
  } catch (const ContentError& e) {
    content_.recordFailure({"the build list cannot be read", e.faults()});
  }
  return {};
}

int SceneManager::sceneCount() {
  try {
    return static_cast<int>(content_.buildList().size());
  } catch (const ContentError&) {
    return 0;
  }
}

void SceneManager::pollLoads() {
  for (auto& l : loads_) {
    if (!l->parsing_.valid()) continue;
    // A zero wait only asks whether the worker has finished. A deterministic manager skips the
    // question and blocks in get() below, which also empties the future, so that each parse is
    // collected once.
    if (!deterministic_ &&
        l->parsing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      continue;
    // Whatever ended the worker (a content fault, or memory running out on a huge file) is
    // this load's fault; it must not escape into the frame.
    try {
      l->parsed_ = l->parsing_.get();
      l->progress_ = kParsedProgress;
    } catch (const ContentError& e) {
      l->fail({"scene \"" + l->name_ + "\" failed to load", e.faults()}, content_);
    } catch (const std::exception& e) {
      l->fail({"scene \"" + l->name_ + "\" failed to load",
               {{content_.scenePath(l->name_), "", e.what()}}},
              content_);
    }
  }
}

void SceneManager::activateDue() {
  while (!loads_.empty()) {
    // The copied pointer keeps the load alive after it is erased from the queue.
    auto l = loads_.front();
    if (l->failed_) {
      loads_.erase(loads_.begin());
      continue;
    }
    if (!l->background_) {
      try {
        l->parsed_ = content_.parseScene(l->name_);
      } catch (const ContentError& e) {
        l->fail({"scene \"" + l->name_ + "\" failed to load", e.faults()}, content_);
        // The failed load is still at the front; the next turn of the loop removes it.
        continue;
      }
    } else if (!l->parsed_ || !l->allowActivation_) {
      return;  // later loads wait their turn
    }
    loads_.erase(loads_.begin());
    if (auto failure = activate(l->name_, *l->parsed_)) {
      l->fail(std::move(*failure), content_);
    } else {
      l->done_ = true;
      l->progress_ = 1;
    }
    l->parsed_.reset();
  }
}

// Building comes first because it is the step whose content faults are caught, and at that point
// the world is untouched. The old objects are then flushed before the new roots are adopted, so
// the two scenes do not share the world, and the active name and index already describe the new
// scene when adoption starts.
std::optional<LoadFailure> SceneManager::activate(const std::string& name,
                                                  const ParsedFile& file) {
  std::vector<std::unique_ptr<SceneObject>> roots;
  try {
    roots = content_.buildScene(file);
  } catch (const ContentError& e) {
    return LoadFailure{"scene \"" + name + "\" failed to load", e.faults()};
  }
  world_.destroyAllButKept();
  world_.flushDestroyed();
  activeName_ = name;
  activeIndex_ = indexOf(name);
  ++activations_;
  world_.adopt(std::move(roots));
  return std::nullopt;
}

void SceneLoad::fail(LoadFailure failure, ContentLoader& content) {
  failed_ = true;
  failure_ = failure;
  content.recordFailure(std::move(failure));
}

}  // namespace citybus
