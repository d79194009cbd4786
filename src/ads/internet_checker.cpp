/*
 * Runs one ping as a small state machine: the start either gives up or sends it, and a non-null
 * `ping` marks the wait that each frame examines until an answer or the timeout clears it.
 */
#include "ads/internet_checker.h"

#include "platform/engine.h"
#include "platform/reachability.h"

namespace citybus {

void InternetChecker::onStart() {
  const NetworkReachability how = engine().service<Reachability>().current();
  const bool reached =
      how == NetworkReachability::ReachableViaLocalAreaNetwork ||
      (how == NetworkReachability::ReachableViaCarrierDataNetwork && allowCarrierDataNetwork);
  if (!reached) {
    InternetIsNotAvailable();
    return;
  }
  ping = engine().service<Pinger>().send(pingAddress);
  pingStartTime = static_cast<float>(clock().time());
}

void InternetChecker::onFrame() {
  if (!ping) return;
  // Completion is tested before the timeout, so a ping found done in a late frame still counts. A
  // negative time means failure; 0 counts as reached.
  if (ping->isDone()) {
    status = ping->time() >= 0;
    ping.reset();
  } else if (clock().time() - pingStartTime >= waitingTime) {
    InternetIsNotAvailable();
    ping.reset();
  }
}

}  // namespace citybus
