#pragma once
// An ICMP ping (`engine.service<Pinger>()`): one echo request on a worker thread, through an
// ICMP datagram socket where the system allows one, else a raw socket where the run may open
// one, else a clean failure. No program is started for it.
//
// The address passes the network policy first: a refused one fails at once, sending nothing.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler.h"

namespace citybus {

class Engine;

// A ping in flight, shared by whoever asked and the worker that answers it.
class Ping : public Pending {
 public:
  bool isDone() const override { return done_.load(std::memory_order_acquire); }
  // The reply time in milliseconds once done, negative when the ping failed.
  int time() const { return time_.load(std::memory_order_acquire); }
  // Ends the ping (only the first call counts); from any thread.
  void finish(int milliseconds);

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> time_{-1};
  std::atomic<bool> finishing_{false};
};

class Pinger {
 public:
  // How long a ping waits for its reply.
  static constexpr int kTimeoutMs = 4000;

  explicit Pinger(Engine& engine) : engine_(engine) {}
  ~Pinger();
  Pinger(const Pinger&) = delete;
  Pinger& operator=(const Pinger&) = delete;

  // Pings `address`: an IPv4 or IPv6 literal or "localhost" (a host name too when the run is
  // online).
  std::shared_ptr<Ping> send(const std::string& address);

  // For tests: permitted pings go to `standIn`, which finishes them when it likes, instead of
  // to a socket.
  using StandIn = std::function<void(const std::string& address, std::shared_ptr<Ping>)>;
  void setStandIn(StandIn standIn) { standIn_ = std::move(standIn); }

 private:
  Engine& engine_;
  StandIn standIn_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace citybus
