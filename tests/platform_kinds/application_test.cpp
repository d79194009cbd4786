/*
 * Checks which addresses the application service agrees to open, and that a request to quit is
 * kept as a flag. A table of addresses goes through one service, so the accepted ones pile up in
 * its record and are compared at the end. Refusals are recognised by the log line they leave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"

using namespace citybus;

namespace {

TEST(Application, OpensOnlyHttpsAndStoreAddressesAndRecordsThem) {
  Engine engine;
  auto& app = engine.service<Application>();
  struct Case { std::string address; bool opens; };
  const Case cases[] = {
      {"https://example.org/games", true},
      {"HTTPS://example.org/", true},
      {"market://details?id=" + std::string(Application::identifier()), true},
      {"http://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--help", false},
      {"https://example.org/\x8fgame", false},
      {"https://example.org/caf\xc3\xa9", false},
      {"https://example.org/caf%C3%A9", true},
      {"--help", false},
      {"", false},
      {"https://example.org/" + std::string(3000, 'a'), false},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Without this, the message of an earlier refusal would count against the next address that
    // opens.
    log::clear();
    EXPECT_EQ(app.openAddress(c.address), c.opens);
    EXPECT_EQ(log::contains("not opening"), !c.opens);
    if (c.opens) expected.push_back(c.address);
  }
  EXPECT_EQ(app.openedAddresses(), expected);
}

TEST(Application, AQuitIsARequestTheRunReads) {
  Engine engine;
  auto& app = engine.service<Application>();
  EXPECT_FALSE(app.quitRequested());
  app.quit();
  EXPECT_TRUE(app.quitRequested());
  EXPECT_FALSE(Application::identifier().empty());
  EXPECT_NE(Application::version().find('.'), std::string_view::npos);
}

}  // namespace
