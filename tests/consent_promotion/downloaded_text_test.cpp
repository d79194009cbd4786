/*
 * Checks how downloaded text is turned into numbers, addresses and event names, and what is
 * refused or removed on the way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ads/downloaded_text.h"

using namespace citybus;

namespace {

// White space around a number is accepted, but leftovers such as " apples" reject it, as do
// infinities, NaN and 1e99, which is beyond a float's range.
TEST(DownloadedText, ANumberIsReadFromTheWholeTextOrNotAtAll) {
  struct Case { const char* text; std::optional<float> number; };
  const Case cases[] = {
      {"3.5", 3.5f}, {" 2\r\n", 2.0f}, {"-1e2", -100.0f}, {"0.1.0", std::nullopt},
      {"3 apples", std::nullopt}, {"", std::nullopt}, {"\n", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e99", std::nullopt},
      {"0x10", std::nullopt}, {"1,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wholeNumber(c.text), c.number);
  }
}

TEST(DownloadedText, AddressesLoseOnlyTheWhiteSpaceAroundThem) {
  EXPECT_EQ(trimmedText(" \thttps://a.example/x y\r\n"), "https://a.example/x y");
  EXPECT_EQ(trimmedText("\r\n"), "");
}

TEST(DownloadedText, AnEventNameIsShortAndVisible) {
  EXPECT_EQ(analyticsEventName("market://details?id=a"), "market://details?id=a");
  // The literal is split because c is a hex digit and would otherwise extend the \xff escape.
  EXPECT_EQ(analyticsEventName("a b\x01\xff" "c"), "abc");
  EXPECT_EQ(analyticsEventName(std::string(5000, 'x')).size(), kMaxEventName);
}

}  // namespace
