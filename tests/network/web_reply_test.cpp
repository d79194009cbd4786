/*
 * Checks how web addresses are refused and how replies are read, without sending a request.
 * plainWebRefusal turns down simple addresses early and leaves anything unusual to libcurl; the
 * tests hold it to libcurl's own reading. WebReply takes header lines and body pieces in the order
 * a transfer delivers them, may stop the transfer at any of them, and gives its verdict in finish:
 * text, a redirect or an error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/curl_library.h"
#include "platform/network_policy.h"
#include "platform/web_reply.h"

using namespace citybus;

namespace {

// The base for relative redirects: it is on loopback, so the offline policy allows it, and it has
// a port, a folder and a query, so that the kept and replaced parts can be told apart.
const char* const kAsked = "http://127.0.0.1:8080/promo/link.txt?lang=en";

Web::Limits smallLimits() {
  Web::Limits limits;
  // Small enough for a test to pass the limit with two short pieces.
  limits.maxText = 16;
  return limits;
}

// Hands `lines` over one by one and then `body`, as the transfer would, until the reply stops it.
WebReply::Outcome read(const std::vector<std::string>& lines, const std::string& body = "",
                       int redirects = 0) {
  WebReply reply(kAsked, false, smallLimits(), redirects);
  // Once a header line is refused, neither later lines nor the body are handed over, as with a
  // stopped transfer.
  bool going = true;
  for (const std::string& line : lines)
    if (going) going = reply.header(line);
  if (going && !body.empty()) reply.body(body);
  // A default policy is offline, so a redirect may lead only to loopback.
  return reply.finish(NetworkPolicy{});
}


TEST(PlainWebRefusal, RefusesTheContentsAddressesAndLeavesTheRestToTheLibrary) {
  const NetworkPolicy offline;
  // The scheme counts as well as the host: the ftp address is refused although it names loopback.
  for (const char* address : {"https://promo.citybus.invalid/ads/banner.txt",
                              "HTTP://Promo.Example/a.png?size=2#top", "https://a.1/",
                              "https://promo.example", "ftp://127.0.0.1/x", "not an address"})
    EXPECT_NE(plainWebRefusal(address, offline), "") << address;
  // Numbers libcurl reads as addresses, user names, ports, spaces, backslashes, loopback:
  // the library reads them.
  for (const char* address : {"http://127.1/", "http://0x7f.1/", "http://2130706433/",
                              "https://u@promo.example/", "https://promo.example:443/",
                              "https://promo.example/a b", "https://promo.example\\@127.0.0.1/",
                              "http://localhost/", "http://LOCALHOST/x", "http://[::1]/",
                              "https:///promo.example", "https://h%41.example/"})
    EXPECT_EQ(plainWebRefusal(address, offline), "") << address;
  NetworkPolicy online;
  online.setOnline(true);
  EXPECT_EQ(plainWebRefusal("https://promo.example/a.png", online), "");
}

// Whatever the plain reading refuses, libcurl reads with the same host, which the policy
// refuses: the reading can hold nothing back that a request would have sent.
TEST(PlainWebRefusal, AgreesWithTheLibrarysReadingWheneverItRefuses) {
  // The comparison needs libcurl's own reading of each address, so the test ends here without it.
  ASSERT_NE(curlLibrary(), nullptr);
  const NetworkPolicy offline;
  const char* const schemes[] = {"http", "HTTPS", "hTTp"};
  const char* const separators[] = {"://", ":/", ":", ":///", "://."};
  const char* const hosts[] = {
      "promo.example", "Promo.EXAMPLE", "a.1", "1.a", "127.1", "0x7f.1", "0.0.0.0", "10.1",
      "127.0.0.1", "localhost", "LocalHost.", "host.", "-a.b", "a..b", ".a", "a-", "x1.example",
      "1e3.example", "0xg.example", "u@h.example", "h.example:80", "h.example:", "[::1]",
      "h_x.example", "h%41.example", "", "h.example\\@evil.example", "xn--bcher-kva.example",
      "a.b.c.d.e", "999.1.1.1", "01.a"};
  const char* const tails[] = {"", "/", "/a b", "/x?y#z", "?q=1", "#f", "/\x01", "/caf\xc3\xa9",
                               "/%zz", "/[x]", "/\\x"};
  // With 3 schemes, 5 separators, 31 hosts and 11 tails the loops try 5115 addresses.
  int refused = 0;
  for (const char* scheme : schemes)
    for (const char* separator : separators)
      for (const char* host : hosts)
        for (const char* tail : tails) {
          const std::string address = std::string(scheme) + separator + host + tail;
          const std::string why = plainWebRefusal(address, offline);
          // An empty reason means only that the library is left to decide, so there is nothing to
          // compare.
          if (why.empty()) continue;
          ++refused;
          SCOPED_TRACE(address);
          std::optional<std::string> read = webHostOf(address);
          ASSERT_TRUE(read.has_value());
          EXPECT_FALSE(NetworkPolicy::isLoopbackHost(*read));
          // The whole message is compared, so the host it names must be the one libcurl would have
          // contacted.
          EXPECT_EQ(why, "\"" + printableForLog(*read) + "\", which this run may not reach");
        }
  // Keeps the test from passing emptily: were nothing refused, the loops would check nothing.
  EXPECT_GT(refused, 100);
}

TEST(WebReplyTest, RedirectsResolveAgainstTheAddressAskedFor) {
  struct Case { const char* location; const char* next; };
  // Relative forms replace from their own level down: "../" climbs out of /promo/, "?page=2" keeps
  // the path but drops lang=en, and "//localhost/z" keeps only the scheme.
  const Case cases[] = {
      {"../other/next.txt", "http://127.0.0.1:8080/other/next.txt"},
      {"/top", "http://127.0.0.1:8080/top"},
      {"?page=2", "http://127.0.0.1:8080/promo/link.txt?page=2"},
      {"//localhost/z", "http://localhost/z"},
      {"  HTTPS://localhost/a  ", "https://localhost/a"},
      // Bytes past ASCII go on as %XX, never raw.
      {"/caf\xc3\xa9?q=\xff", "http://127.0.0.1:8080/caf%C3%A9?q=%FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto out = read({"HTTP/1.1 302 Found\r\n", "Location: " + std::string(c.location) + "\r\n",
                     "\r\n"});
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.redirect, c.next);
    EXPECT_EQ(out.status, 302);
  }
  // A relative address reaches no further than the absolute one would.
  EXPECT_NE(read({"HTTP/1.1 301 Moved\r\n", "Location: //promo.example/a\r\n", "\r\n"})
                .error.find("\"promo.example\", which this run may not reach"),
            std::string::npos);
  // Five redirects have already been followed here, so even an allowed sixth is an error.
  EXPECT_EQ(read({"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n"}, "", 5).error,
            "more than 5 redirects");
}

TEST(WebReplyTest, TheLastReplyCountsAndTrailersChangeNothing) {
  // The interim 100 reply ends with its own blank line; the status line after it starts afresh,
  // and only the 200 is reported.
  auto out = read({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/2 200\r\n", "content-length: 5\r\n",
                   "\r\n"},
                  "hello");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.text, "hello");
  EXPECT_EQ(out.status, 200);

  WebReply reply(kAsked, false, smallLimits(), 0);
  for (const char* line : {"HTTP/1.1 302 Found\r\n", "Transfer-Encoding: chunked\r\n", "\r\n"})
    ASSERT_TRUE(reply.header(line));
  ASSERT_TRUE(reply.body("moved"));
  // A header line arriving after the body is a trailer. It is accepted, so the transfer goes on,
  // but its Location must not become a redirect.
  EXPECT_TRUE(reply.header("Location: /elsewhere\r\n"));
  auto trailed = reply.finish(NetworkPolicy{});
  EXPECT_EQ(trailed.redirect, "");
  // With no Location among its real headers, the 302 is an error like any other status that brings
  // no text.
  EXPECT_EQ(trailed.error, "HTTP status 302");
}

TEST(WebReplyTest, TheBodyIsHeldToItsLimitAndToItsDeclaredLength) {
  // Declared over the limit: stopped once the headers are in, before any of the body.
  WebReply declared(kAsked, false, smallLimits(), 0);
  EXPECT_TRUE(declared.header("HTTP/1.1 200 OK\r\n"));
  // This is 2 to the power 64, one more than an unsigned 64-bit number holds; a reading that
  // wrapped round would take it for 0 and let the body in.
  EXPECT_TRUE(declared.header("Content-Length: 18446744073709551616\r\n"));
  EXPECT_FALSE(declared.header("\r\n"));
  EXPECT_EQ(declared.stopped(), "the body is larger than 16 bytes");

  // Undeclared: the piece that would pass the limit stops it.
  WebReply counted(kAsked, false, smallLimits(), 0);
  // Chunked encoding overrides the declared 3, so the ten bytes below are accepted.
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n",
                           "Content-Length: 3\r\n", "\r\n"})
    ASSERT_TRUE(counted.header(line));
  EXPECT_TRUE(counted.body("0123456789"));
  // 10 bytes are held and 7 more would make 17, one past the limit of 16.
  EXPECT_FALSE(counted.body("abcdefg"));
  EXPECT_EQ(counted.finish(NetworkPolicy{}).error, "the body is larger than 16 bytes");

  struct Case { std::vector<std::string> lines; std::string body; const char* error; };
  // The first case also shows that lines may end in a bare line feed. The bad lengths come without
  // a closing blank line, as the length line itself is what stops the reply.
  const Case cases[] = {
      {{"HTTP/1.1 200 OK\n", "Content-Length: 10\n", "\n"}, "short", "the body has 5 bytes, not the 10 it declared"},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 4, 5\r\n"}, "", "declares its length as \"4, 5\""},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: -1\r\n"}, "", "declares its length as \"-1\""},
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 4\r\n", "Content-Length: 5\r\n"}, "", "declares its length as \"5\""},
      {{"<html>\r\n"}, "", "does not begin with an HTTP status line"},
      {{"HTTP/1.1 200 OK\r\n"}, "", "ended before its headers did"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto out = read(c.lines, c.body);
    EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
    // A failed reply hands out no text, not even the "short" that did arrive.
    EXPECT_EQ(out.text, "");
  }
  // A length repeated with the same value counts as one, unlike the differing "4, 5" above.
  EXPECT_EQ(read({"HTTP/1.1 200 OK\r\n", "Content-Length: 4, 4\r\n", "\r\n"}, "four").text, "four");
}

}  // namespace
