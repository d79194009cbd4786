/*
 * Tests the checker that compares the language table with the texts in the scenes, and the font
 * measuring it depends on. The table holds one row per line, with cells parted by @: the key
 * first, then one cell for each language, numbered from 1. The Checked fixture writes scenes and a
 * table to a content directory and runs the checker on a new engine, so a test may rewrite either
 * before each run. The last test runs the same check through the command line and reads its exit
 * status and output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "game_types/game_types.h"
#include "localisation/table_checker.h"
#include "platform/engine.h"
#include "platform/font_metrics.h"
#include "platform/log.h"
#include "support/citybus_process.h"
#include "support/content_dir.h"

using namespace citybus;

namespace {

const FontMetrics& font() {
  // Declared before f because opening the font fills it; both are static, so the font is opened
  // once and shared by the tests.
  static std::string error;
  static std::unique_ptr<FontMetrics> f = FontMetrics::open(error);
  if (!f) ADD_FAILURE() << error;
  return *f;
}

TEST(FontMetrics, SizesScaleLinearlyAndTextWrapsAtBlanksToTheWidth) {
  const FontMetrics& f = font();
  // A width of 0 sets no limit: the word stays on one line, whose height equals the font size.
  FontMetrics::Extent one = f.measure("Options", 20, 0);
  FontMetrics::Extent two = f.measure("Options", 40, 0);
  EXPECT_GT(one.width, 40);
  EXPECT_FLOAT_EQ(two.width, one.width * 2);
  EXPECT_FLOAT_EQ(one.height, 20);
  // Two words wider than the line go on two lines; a word wider than a line is cut.
  FontMetrics::Extent wrapped = f.measure("Options Options", 20, one.width * 1.5f);
  // One and a half words of room hold one "Options" but not two, giving two lines of 20.
  EXPECT_FLOAT_EQ(wrapped.height, 40);
  EXPECT_LE(wrapped.width, one.width * 1.5f);
  // At least two lines, not exactly two, since a cut between letters may leave a third piece.
  EXPECT_GE(f.measure("Options", 20, one.width / 2).height, 40);
  EXPECT_FLOAT_EQ(f.measure("", 20, 100).width, 0);
}

TEST(FontMetrics, TurkishAndCyrillicLettersHaveGlyphs) {
  EXPECT_EQ(font().missingGlyphs("Şğİı Жизнь ÄÖÜß ñ é"), U"");
  // U+F0000 is a private-use code point; it occurs twice in the text but is reported once.
  EXPECT_EQ(font().missingGlyphs("a\U000F0000b\U000F0000"), U"\U000F0000");
}

// A scene of texts laid out on a full-screen canvas, each in a 256 x 36 element.
std::string element(const std::string& name, const std::string& text, int size) {
  // On a 1280 x 720 canvas the anchors give 0.2 x 1280 = 256 by 0.05 x 720 = 36. Name and text go
  // into the JSON unescaped, so they must not contain quotes or backslashes.
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectLayout", "anchorMin": [0.4, 0.5], "anchorMax": [0.6, 0.55]},
      {"type": "Text", "text": ")" + text + R"(", "fontSize": )" + std::to_string(size) + "}]}";
}

class Checked : public ::testing::Test {
 protected:
  Checked() {
    content.write("build.json", R"({"scenes": ["Menu", "Bare"]})");
    // Play and Options are meant to have rows in the table. Gold's "500$" needs none and is not
    // reported, whereas Odd's "Whatever" is, unless the table has a row for it.
    content.scene("Menu", R"({"objects": [
      {"name": "Language", "components": [{"type": "Dil"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                              element("Play", "Play", 24) + "," + element("Options", "Options", 24) + "," +
                              element("Gold", "500$", 24) + "," + element("Odd", "Whatever", 24) + "]}]}");
    // Has a text but no Dil component, which is a finding in itself.
    content.scene("Bare", R"({"objects": [{"name": "Note", "components": [{"type": "Text", "text": "Play"}]}]})");
  }
  void table(const std::string& text) { content.write("text/languages.txt", text); }
  // The table checked against the scenes, quietly.
  TableReport check() {
    EngineOptions o;
    o.contentDir = content.path();
    Engine engine(o);
    // Needed before the scenes are read, so that the game's own component types, such as Dil, are
    // known.
    registerGameTypes(engine.types());
    log::setEcho(log::Echo::Nothing);
    TableReport report = checkLanguageTable(engine, &font());
    // The echo setting is shared by the whole process, so it is put back for the tests that
    // follow.
    log::setEcho(log::Echo::Everything);
    return report;
  }

  ContentDir content;
};

TEST_F(Checked, ReportsEachKindOfFindingWhereItIs) {
  // The rows plant one fault each, apart from Play: a size that is no number, a German text too
  // long for its element, a key no scene uses and an empty key.
  table("font_size@100@zero\nPlay@Oyna@Spielen\n"
        "Options@Seçenekler@Einstellungen und noch viel mehr\nUnused@Boş@Leer\n@x@y\n");
  TableReport report = check();
  EXPECT_EQ(report.languages, (std::vector<int>{1, 2}));
  EXPECT_EQ(report.scenes, 2u);
  // A set, so the order in which the checker finds things does not matter.
  std::set<std::string> found;
  for (const TableFinding& f : report.findings)
    found.insert(f.kind + "|" + std::to_string(f.language) + "|" + f.scene + "|" + f.path + "|" + f.key);
  // Language -1 marks a finding that belongs to no single language. Options overflows because a
  // second line at size 24 makes 48, more than the element's 36.
  EXPECT_EQ(found, (std::set<std::string>{
                       "empty key|-1|||",
                       "font size|2|||font_size",
                       "unmatched text|-1|Menu|Canvas/Odd|",
                       "overflow|2|Menu|Canvas/Options|",
                       "unused key|-1|||Unused",
                       "no Dil|-1|Bare||",
                   }))
      << testing::PrintToString(found);
}

// The window cuts a word wider than its line between letters: the pieces fit the element's
// height, but the word no longer reads, so it is an overflow; words wrapped at blanks are not.
TEST_F(Checked, AWordWiderThanItsElementIsAnOverflowThoughItsPiecesFit) {
  // Twice as tall as the usual element: 0.1 x 720 = 72, room for three lines of 24, so height
  // alone gives no overflow.
  content.scene("Menu", R"({"objects": [
      {"name": "Language", "components": [{"type": "Dil"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [
          {"type": "RectLayout", "anchorMin": [0.4, 0.5], "anchorMax": [0.6, 0.6]},
          {"type": "Text", "text": "Play", "fontSize": 24}]}]}]})");
  // Emptied because its text without a Dil would add a second finding.
  content.scene("Bare", R"({"objects": []})");
  table("font_size@100@100\nPlay@Oyna oyna oyna oyna oyna oyna@Spielspielspielspielspielspiel\n");
  TableReport report = check();
  // Stops the test here if the count is wrong, as front() on an empty list is undefined.
  ASSERT_EQ(report.findings.size(), 1u);
  const TableFinding& f = report.findings.front();
  EXPECT_EQ(f.kind + "|" + std::to_string(f.language) + "|" + f.path, "overflow|2|Canvas/Play");
  EXPECT_NE(f.message.find("cuts \"Spielspielspielspielspielspiel\""), std::string::npos)
      << f.message;
}

TEST_F(Checked, TheCommandExitsZeroOnlyWhenCleanAndPrintsOneJsonObject) {
  TempDir scratch;
  table("font_size@100@zero\nPlay@Oyna@Spielen\nOptions@Seçenekler@Einstellungen und noch viel mehr\n");
  Outcome faulty = runCitybus(scratch.path(), {"--content", content.path(), "lang", "check", "--json"});
  EXPECT_EQ(faulty.status, 1) << faulty.err;
  // parse() throws on anything before or after the object, so this also proves that nothing else
  // was printed to standard output.
  nlohmann::json j = nlohmann::json::parse(faulty.out);
  EXPECT_EQ(j["languages"], nlohmann::json::parse("[1, 2]"));
  // The bad font size, the unmatched "Whatever", the German overflow and the missing Dil.
  EXPECT_EQ(j["findings"].size(), 4u) << j.dump(1);

  content.scene("Bare", R"({"objects": []})");
  // Removes the other three causes: a numeric size, a short German word and a row for "Whatever".
  table("font_size@100@90\nPlay@Oyna@Spielen\nOptions@Seçenekler@Optionen\nWhatever@Her neyse@Egal\n");
  Outcome clean = runCitybus(scratch.path(), {"--content", content.path(), "lang", "check"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  // The font_size row counts among the 4 rows, "500$" among the 4 texts, and the emptied Bare
  // among the 2 scenes.
  EXPECT_NE(clean.out.find("4 rows, languages 1, 2, 4 texts in 2 scenes: clean"), std::string::npos) << clean.out;
}

}  // namespace
