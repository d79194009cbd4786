#pragma once
// Loading scenes of the build list, by name or position: at once (at the end of the frame) or
// in the background (parsed on a worker thread; its activation may be held back). A load
// replaces every object that is not kept across loads.

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content_faults.h"

namespace citybus {

class ContentLoader;
class World;
struct ParsedFile;

// The handle of a background load.
class SceneLoad {
 public:
  // Grows toward 0.9 while the scene is read; stays below 1 while activation is held back and
  // reads 1 once the new scene is active.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  // Why it failed, as the content loader recorded it; none while it has not.
  const std::optional<LoadFailure>& failure() const { return failure_; }
  bool allowActivation() const { return allowActivation_; }
  void setAllowActivation(bool allow) { allowActivation_ = allow; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  void fail(LoadFailure failure, ContentLoader& content);

  std::string name_;
  std::future<std::shared_ptr<const ParsedFile>> parsing_;
  std::shared_ptr<const ParsedFile> parsed_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::optional<LoadFailure> failure_;
  bool allowActivation_ = true;
  bool background_ = true;
};

class SceneManager {
 public:
  // Loads from `content` into `world`. A deterministic manager waits for a background parse
  // at the next frame, so that a load always takes the same number of frames.
  SceneManager(World& world, ContentLoader& content, bool deterministic);
  ~SceneManager();

  // Replaces the scene at the end of this frame. A load that fails (an unknown name or position,
  // a faulty file) leaves the current scene and is recorded by the content loader
  // (ContentLoader::recordFailure), which logs it.
  void load(std::string_view name);
  void load(int buildIndex);
  std::shared_ptr<SceneLoad> loadAsync(std::string_view name);
  std::shared_ptr<SceneLoad> loadAsync(int buildIndex);
  // Replaces the scene now, outside the frame loop (start-up, tests). False, recorded, on a fault.
  bool loadNow(std::string_view name);

  int activeIndex() const { return activeIndex_; }
  const std::string& activeName() const { return activeName_; }
  int indexOf(std::string_view name);
  std::string nameAt(int buildIndex);
  int sceneCount();
  bool isLoading() const { return !loads_.empty(); }
  // How many scenes have been made active so far, so that a caller can tell a switch happened.
  long activations() const { return activations_; }

  // Frame phases, called by the engine.
  void pollLoads();
  void activateDue();

 private:
  std::shared_ptr<SceneLoad> request(std::string name, bool background);
  // Builds the parsed scene and, when it has no fault, replaces the current one.
  std::optional<LoadFailure> activate(const std::string& name, const ParsedFile& file);

  World& world_;
  ContentLoader& content_;
  bool deterministic_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  int activeIndex_ = -1;
  std::string activeName_;
  long activations_ = 0;
};

}  // namespace citybus
