#pragma once
// The second ad network, as far as the game needs it: listeners, initialisation with the
// game's identifier and a test switch, whether the default placement or a named one is ready,
// showing either, the four notifications (ready, error, started, finished with its result) and
// metadata records (the player's consent: category "gdpr", key "consent", value "true").
//
// Notifications never run inside the call that caused them: they come later, on the frame
// thread, at the start of a frame, to the listeners registered then. Any call may throw
// std::runtime_error when the network fails.

#include <map>
#include <string>

namespace citybus {

class Engine;

enum class SecondNetworkResult { Failed, Skipped, Finished };

class SecondNetworkListener {
 public:
  virtual ~SecondNetworkListener() = default;
  virtual void onNetworkReady(const std::string& placement) = 0;
  virtual void onNetworkError(const std::string& message) = 0;
  virtual void onNetworkStart(const std::string& placement) = 0;
  virtual void onNetworkFinish(const std::string& placement, SecondNetworkResult result) = 0;
};

// A metadata record: values by key under one category.
struct SecondNetworkMetaData {
  std::string category;
  std::map<std::string, std::string> values;
  void set(const std::string& key, const std::string& value) { values[key] = value; }
};

class SecondAdNetwork {
 public:
  // The placement shown when none is named: a video the player may skip.
  static constexpr const char* kDefaultPlacement = "video";

  virtual ~SecondAdNetwork() = default;

  // A listener stays registered until removed; remove it before it ends.
  virtual void addListener(SecondNetworkListener& listener) = 0;
  virtual void removeListener(SecondNetworkListener& listener) = 0;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isReady() = 0;
  virtual bool isReady(const std::string& placement) = 0;
  virtual void show() = 0;
  virtual void show(const std::string& placement) = 0;
  virtual void setMetaData(const SecondNetworkMetaData& record) = 0;

  // The engine's second network (the simulated one: this platform has no other).
  static SecondAdNetwork& of(Engine& engine);
};

}  // namespace citybus
