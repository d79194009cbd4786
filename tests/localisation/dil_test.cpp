/*
 * Checks how a Dil component puts a scene's texts into the stored language and takes them back.
 * The fixtures write a language table and a small scene into a content folder, build an engine on
 * it, store a language id and load the scene; in the next frame Dil reads the id and translates.
 * Later switches go through SetLang, and the tests compare text and font size with what the scene
 * authored. The stored id lives in the Database singleton, which outlasts a single scene, so it
 * has to be set before each load.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_types/game_types.h"
#include "localisation/dil.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "support/content_dir.h"

using namespace citybus;

namespace {

// Columns are split by @, the first one is the key and a column's index is the language id, so 2
// is Deutsch. The rows are chosen to collide: "Start" lies inside "Start Game", and the first
// translation of "Go" contains "Go" again.
const char* kTable =
    "English@Türkçe@Deutsch\r\n"
    "font_size@100@90\r\n"
    "Start Game@Oyunu Başlat@Spiel starten\r\n"
    "Start@Başla@Los\r\n"
    "Go@Go Go@Geh\r\n"
    "Options@Seçenekler@Optionen\r\n";

// A content folder with the table and a scene of texts, and an engine on it whose profile is
// in memory.
class Localised : public ::testing::Test {
 protected:
  // The files must exist before the engine is built on their folder, and the game types must be
  // registered before a scene naming "Dil" is loaded. The log is cleared last, so that tests see
  // only lines from their own loads.
  explicit Localised(const std::string& table = kTable) {
    content.write("text/languages.txt", table);
    content.write("build.json", R"({"scenes": ["Menu"]})");
    content.scene("Menu", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "Text", "text": "Start Game", "fontSize": 15}]},
        {"name": "Go", "components": [{"type": "Text", "text": "Go Go", "fontSize": 20}]},
        {"name": "Hidden", "active": false, "children": [
          {"name": "Options", "components": [{"type": "Text", "text": "Options", "fontSize": 30}]}
        ]},
        {"name": "Gold", "components": [{"type": "Text", "text": "500$", "fontSize": 18}]}
      ]},
      {"name": "Language", "components": [{"type": "Dil"}]}
    ]})");
    EngineOptions o;
    o.contentDir = content.path();
    engine = std::make_unique<Engine>(o);
    registerGameTypes(engine->types());
    log::clear();
  }

  // Loads the scene with the stored language and lets the Dil start.
  void load(int lang) {
    // Stored before the load because Dil takes its language from the profile when it starts.
    Database::Instance().Lang(lang);
    ASSERT_TRUE(engine->scenes().loadNow("Menu"));
    engine->runFrame();
    // Looked up afresh after every load, since the Dil of the previous scene is gone with that
    // scene.
    dil = engine->world().findObjectOfType<Dil>();
    ASSERT_TRUE(dil);
  }
  Text& text(const std::string& path) {
    // Going through findChild from the Canvas reaches "Hidden/Options" although its parent is
    // inactive.
    SceneObject* o = engine->world().find("Canvas")->findChild(path);
    return *o->getComponent<Text>();
  }
  std::pair<std::string, int> shown(const std::string& path) {
    return {text(path).text, text(path).fontSize};
  }

  ContentDir content;
  std::unique_ptr<Engine> engine;
  Dil* dil = nullptr;
};

using P = std::pair<std::string, int>;

TEST_F(Localised, TheBaseLanguageLeavesEveryTextAsAuthored) {
  load(0);
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
  EXPECT_FALSE(dil->translated);
  // Nothing is even searched for in the base language: "500$" matches no key, yet no line reports
  // it.
  EXPECT_FALSE(log::contains("Dil verisi"));
}

TEST_F(Localised, AStoredLanguageTranslatesEveryTextShownOrHiddenWithTheLongestKey) {
  load(2);
  // "Start Game" beats "Start"; each size at 90 % in whole numbers (15 -> 13).
  EXPECT_EQ(shown("Play"), P("Spiel starten", 13));
  // Both occurrences of the key are replaced, and 20 becomes 18.
  EXPECT_EQ(shown("Go"), P("Geh Geh", 18));
  EXPECT_EQ(shown("Hidden/Options"), P("Optionen", 27));
  EXPECT_TRUE(dil->translated);
  EXPECT_FLOAT_EQ(dil->fontsize, 0.9f);
  // A text no key matches stays, and is named with the language.
  EXPECT_EQ(shown("Gold"), P("500$", 18));
  EXPECT_TRUE(log::contains("[HATA] Dil verisi bulunamadı [500$] Dil no:2"));
}

// "Start Go" holds two keys. "Start" is longer and wins, and "Go" beside it stays although it has
// a translation of its own. In the second text the new "Go Go" holds the key twice and must not
// grow further.
TEST_F(Localised, OnlyTheBestKeyOfATextIsReplacedAndItsReplacementIsNotSearchedAgain) {
  load(0);
  text("Play").text = "Start Go";
  text("Go").text = "Go";
  dil->SetLang(1);
  EXPECT_EQ(text("Play").text, "Başla Go");
  EXPECT_EQ(text("Go").text, "Go Go");
}

// Going back has to use the remembered original. Undoing the scale cannot work: 15 becomes 13 at
// 90 %, and 13 / 0.9 is 14.4, which never gives 15 in whole numbers.
TEST_F(Localised, SwitchingBackRestoresEveryTextAndSizeExactlyAndStoresTheChoice) {
  load(0);
  dil->SetLang(2);
  EXPECT_EQ(Database::Instance().Lang(), 2);
  dil->SetLang(1);
  dil->SetLang(2);
  dil->SetLang(0);
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
  EXPECT_EQ(shown("Go"), P("Go Go", 20));
  EXPECT_EQ(shown("Hidden/Options"), P("Options", 30));
  EXPECT_FALSE(dil->translated);
  EXPECT_EQ(Database::Instance().Lang(), 0);
  // Choosing the base language twice must change nothing, as there is nothing left to restore.
  dil->SetLang(0);
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
}

TEST_F(Localised, TheWayBackSkipsDestroyedTextsAndLeavesRewrittenOnesAlone) {
  load(2);
  // One text is destroyed and another rewritten while both still count as translated, so the way
  // back meets a text that no longer exists and one that no longer shows its translation.
  engine->world().destroy(text("Go").object());
  text("Play").text = "1234";  // the game has written it since
  engine->runFrame();
  dil->SetLang(0);
  // Text and size are treated apart: the rewritten "1234" stays, while the size returns from 13 to
  // the authored 15.
  EXPECT_EQ(shown("Play"), P("1234", 15));
  EXPECT_EQ(shown("Hidden/Options"), P("Options", 30));
}

// The rewritten "Options" becomes the new original of that text. It is translated from there to
// "Optionen" and "Seçenekler", and the way back ends at "Options" and not at the authored "Start
// Game".
TEST_F(Localised, ATextTheGameRewroteIsMatchedAgainAtTheNextSwitch) {
  load(1);
  text("Play").text = "Options";  // the game's own text now, not the translation
  dil->SetLang(2);
  EXPECT_EQ(text("Play").text, "Optionen");
  dil->SetLang(1);
  EXPECT_EQ(text("Play").text, "Seçenekler");
  // The authored "Go Go" with each "Go" doubled gives four. Starting from an already translated
  // text would give a different count, so this shows that each switch starts from the original.
  EXPECT_EQ(text("Go").text, "Go Go Go Go");
  dil->SetLang(0);
  EXPECT_EQ(shown("Play"), P("Options", 15));
}

TEST_F(Localised, TheTableIsReadOnceARunAndAgainWhenItsFileChanges) {
  load(1);
  // The address is compared, not the content: an equal but newly read table would fail the check.
  const auto* first = &dil->diction();
  load(1);
  EXPECT_EQ(&dil->diction(), first);
  // The new file has other content under the same path, and the next load must show "Başla!"
  // without a new engine.
  content.write("text/languages.txt", "English@Türkçe\nfont_size@100\nStart Game@Başla!\n");
  load(1);
  EXPECT_EQ(shown("Play"), P("Başla!", 15));
}

// The table has three columns, so the valid ids are 0 to 2. The loop takes the first id past the
// end, one far beyond it and a negative one.
TEST_F(Localised, ALanguageOutsideTheTableFallsBackToTheBaseLanguage) {
  for (int lang : {3, 99, -1}) {
    SCOPED_TRACE(lang);
    load(lang);
    EXPECT_EQ(dil->langId, 0);
    EXPECT_EQ(shown("Play"), P("Start Game", 15));
    EXPECT_TRUE(log::contains("language " + std::to_string(lang) + " is not in the language table"));
  }
  dil->SetLang(7);
  // The fallback is what gets stored, so the rejected 7 does not come back at the next load.
  EXPECT_EQ(Database::Instance().Lang(), 0);
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
  // Set directly past the table, the field is held to it as every other way in is.
  dil->langId = 3;
  dil->UpdateTexts();
  EXPECT_EQ(dil->langId, 0);
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
}

// A price matches no key, by design: said among the informational lines, not as a warning.
TEST_F(Localised, ATextNoKeyMatchesIsAnInformationalLine) {
  load(1);
  bool seen = false;
  for (const std::string& line : log::lines()) {
    if (line.find("Dil verisi bulunamad") == std::string::npos) continue;
    seen = seen || line.find("[500$]") != std::string::npos;
    // rfind with position 0 can match only at the very start, so npos means that the line does not
    // begin with the warning prefix.
    EXPECT_EQ(line.rfind("warning: ", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(seen);
}

// The kept text outlives the scene, so three scene starts in a row meet it. If its shown "Go Go"
// were taken as a new original, the second start would make it "Go Go Go Go".
TEST_F(Localised, TextsKeptAcrossLoadsAreTranslatedOnceAtEachSceneStart) {
  SceneObject& kept = engine->world().create("Kept");
  Text& banner = kept.addComponent<Text>();
  banner.text = "Go";  // its translation holds its key again
  banner.fontSize = 20;
  engine->world().keepAcrossLoads(kept);
  for (int round = 0; round < 3; ++round) {
    load(1);
    EXPECT_EQ(banner.text, "Go Go");
  }
}

// Language 1 has a usable 80, language 2 a zero and language 3 no number at all.
class BadFontSize : public Localised {
 protected:
  BadFontSize()
      : Localised("English@A@B@C\nfont_size@80@0@x\nStart Game@a@b@c\n") {}
};

// At 80 % the size 15 becomes 12. Languages 2 and 3 have no usable value, so they keep the factor
// 0.8 and also show 12.
TEST_F(BadFontSize, AnInvalidPercentageIsNamedAndThePreviousFactorKept) {
  load(1);
  EXPECT_EQ(shown("Play"), P("a", 12));
  for (int lang : {2, 3}) {
    SCOPED_TRACE(lang);
    log::clear();
    dil->SetLang(lang);
    EXPECT_TRUE(log::contains("HATA: \"font_size\" of language " + std::to_string(lang)));
    EXPECT_EQ(text("Play").fontSize, 12);
    dil->SetLang(0);
    EXPECT_EQ(shown("Play"), P("Start Game", 15));
    // Back to language 1, so that the next round again has a valid factor in force before the
    // faulty one is chosen.
    dil->SetLang(1);
  }
}

// The fourth row has one column where the first row has two. "Options" stands after it and is
// therefore never read.
class ShortRow : public Localised {
 protected:
  ShortRow() : Localised("English@Türkçe\nfont_size@90\nStart Game@Oyunu Başlat\nGo\nOptions@Seçenekler\n") {}
};

TEST_F(ShortRow, AShortRowStopsTheLoadAndTheStartDoesNotTranslate) {
  load(1);
  EXPECT_TRUE(log::contains("languages.txt: şu satırın sutun sayısı farklı :4 standart:2 osatır:1"));
  EXPECT_EQ(shown("Play"), P("Start Game", 15));
  EXPECT_FALSE(dil->translated);
  // A later choice works with the rows read before the fault.
  dil->SetLang(1);
  // 15 at 90 % is 13.5, cut to 13. "Options" below has no row, so it keeps both its text and its
  // size of 30.
  EXPECT_EQ(shown("Play"), P("Oyunu Başlat", 13));
  EXPECT_EQ(shown("Hidden/Options"), P("Options", 30));
}

// The folder is left without a table. Dil and the text are added by hand to one object, so no
// scene is needed, and the fault must leave the language at 0 and the text untouched.
TEST(DilTable, AMissingTableIsAFaultNamingTheFile) {
  ContentDir content;
  EngineOptions o;
  o.contentDir = content.path();
  Engine engine(o);
  Database::Instance().Lang(1);
  SceneObject& holder = engine.world().create("Language");
  Text& t = holder.addComponent<Text>();
  t.text = "Start";
  Dil& dil = holder.addComponent<Dil>();
  log::clear();
  engine.runFrame();
  EXPECT_TRUE(log::contains(content.path("text/languages.txt") + ": cannot be read"));
  EXPECT_EQ(dil.langId, 0);
  EXPECT_EQ(t.text, "Start");
}

}  // namespace
