#pragma once
// A connectivity probe, run once when its object starts: on a local network (wireless or
// cable) it pings `pingAddress` and takes a reply within `waitingTime` of game time as the
// internet reached; with no connection, or mobile data that does not count, it sends nothing.
// `status` is its result; nothing of the game reads it yet.

#include <memory>
#include <string>

#include "platform/ping.h"
#include "platform/scene.h"

namespace citybus {

class InternetChecker : public Component {
 public:
  // The address pinged, a setting: loopback here, a well-known public server in a release.
  static constexpr const char* kDefaultPingAddress = "127.0.0.1";

  std::string pingAddress = kDefaultPingAddress;
  float waitingTime = 2.0f;
  bool allowCarrierDataNetwork = false;

  // Run-time state, never read from a scene file.
  bool status = false;
  std::shared_ptr<Ping> ping;
  float pingStartTime = 0;

  void onStart() override;
  void onFrame() override;
  void InternetAvailable() { status = true; }
  void InternetIsNotAvailable() { status = false; }

  static void describe(TypeBuilder<InternetChecker>& t) {
    t.name("InternetChecker");
    t.field("pingAddress", &InternetChecker::pingAddress);
    t.field("waitingTime", &InternetChecker::waitingTime).within(0, 60);
    t.field("allowCarrierDataNetwork", &InternetChecker::allowCarrierDataNetwork);
    t.op("InternetAvailable", &InternetChecker::InternetAvailable);
    t.op("InternetIsNotAvailable", &InternetChecker::InternetIsNotAvailable);
  }
};

}  // namespace citybus
