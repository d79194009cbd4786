#include "platform/scene_manager.h"

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

namespace citybus {

namespace {
constexpr float kParsedProgress = 0.9f;
}

SceneManager::SceneManager(World& world, ContentLoader& content, bool deterministic)
    : world_(world), content_(content), deterministic_(deterministic) {}

SceneManager::~SceneManager() {
  for (auto& l : loads_)
    if (l->parsing_.valid()) l->parsing_.wait();
}

std::shared_ptr<SceneLoad> SceneManager::request(std::string name, bool background) {
  auto load = std::make_shared<SceneLoad>();
  load->name_ = name;
  load->background_ = background;
  if (background) {
    std::string path = content_.scenePath(name);
    load->parsing_ = std::async(std::launch::async, [path] { return ContentLoader::parse(path); });
  }
  loads_.push_back(load);
  return load;
}

void SceneManager::load(std::string_view name) { request(std::string(name), false); }

void SceneManager::load(int buildIndex) {
  std::string name = nameAt(buildIndex);
  if (name.empty()) {
    log::error("no scene at build position " + std::to_string(buildIndex));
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
    log::error("no scene at build position " + std::to_string(buildIndex));
    auto failed = std::make_shared<SceneLoad>();
    failed->failed_ = true;
    return failed;
  }
  return loadAsync(name);
}

bool SceneManager::loadNow(std::string_view name) {
  try {
    auto file = ContentLoader::parse(content_.scenePath(name));
    return activate(std::string(name), *file);
  } catch (const ContentError& e) {
    log::error("scene \"" + std::string(name) + "\" failed to load:\n" + e.what());
    return false;
  }
}

int SceneManager::indexOf(std::string_view name) {
  try {
    const auto& list = content_.buildList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == name) return static_cast<int>(i);
  } catch (const ContentError& e) {
    log::error(std::string("the build list cannot be read:\n") + e.what());
  }
  return -1;
}

std::string SceneManager::nameAt(int buildIndex) {
  try {
    const auto& list = content_.buildList();
    if (buildIndex >= 0 && buildIndex < static_cast<int>(list.size())) return list[buildIndex];
  } catch (const ContentError& e) {
    log::error(std::string("the build list cannot be read:\n") + e.what());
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
    if (!deterministic_ &&
        l->parsing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      continue;
    // Whatever ended the worker (a content fault, or memory running out on a huge file) is
    // this load's fault; it must not escape into the frame.
    try {
      l->parsed_ = l->parsing_.get();
      l->progress_ = kParsedProgress;
    } catch (const std::exception& e) {
      l->failed_ = true;
      log::error("scene \"" + l->name_ + "\" failed to load:\n" + e.what());
    }
  }
}

void SceneManager::activateDue() {
  while (!loads_.empty()) {
    auto l = loads_.front();
    if (l->failed_) {
      loads_.erase(loads_.begin());
      continue;
    }
    if (!l->background_) {
      try {
        l->parsed_ = ContentLoader::parse(content_.scenePath(l->name_));
      } catch (const ContentError& e) {
        l->failed_ = true;
        log::error("scene \"" + l->name_ + "\" failed to load:\n" + e.what());
        continue;
      }
    } else if (!l->parsed_ || !l->allowActivation_) {
      return;  // later loads wait their turn
    }
    loads_.erase(loads_.begin());
    if (activate(l->name_, *l->parsed_)) {
      l->done_ = true;
      l->progress_ = 1;
    } else {
      l->failed_ = true;
    }
    l->parsed_.reset();
  }
}

bool SceneManager::activate(const std::string& name, const ParsedFile& file) {
  std::vector<std::unique_ptr<SceneObject>> roots;
  try {
    roots = content_.buildScene(file);
  } catch (const ContentError& e) {
    log::error("scene \"" + name + "\" failed to load:\n" + e.what());
    return false;
  }
  world_.destroyAllButKept();
  world_.flushDestroyed();
  activeName_ = name;
  activeIndex_ = indexOf(name);
  world_.adopt(std::move(roots));
  return true;
}

}  // namespace citybus
