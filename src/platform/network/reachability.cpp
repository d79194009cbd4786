/*
 * Derives reachability from the system's interface list, unless an override is set.
 */
#include "platform/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace citybus {

NetworkReachability Reachability::current() const {
  return override_ ? *override_ : ofInterfaces();
}

NetworkReachability Reachability::ofInterfaces() {
  ifaddrs* list = nullptr;
  // A list that cannot be read counts as no network.
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool found = false;
  for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // Interfaces may come without an address, so the null check must precede reading the family.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
    const int family = i->ifa_addr->sa_family;
    found = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return found ? NetworkReachability::ReachableViaLocalAreaNetwork
               : NetworkReachability::NotReachable;
}

}  // namespace citybus
