#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/real_time.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ping.h"

using namespace citybus;

namespace {

// Whether this run may open an ICMP socket of either kind.
bool icmpSocketAllowed() {
  // Systems may permit the datagram kind, the raw kind or neither, so one success is enough.
  for (int type : {SOCK_DGRAM, SOCK_RAW}) {
    int fd = socket(AF_INET, type, IPPROTO_ICMP);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

TEST(Ping, AnAddressOutsideLoopbackFailsAtOnceAndReachesNoSocket) {
  Engine engine;
  std::vector<std::string> handedOn;
  // Records each address that gets past the policy; none of those below may.
  engine.service<Pinger>().setStandIn(
      [&](const std::string& address, std::shared_ptr<Ping>) { handedOn.push_back(address); });
  for (const char* address : {"8.8.8.8", "2001:4860:4860::8888", "dns.example"}) {
    SCOPED_TRACE(address);
    log::clear();
    auto ping = engine.service<Pinger>().send(address);
    EXPECT_TRUE(ping->isDone());
    EXPECT_LT(ping->time(), 0);
    EXPECT_EQ(log::lines().size(), 1u);
    EXPECT_TRUE(log::contains("not sending a ping to"));
  }
  EXPECT_TRUE(handedOn.empty());
}

TEST(Ping, LoopbackAnswersWhereAnIcmpSocketMayBeOpened) {
  Engine engine;
  auto ping = engine.service<Pinger>().send("127.0.0.1");
  // Waits two seconds longer than the pinger's own timeout, so an unanswered ping still finishes
  // within the wait.
  ASSERT_TRUE(runUntilDone(engine, *ping, Pinger::kTimeoutMs / 1000.0 + 2));
  // Without the right to open a socket the ping must still finish, as failed.
  if (icmpSocketAllowed())
    EXPECT_GE(ping->time(), 0);
  else
    EXPECT_EQ(ping->time(), -1);
}

TEST(Ping, AStandInFinishesWhenItLikesAndOnlyOnce) {
  Engine engine;
  std::shared_ptr<Ping> held;
  engine.service<Pinger>().setStandIn(
      [&](const std::string&, std::shared_ptr<Ping> p) { held = std::move(p); });
  auto ping = engine.service<Pinger>().send("127.0.0.1");
  ASSERT_EQ(held, ping);
  EXPECT_FALSE(ping->isDone());
  held->finish(12);
  // The second finish comes too late and must not replace the 12.
  held->finish(-1);
  EXPECT_TRUE(ping->isDone());
  EXPECT_EQ(ping->time(), 12);
}

TEST(Ping, AnEngineEndingWithAPingInFlightWaitsForNoReply) {
  // The engine is destroyed as the lambda returns, while the shared pointer keeps the ping itself
  // readable.
  auto ping = [] {
    Engine engine;
    // The worker stops with its engine and finishes the ping, answered or not.
    return engine.service<Pinger>().send("127.0.0.1");
  }();
  EXPECT_TRUE(ping->isDone());
}

}  // namespace
