#pragma once
// Which addresses a run may send to (`engine.service<NetworkPolicy>()`). By default only
// loopback: 127.0.0.0/8 and ::1. A player's window may go online (`citybus play --online`);
// tests, benchmarks and the headless commands never do.
//
// A request or ping to any other address is refused before a socket is made: the caller gets
// a network error at once and the log one informational line naming the address (an offline
// run refuses them by design, so they are not warnings). Host names other than
// "localhost" are refused too while offline, since looking one up already sends a query to a
// name server.

#include <string>
#include <string_view>

struct sockaddr;

namespace citybus {

class NetworkPolicy {
 public:
  bool online() const { return online_; }
  void setOnline(bool on) { online_ = on; }

  // Whether a run may send to `host` (an IPv4 or IPv6 literal, bracketed or not, or a name).
  bool allowsHost(std::string_view host) const;
  // Whether a run may send to a resolved socket address.
  bool allowsAddress(const sockaddr& address) const;

  // As allowsHost, and when refused writes "network: not sending WHAT to HOST: ..." to the
  // log of the calling thread.
  bool permits(std::string_view what, std::string_view host) const;

  static bool isLoopbackHost(std::string_view host);
  static bool isLoopbackAddress(const sockaddr& address);

 private:
  bool online_ = false;
};

// Text from outside (a host, an address, a downloaded body) as one log line may show it: at
// most `limit` bytes, control characters and non-ASCII bytes written as \xNN escapes, and
// "..." when it was cut.
std::string printableForLog(std::string_view text, size_t limit = 200);

}  // namespace citybus
