/*
 * Checks the steps from table text to translated text on plain strings, with no engine. A table is
 * parsed into rows whose first cell is the key, sorted longest first, and KeyMatcher answers with
 * the index of the first key in that order that occurs in a text. That key is then replaced, by
 * replaceAll or by KeyPlaces filling in one value after another. KeyMatcher and KeyPlaces are also
 * held against simpler ways of getting the same answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localisation/key_matcher.h"
#include "localisation/language_table.h"
#include "platform/random.h"

using namespace citybus;

namespace {

// front() needs at least one cell in each row, which holds for parsed rows because even a line
// without @ gives one cell.
std::vector<std::string> keysOf(const LanguageTable& t) {
  std::vector<std::string> keys;
  for (const auto& row : t.rows) keys.push_back(row.front());
  return keys;
}

// A lone carriage return ends a line too. The third text has neither the blank line nor the final
// line end, and its rows must still be equal, so empty lines leave no trace.
TEST(LanguageTable, CrLfReadsLikeLfAndEveryEmptyPieceIsSkipped) {
  const std::string lf = "font_size@100@90\nPlay@Oyna@Spielen\n\nMenu@Menü@Menü\n";
  const std::string crlf = "font_size@100@90\r\nPlay@Oyna@Spielen\r\n\r\nMenu@Menü@Menü\r\n";
  const std::string cr = "font_size@100@90\rPlay@Oyna@Spielen\rMenu@Menü@Menü";
  LanguageTable a = parseLanguageTable(lf);
  ASSERT_FALSE(a.fault);
  EXPECT_EQ(a.columns, 3u);
  for (const std::string& other : {crlf, cr}) {
    LanguageTable b = parseLanguageTable(other);
    ASSERT_FALSE(b.fault) << *b.fault;
    EXPECT_EQ(b.rows, a.rows);
  }
}

// Blanks and quotes belong to the value, and two @ in a row give an empty cell in the middle
// instead of being merged. The line therefore has four cells.
TEST(LanguageTable, ValuesStandExactlyAsWritten) {
  LanguageTable t = parseLanguageTable(" Go @ Git @@\"x\"");
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0], (LanguageRow{" Go ", " Git ", "", "\"x\""}));
}

// The message carries the row number, the expected column count and the count found. Rows are
// numbered from 1 without the empty lines, so the line of blanks after an empty line is row 2; it
// counts as a row because it holds characters. Sorting does not happen after a fault: "a" stays
// ahead of the longer "bbb".
TEST(LanguageTable, ARowWithAnotherColumnCountStopsTheLoadWithItsNumber) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    size_t rowsKept;
  };
  for (const Case& c : {
           Case{"short row", "a@1@2\nbb@1@2\nccc@1\nd@1@2",
                "şu satırın sutun sayısı farklı :3 standart:3 osatır:2", 2},
           Case{"line of blanks", "a@1@2\n\n   \nb@1@2", "şu satırın sutun sayısı farklı :2 standart:3 osatır:1", 1},
           Case{"long row", "a@1\nb@1@2", "şu satırın sutun sayısı farklı :2 standart:2 osatır:3", 1},
       }) {
    SCOPED_TRACE(c.name);
    LanguageTable t = parseLanguageTable(c.text);
    ASSERT_TRUE(t.fault);
    EXPECT_EQ(*t.fault, c.message);
    EXPECT_EQ(t.rows.size(), c.rowsKept);
  }
  // The rows read before the fault stay in the table's order.
  EXPECT_EQ(keysOf(parseLanguageTable("a@1\nbbb@2\ncc@3\nx")), (std::vector<std::string>{"a", "bbb", "cc"}));
}

TEST(LanguageTable, KeysAreSortedByUtf16LengthLongestFirstKeepingTiesInOrder) {
  // "ğüş" is six bytes but three UTF-16 units; "😀" is four bytes and two units.
  LanguageTable t = parseLanguageTable("ab@1\nğüş@2\nabcd@3\ncd@4\n😀x@5\nxyz@6");
  ASSERT_FALSE(t.fault);
  // "abcd" leads with four units. Three keys have three units and keep their table order. Counted
  // in bytes, "ğüş" with 6 and "😀x" with 5 would wrongly come before it.
  EXPECT_EQ(keysOf(t), (std::vector<std::string>{"abcd", "ğüş", "😀x", "xyz", "ab", "cd"}));
  EXPECT_EQ(utf16Length("😀"), 2u);
}

// Such a row is not a fault, so "b" after it is still read. It must not become a key, since an
// empty string occurs in every text. The reported number counts from 1.
TEST(LanguageTable, RowsWithAnEmptyKeyAreLeftOutAndNamed) {
  LanguageTable t = parseLanguageTable("a@1\n@2\nb@3");
  ASSERT_FALSE(t.fault);
  EXPECT_EQ(keysOf(t), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.emptyKeyRows, (std::vector<size_t>{2}));
}

// Blanks are allowed around the number but not inside it, and only one sign may stand before it. A
// value too large for an int gives no value instead of a wrapped one. Negative numbers pass here,
// as this only reads them.
TEST(LanguageTable, FontPercentagesAreWholeNumbersWithOptionalSignAndBlanks) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  for (const Case& c : {Case{"90", 90}, Case{" +110 ", 110}, Case{"-5", -5}, Case{"\t100", 100},
                        Case{"", std::nullopt}, Case{"9 0", std::nullopt}, Case{"90%", std::nullopt},
                        Case{"+-5", std::nullopt}, Case{"99999999999", std::nullopt},
                        Case{"1.5", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsePercent(c.text), c.value);
  }
}

// The best-ranked key that occurs, found the slow way.
int naiveBest(const std::vector<std::string>& keys, const std::string& text) {
  // The index is the rank, so the first hit is the answer and the search can stop. Empty keys are
  // skipped because find would report them in every text.
  for (size_t k = 0; k < keys.size(); ++k)
    if (!keys[k].empty() && text.find(keys[k]) != std::string::npos) return static_cast<int>(k);
  return -1;
}

TEST(KeyMatcher, FindsTheBestRankedKeyThatOccurs) {
  std::vector<std::string> keys = {"Start Game", "Start", "Game", "Go"};
  KeyMatcher m({keys.begin(), keys.end()});
  // Ranks 0, 1 and 2 all occur in this text, and the lowest index wins. In the next line only 1
  // and 2 occur, and "Game" standing first does not help it.
  EXPECT_EQ(m.best("Start Game now"), 0);
  EXPECT_EQ(m.best("Game Start"), 1);  // both shorter keys occur: the better-ranked wins
  EXPECT_EQ(m.best("Go Go"), 3);
  EXPECT_EQ(m.best("Stop"), -1);
  EXPECT_EQ(m.best(""), -1);
  EXPECT_EQ(KeyMatcher().best("anything"), -1);
}

TEST(KeyMatcher, AgreesWithTryingEveryKeyOnRandomKeysAndTexts) {
  // A small alphabet makes keys overlap, nest and share suffixes, which is where failure links
  // go wrong. One byte is outside every key.
  const std::string alphabet = "abcğ ";
  // The fixed seed gives the same keys and texts on every run, so a failure can be repeated.
  Random random(7);
  auto word = [&](int maxLength) {
    std::string s;
    int n = random.range(0, maxLength + 1);
    for (int i = 0; i < n; ++i) {
      size_t at = static_cast<size_t>(random.range(0, 4));
      // Index 3 is "ğ", which takes two bytes in UTF-8. It is added whole, because substr would
      // cut one byte out of it.
      s += at == 3 ? std::string("ğ") : alphabet.substr(at, 1);
    }
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> keys;
    // Words may be empty and may repeat, so the matcher also meets empty keys, which must never
    // match, and duplicates, of which the earlier one must win.
    for (int k = random.range(1, 12); k > 0; --k) keys.push_back(word(5));
    KeyMatcher m({keys.begin(), keys.end()});
    for (int t = 0; t < 20; ++t) {
      // Every second text ends in "x", which no key contains, so the search also has to recover
      // after a byte it has no way forward for.
      std::string text = word(16) + (t % 2 ? "x" : "");
      ASSERT_EQ(m.best(text), naiveBest(keys, text)) << "text \"" << text << "\"";
    }
  }
}

// In "aaa" the first two letters are used up by the first match, and the one left over is too
// short for another, which gives "ba".
TEST(ReplaceAll, ReplacesEveryOccurrenceOnceFromLeftToRight) {
  EXPECT_EQ(replaceAll("Go Go", "Go", "Git"), "Git Git");
  EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
  // A replacement holding its own key is not searched again.
  EXPECT_EQ(replaceAll("Go", "Go", "Go Go"), "Go Go");
  EXPECT_EQ(replaceAll("none", "x", "y"), "none");
}

// The places of the key are found once and then filled with several values. The cases include
// overlapping matches, a key that is the whole text, letters of several bytes, an empty text and
// an empty key.
TEST(KeyPlaces, FillingTheKeysPlacesGivesWhatReplacingGives) {
  struct Case {
    const char* text;
    const char* key;
  };
  for (Case c : {Case{"Go Go", "Go"}, {"aaaa", "aa"}, {"aaa", "aa"}, {"xGoGoy", "Go"},
                 {"none", "x"}, {"", "x"}, {"Start", "Start"}, {"şğı жи", "жи"}, {"abc", ""}}) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.key);
    KeyPlaces places(c.text, c.key);
    // The buffer starts with old content and is used again for each value, so fill has to replace
    // what it holds and not add to it.
    std::string out = "left over from before";
    for (const char* value : {"", "Git", "Go Go", "çok uzun bir değer"}) {
      places.fill(out, c.text, value);
      EXPECT_EQ(out, replaceAll(c.text, c.key, value));
    }
  }
}

}  // namespace
