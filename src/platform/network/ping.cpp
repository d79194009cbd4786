/*
 * Sends one ICMP echo request per ping and times its reply. `Pinger::send` checks the policy on
 * the caller's thread and returns a shared `Ping` at once; a worker then resolves the address,
 * runs `echo` and passes the result to `finish`. Each worker holds its own copy of the policy and
 * reads `stopping_`, which the destructor sets before joining. Every failure reaches the caller as
 * a time of -1.
 */
#include "platform/ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"

namespace citybus {

namespace {

constexpr size_t kPayload = 16;

// The Internet checksum: the one's complement of the sum of big-endian 16-bit words, an odd last
// byte counting as a high byte. Carries are folded back in, so a sum of 0x12345 becomes 0x2346 and
// the result 0xdcb9. The checksum field must still be zero when this runs.
uint16_t checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += (data[i] << 8) | data[i + 1];
  if (size % 2) sum += data[size - 1] << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Closes the socket however the ping ends.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

// Compares the address alone and ignores ports. Anything but AF_INET is read as IPv6.
bool sameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

// One echo request to `to` and its reply; the time in ms, or -1.
int echo(const sockaddr_storage& to, socklen_t toLength, const NetworkPolicy& policy,
         const std::atomic<bool>& stopping) {
  // The last word before anything is sent: the address the socket would reach.
  if (!policy.allowsAddress(reinterpret_cast<const sockaddr&>(to))) return -1;
  const bool v6 = to.ss_family == AF_INET6;
  const int protocol = v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  Socket s;
  bool raw = false;
  s.fd = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (s.fd < 0) {
    s.fd = socket(to.ss_family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    raw = true;
  }
  if (s.fd < 0) {
    log::info(std::string("ping: no ICMP socket may be opened here (") + std::strerror(errno) +
              ")");
    return -1;
  }

  // Type, code, checksum, identifier, sequence, then a payload the reply must echo.
  uint8_t request[8 + kPayload] = {};
  request[0] = v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
  // Mixing in a stack address gives pings running at once in this process different identifiers,
  // which a raw socket needs to tell their replies apart.
  const uint16_t id = static_cast<uint16_t>(getpid() ^ reinterpret_cast<uintptr_t>(&request));
  const uint16_t sequence = 1;
  request[4] = id >> 8;
  request[5] = id & 0xff;
  request[6] = sequence >> 8;
  request[7] = sequence & 0xff;
  const auto start = std::chrono::steady_clock::now();
  const auto ticks = start.time_since_epoch().count();
  // The eight low bytes of the clock, written twice: i = 9 shifts by 8, just as i = 1 does. They
  // mark this request even where the identifier cannot be compared.
  for (size_t i = 0; i < kPayload; ++i) request[8 + i] = static_cast<uint8_t>(ticks >> (i % 8 * 8));
  if (!v6) {
    // The kernel fills in an ICMPv6 checksum itself.
    const uint16_t sum = checksum(request, sizeof request);
    request[2] = sum >> 8;
    request[3] = sum & 0xff;
  }
  if (sendto(s.fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), toLength) !=
      static_cast<ssize_t>(sizeof request))
    return -1;

  const uint8_t replyType = v6 ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
  uint8_t reply[1500];
  const auto deadline = start + std::chrono::milliseconds(Pinger::kTimeoutMs);
  // Unrelated packets and failed reads only go round again; the deadline counts from before the
  // send, so they cannot extend the wait.
  while (!stopping.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return -1;
    pollfd p{s.fd, POLLIN, 0};
    // Short waits, so that an engine ending does not wait out the whole time.
    if (poll(&p, 1, 50) <= 0) continue;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(s.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from),
                         &fromLength);
    if (n <= 0 || !sameHost(from, to)) continue;
    const uint8_t* icmp = reply;
    if (raw && !v6) {
      // A raw IPv4 socket hands over the IP header too.
      const size_t header = (reply[0] & 0x0f) * 4u;
      if (static_cast<size_t>(n) < header) continue;
      icmp += header;
      n -= static_cast<ssize_t>(header);
    }
    // The length check comes first, since the comparisons below read up to the request's full 24
    // bytes.
    if (n < static_cast<ssize_t>(sizeof request) || icmp[0] != replyType) continue;
    // A datagram socket's kernel chooses the identifier itself.
    const bool ours = (!raw || (icmp[4] == request[4] && icmp[5] == request[5])) &&
                      icmp[6] == request[6] && icmp[7] == request[7] &&
                      std::memcmp(icmp + 8, request + 8, kPayload) == 0;
    if (!ours) continue;
    // Whole milliseconds, rounded down: a reply after 0.4 ms gives 0, which is a success because
    // only negative times mean failure.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  }
  return -1;
}

}  // namespace

// The exchange lets one caller through. The time is stored before `done_`, so whoever sees the
// ping done also reads its final time.
void Ping::finish(int milliseconds) {
  if (finishing_.exchange(true)) return;
  time_.store(milliseconds < 0 ? -1 : milliseconds, std::memory_order_release);
  done_.store(true, std::memory_order_release);
}

Pinger::~Pinger() {
  // Ends the wait in `echo` at its next check. The joins must finish before the members go, as
  // workers use `this`.
  stopping_ = true;
  for (auto& w : workers_) w.join();
}

std::shared_ptr<Ping> Pinger::send(const std::string& address) {
  auto ping = std::make_shared<Ping>();
  const NetworkPolicy policy = engine_.service<NetworkPolicy>();
  if (!policy.permits("a ping", address)) {
    ping->finish(-1);
    return ping;
  }
  if (standIn_) {
    standIn_(address, ping);
    return ping;
  }
  workers_.emplace_back([this, ping, address, policy] {
    log::Bind bind(engine_.log());
    addrinfo hints{};
    hints.ai_socktype = SOCK_RAW;
    // Offline, only a literal is taken (the policy let nothing else through but "localhost"),
    // so that no name server is asked.
    if (!policy.online()) hints.ai_flags = AI_NUMERICHOST;
    const std::string host = address == "localhost" && !policy.online() ? "127.0.0.1" : address;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
      log::info("ping: cannot read the address \"" + printableForLog(address) + "\"");
      ping->finish(-1);
      return;
    }
    sockaddr_storage to{};
    // Only the first address found is pinged, copied out because freeaddrinfo releases the list.
    std::memcpy(&to, found->ai_addr, found->ai_addrlen);
    const auto length = static_cast<socklen_t>(found->ai_addrlen);
    freeaddrinfo(found);
    ping->finish(echo(to, length, policy, stopping_));
  });
  return ping;
}

}  // namespace citybus
