#pragma once
// How the device reaches a network (`engine.service<Reachability>()`): not at all, through
// mobile data, or through a local network (wireless or cable). Read from the machine's
// interfaces: one that is up, is not loopback and has an address counts as a local network.
// A desktop has no mobile data of its own, so only a test's override gives it.

#include <optional>

namespace citybus {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
 public:
  // The override when one is set, else what the interfaces say now.
  NetworkReachability current() const;
  void setOverride(std::optional<NetworkReachability> reachability) { override_ = reachability; }

  static NetworkReachability ofInterfaces();

 private:
  std::optional<NetworkReachability> override_;
};

}  // namespace citybus
