#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/content_json.h"

using namespace citybus;

namespace {

// What the strict reader makes of `text`, or "" when it finds a fault.
std::string strictly(const std::string& text) {
  ContentFaultList faults;
  std::optional<nlohmann::json> doc = readStrictJson(text, "test.json", faults);
  return doc && faults.empty() ? doc->dump() : "";
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An array of numbers written as content writes them and then some: up to 17 digits, a point
// anywhere, powers of ten from -30 to 30, so that both ways the quick reader converts a
// number (at most 15 digits within 22 powers of ten, or the library's own conversion) meet
// every rounding.
std::string manyNumbers() {
  std::mt19937 random(7);
  std::string text = "[";
  for (int i = 0; i < 3000; ++i) {
    std::string digits = std::to_string(random() % 100000000) + std::to_string(random() % 1000000000);
    digits = digits.substr(0, 1 + random() % 17);
    const size_t point = random() % (digits.size() + 1);
    std::string number = (random() % 2 ? "-" : "") + digits.substr(0, point);
    if (point == 0) number += "0";
    if (point < digits.size()) number += "." + digits.substr(point);
    if (random() % 3 == 0) number += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    text += (i ? ", " : "") + number;
  }
  return text + "]";
}

// Whatever the quick reader reads, it reads as the strict one does, down to each number's kind
// (the dump tells 1 from 1.0); what it leaves, the strict one has the last word on.
TEST(PlainJson, ReadsWhatTheStrictReaderReadsAndLeavesTheRest) {
  struct Case {
    std::string text;
    bool plain;  // whether the quick reader reads it
  };
  const Case cases[] = {
      {R"({"a": [1, -2, 0, -0, 1.5, -0.0, 2e3, 1E-2, 3.25e+1, 0.1, 5e-324]})", true},
      {R"([18446744073709551615, -9223372036854775808, 123456789012345678])", true},
      {"[0.1, 0.3, 4.35, -9.5, 1e22, 1e23, 7e-23, 1.5e-7, 999999999999999e22, 3.14159265358979, "
       "0.000000000000001, 1234567890123456.7, 2.2250738585072014e-308, 1.7976931348623157e308]",
       true},
      {manyNumbers(), true},
      {" \t\r\n{ } ", true},
      {R"({"t": true, "f": false, "n": null, "e": [], "o": {}})", true},
      {R"(["a\"b\\c\/d\b\f\n\r\t", ""])", true},
      {R"(["caf\u00e9", "\ud834\udd1e"])", false},
      {"[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xef\xbf\xbf\"]", true},
      {R"({"b": 1, "a": 2, "c": {"z": [], "y": [[]]}})", true},
      {nested(64), true},
      {nested(65), false},
      {nested(200), false},
      // Numbers past what the kinds hold exactly: a double (or a fault) for the strict reader.
      {"[18446744073709551616]", false},
      {"[-9223372036854775809]", false},
      {"[1e400]", false},
      {"[1e-400]", false},
      // Faults.
      {R"({"a": 1, "a": 2})", false},
      {"[1,]", false},
      {R"({"a": 1,})", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[+1]", false},
      {"[-]", false},
      {"[1e]", false},
      {"[tru]", false},
      {"[nul]", false},
      {"[1] x", false},
      {"", false},
      {"\xef\xbb\xbf[1]", false},
      {"[\"a\x01\"]", false},
      {"[\"\\x\"]", false},
      {"[\"\\", false},
      {"[\"open", false},
      {"[\"\xc0\x80\"]", false},
      {"[\"\xed\xa0\x80\"]", false},
      {"[\"\xf4\x90\x80\x80\"]", false},
      {"[\"\xe2\x82\"]", false},
      {"[\"\xff\"]", false},
      {R"({"a" 1})", false},
      {R"({a: 1})", false},
      {"[1 2]", false},
      {"{\"a\": 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    std::optional<JsonDocument> plain = readPlainJson(c.text);
    EXPECT_EQ(plain.has_value(), c.plain);
    if (plain) {
      EXPECT_EQ(toLibraryJson(plain->root()).dump(), strictly(c.text));
    }
    // Either way the content's document is the strict reader's, or nothing on a fault.
    ContentFaultList faults;
    std::optional<JsonDocument> doc = readContentJson(c.text, "test.json", faults);
    EXPECT_EQ(doc ? toLibraryJson(doc->root()).dump() : "", strictly(c.text));
    EXPECT_EQ(doc.has_value(), faults.empty());
  }
}

// The content the game ships is read the quick way, file by file, as the strict reader reads it.
TEST(PlainJson, ReadsEveryContentFileAsTheStrictReaderDoes) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CITYBUS_CONTENT_DIR)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::optional<JsonDocument> plain = readPlainJson(text.str());
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(toLibraryJson(plain->root()).dump(), strictly(text.str()));
    ++files;
  }
  EXPECT_GT(files, 10);
}

}  // namespace
