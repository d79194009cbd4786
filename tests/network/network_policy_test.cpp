/*
 * Checks the rule for what a run may reach: offline only loopback, online anything. The same rule
 * is applied to host names and to resolved socket addresses, and a refusal is logged with the host
 * escaped. The reachability override is checked here as well.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/reachability.h"

using namespace citybus;

namespace {

TEST(NetworkPolicy, OfflineReachesOnlyLoopbackAndNamesNothingElse) {
  struct Case { const char* host; bool allowed; };
  const Case cases[] = {
      {"127.0.0.1", true},   {"127.200.3.4", true}, {"::1", true},
      {"[::1]", true},       {"localhost", true},   {"LocalHost", true},
      {"::ffff:127.0.0.1", true},
      {"10.0.0.1", false},   {"8.8.8.8", false},    {"128.0.0.1", false},
      {"::2", false},        {"::ffff:8.8.8.8", false},
      // Forms a resolver would read as loopback, or as anything: only plain literals count.
      {"127.1", false},      {"2130706433", false}, {"0x7f.0.0.1", false},
      {"example.org", false}, {"localhost.example.org", false}, {"", false},
  };
  // A policy starts offline, so the table needs no setup.
  NetworkPolicy policy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(policy.allowsHost(c.host), c.allowed);
  }
  policy.setOnline(true);
  EXPECT_TRUE(policy.allowsHost("example.org"));
}

// A socket address holding the IPv4 or IPv6 literal `ip`, as a resolver hands it over.
sockaddr_storage socketAddress(const char* ip) {
  // Storage large enough and aligned for either family, zeroed so that unused fields hold nothing
  // stray; v4 and v6 are two views of the same bytes.
  sockaddr_storage out{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(out);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
  // The literal's form decides the family: inet_pton returns 1 only when the text parses, and IPv6
  // is tried after IPv4 fails.
  if (inet_pton(AF_INET, ip, &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
  } else {
    EXPECT_EQ(inet_pton(AF_INET6, ip, &v6.sin6_addr), 1) << ip;
    v6.sin6_family = AF_INET6;
  }
  return out;
}

TEST(NetworkPolicy, ResolvedAddressesAreCheckedTheSameWay) {
  struct Case { const char* ip; bool allowed; };
  const Case cases[] = {
      {"127.0.0.9", true}, {"192.168.1.1", false}, {"::1", true}, {"2001:db8::1", false},
  };
  NetworkPolicy policy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    const sockaddr_storage address = socketAddress(c.ip);
    EXPECT_EQ(policy.allowsAddress(reinterpret_cast<const sockaddr&>(address)), c.allowed);
  }
  policy.setOnline(true);
  const sockaddr_storage outside = socketAddress("2001:db8::1");
  EXPECT_TRUE(policy.allowsAddress(reinterpret_cast<const sockaddr&>(outside)));
}

TEST(NetworkPolicy, ARefusalIsOneLineNamingTheHostEscaped) {
  Engine engine;
  log::clear();
  // The host carries a line feed and an escape byte; unescaped, they could split the log line or
  // steer a terminal.
  EXPECT_FALSE(engine.service<NetworkPolicy>().permits("a ping", "8.8.8.8\n\x1b[2J"));
  auto lines = log::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("not sending a ping to \"8.8.8.8\\x0a\\x1b[2J\""), std::string::npos)
      << lines[0];
}

TEST(PrintableForLog, CutsAndEscapes) {
  EXPECT_EQ(printableForLog("https://a.example/\r\n"), "https://a.example/\\x0d\\x0a");
  // The limit counts the text kept, not the dots: 3 characters stay and "..." follows.
  EXPECT_EQ(printableForLog("abcdef", 3), "abc...");
  // Bytes past ASCII are escaped one by one, so a two-byte letter gives two codes. The backslash
  // is escaped too, which keeps a literal "\x0a" distinct from an escaped line feed.
  EXPECT_EQ(printableForLog("\xc3\xa7\\"), "\\xc3\\xa7\\x5c");
}

TEST(Reachability, AnOverrideStandsInForTheInterfaces) {
  Engine engine;
  auto& r = engine.service<Reachability>();
  EXPECT_EQ(r.current(), Reachability::ofInterfaces());
  r.setOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(r.current(), NetworkReachability::ReachableViaCarrierDataNetwork);
  // An empty optional removes the override, and the answer comes from the interfaces again.
  r.setOverride(std::nullopt);
  EXPECT_EQ(r.current(), Reachability::ofInterfaces());
}

}  // namespace
