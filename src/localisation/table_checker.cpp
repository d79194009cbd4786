/*
 * Collects the texts of all scenes that load, then holds them against one language table and
 * gathers what it finds as a report. The scenes come first because they name the table to read.
 * Each text with a letter is matched to its best key, and the key's value for each language is put
 * in and measured against the element's rectangle. The keys matched on the way are noted, so that
 * the last step can list the rest. A scene that fails to load becomes a finding and the others are
 * still read; a table that cannot be read ends the run early.
 */
#include "localisation/table_checker.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "localisation/dil.h"
#include "localisation/key_matcher.h"
#include "localisation/language_table.h"
#include "platform/engine.h"
#include "platform/font_metrics.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "platform/utf8.h"

namespace citybus {

namespace {

// Rounding of the window's glyph placement.
constexpr float kSlack = 0.5f;

// A text copied out of its scene, so that the checks need nothing of the scene it came from once
// the next one loads.
struct SceneText {
  std::string scene;
  std::string path;
  std::string text;
  int fontSize = 0;
  std::optional<ScreenRect> rect;  // none when no canvas draws it
};

std::string pathOf(const SceneObject& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// The element's rectangle on the reference screen, as the window lays it out at a scale of 1: a
// canvas covers the whole screen and each object below it is laid out in its parent's
// rectangle. Offsets and font sizes scale alike, so a text that fits here fits on every screen.
std::optional<ScreenRect> rectOf(const SceneObject& o) {
  // Filled from the element upwards to its nearest canvas, then walked backwards, since each
  // rectangle needs its parent's first.
  std::vector<const SceneObject*> chain;
  for (const SceneObject* at = &o; at; at = at->parent()) {
    chain.push_back(at);
    if (at->getComponent<Canvas>()) {
      ScreenRect rect{0, 0, kReferenceWidth, kReferenceHeight};
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        rect = placeIn(rect, (*it)->getComponent<RectLayout>(), 1);
      return rect;
    }
  }
  return std::nullopt;
}

// The last range takes in letters beyond ASCII such as "ş" (U+015F); "12:30" holds no letter and
// is passed over.
bool hasLetter(std::string_view text) {
  for (char32_t c : decodeUtf8(text))
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c >= 0xC0) return true;
  return false;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The text's words, as the window wraps it: split at blanks, tabs and line breaks.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(" \t\n", at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    // Neighbouring separators leave an empty piece, which is dropped: "a  b" gives two words.
    if (stop > at) out.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return out;
}

std::string pixels(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

std::string hexOf(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Serves a single run, since finish moves the report out. It keeps references to the engine and
// the progress function, which must outlive it.
class Checker {
 public:
  Checker(Engine& engine, const FontMetrics* font, const CheckProgress& progress)
      : engine_(engine), font_(font), progress_(progress) {}

  // The order matters: readScenes fills the texts and table names, readTable the rows and matcher,
  // checkFontSizes the percentages that checkTexts scales by, and checkTexts the used keys that
  // checkUnusedKeys reads.
  TableReport run() {
    readScenes();
    if (!readTable()) return finish();
    checkFontSizes();
    checkTexts();
    checkUnusedKeys();
    return finish();
  }

 private:
  void add(TableFinding f) { report_.findings.push_back(std::move(f)); }

  void readScenes() {
    std::vector<std::string> scenes;
    // Without a build list no scene is read, but the run goes on and checks the default table.
    try {
      scenes = engine_.content().buildList();
    } catch (const ContentError& e) {
      add({"table", -1, 0, "", "", "", "", e.what()});
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
      const std::string& scene = scenes[i];
      if (progress_) progress_("scene " + quoted(scene), i, scenes.size());
      if (!engine_.scenes().loadNow(scene)) {
        std::string why;
        if (const auto& failure = engine_.content().lastFailure())
          for (const ContentFault& f : failure->faults) why += "\n  " + describe(f);
        add({"table", -1, 0, scene, "", "", "", quoted(scene) + ": the scene cannot be loaded" + why});
        continue;
      }
      ++report_.scenes;
      // Tells this scene's texts from those of earlier scenes, so that a scene without texts is
      // not blamed for lacking a Dil.
      size_t before = texts_.size();
      for (Text* t : engine_.world().findObjectsOfType<Text>(true))
        texts_.push_back({scene, pathOf(t->object()), t->text, t->fontSize, rectOf(t->object())});
      std::vector<Dil*> dils = engine_.world().findObjectsOfType<Dil>(true);
      for (Dil* d : dils) tables_.insert(d->csvFile);
      if (dils.empty() && texts_.size() > before)
        add({"no Dil", -1, 0, scene, "", "", "",
             quoted(scene) + ": the scene has texts but no Dil to translate them"});
    }
    report_.texts = texts_.size();
    if (progress_) progress_("done", scenes.size(), scenes.size());
  }

  bool readTable() {
    // The set is ordered, so with several names the first in string order is the one checked,
    // whatever the order of the scenes.
    std::string name = tables_.empty() ? std::string(kLanguageTable) : *tables_.begin();
    if (tables_.size() > 1)
      add({"table", -1, 0, "", "", "", "", "the scenes name " + std::to_string(tables_.size()) +
                                              " language tables; only " + quoted(name) + " is checked"});
    path_ = engine_.content().textPath(name);
    report_.table = path_;
    std::string text;
    try {
      // On failure the run skips all later checks, but the findings made so far are still
      // returned.
      text = engine_.content().readText(name);
    } catch (const ContentError& e) {
      add({"table", -1, 0, "", "", "", "", e.what()});
      return false;
    }
    table_ = parseLanguageTable(text);
    report_.rows = table_.rows.size();
    // A stopped load does not end the check: the rows before the fault are still used, in the
    // table's order instead of longest first.
    if (table_.fault) add({"column count", -1, 0, "", "", "", "", path_ + ": " + *table_.fault});
    for (size_t row : table_.emptyKeyRows)
      add({"empty key", -1, row, "", "", "", "",
           path_ + ": row " + std::to_string(row) + " has an empty key"});
    // Column 0 is the key itself, so the languages to check start at 1.
    for (int k = 1; k < static_cast<int>(table_.columns); ++k) report_.languages.push_back(k);
    // The value of a key is its last row's, as the dictionary holds it.
    std::vector<std::string_view> keys;
    // Key i is row i, so the matcher's answer is directly an index into the rows. With a key in
    // rows 3 and 7, the map ends up holding 7.
    for (size_t i = 0; i < table_.rows.size(); ++i) {
      keys.push_back(table_.rows[i].front());
      lastRow_[table_.rows[i].front()] = i;
    }
    matcher_ = KeyMatcher(keys);
    return true;
  }

  // A language whose size is missing or invalid gets a finding and stays at 100, so its texts are
  // still measured, at their own size.
  void checkFontSizes() {
    percent_.assign(table_.columns, 100);
    auto row = lastRow_.find("font_size");
    for (int k : report_.languages) {
      std::string problem;
      if (row == lastRow_.end()) {
        problem = "has no \"font_size\" row";
      } else {
        const std::string& value = table_.rows[row->second][static_cast<size_t>(k)];
        std::optional<int> p = parsePercent(value);
        if (!p) problem = "\"font_size\" " + quoted(value) + " is not a whole number";
        else if (*p <= 0) problem = "\"font_size\" " + value + " is not above 0";
        else percent_[static_cast<size_t>(k)] = *p;
      }
      if (!problem.empty())
        add({"font size", k, 0, "", "", "", "font_size",
             path_ + ": language " + std::to_string(k) + " " + problem});
    }
  }

  void checkTexts() {
    for (const SceneText& t : texts_) {
      if (!hasLetter(t.text)) continue;
      // A lower position ranks better, so in a sorted table the longest key that occurs in the
      // text wins.
      int row = matcher_.best(t.text);
      if (row < 0) {
        add({"unmatched text", -1, 0, t.scene, t.path, t.text, "",
             quoted(t.scene) + " " + t.path + ": no key matches " + quoted(t.text)});
        continue;
      }
      const std::string& key = table_.rows[static_cast<size_t>(row)].front();
      used_.insert(key);
      // The matched row only supplies the key; the values come from that key's last row, which
      // differs when the key is repeated.
      const LanguageRow& values = table_.rows[lastRow_[key]];
      // The base language is measured as written and unscaled, so a text that already overflows
      // there is reported as language 0.
      measure(t, 0, t.text, t.fontSize);
      // The product is taken in long long so that it cannot overflow an int, and the division
      // drops the fraction: size 30 at 85 percent gives 2550 / 100 = 25.
      for (int k : report_.languages)
        measure(t, k, replaceAll(t.text, key, values[static_cast<size_t>(k)]),
                static_cast<int>(static_cast<long long>(t.fontSize) *
                                 percent_[static_cast<size_t>(k)] / 100));
    }
  }

  // Adds at most one missing-glyph and one overflow finding per text and language. Without a font
  // or a rectangle there is nothing to measure against, and it adds none.
  void measure(const SceneText& t, int language, const std::string& shown, int size) {
    if (!font_ || !t.rect) return;
    std::string where = "language " + std::to_string(language) + ": " + quoted(t.scene) + " " +
                        t.path + ": " + quoted(shown);
    // Missing glyphs do not end the check; the size is still measured below.
    std::u32string missing = font_->missingGlyphs(shown);
    if (!missing.empty()) {
      std::string list;
      for (char32_t c : missing) list += (list.empty() ? "" : ", ") + hexOf(c);
      add({"missing glyph", language, 0, t.scene, t.path, shown, "",
           where + " holds letters the font lacks: " + list});
    }
    FontMetrics::Extent e = font_->measure(shown, static_cast<float>(size), t.rect->width);
    if (e.width > t.rect->width + kSlack || e.height > t.rect->height + kSlack) {
      add({"overflow", language, 0, t.scene, t.path, shown, "",
           where + " at " + std::to_string(size) + " px needs " + pixels(e.width) + "x" +
               pixels(e.height) + ", its element is " + pixels(t.rect->width) + "x" +
               pixels(t.rect->height)});
      return;
    }
    // The window cuts a word too long for a line between its letters, which fits the
    // element but no longer reads as the word.
    for (std::string_view word : words(shown)) {
      // Measured on its own, with 0 in place of the element's width, so that the result can be
      // compared with that width.
      const float width = font_->measure(word, static_cast<float>(size), 0).width;
      if (width > t.rect->width + kSlack) {
        add({"overflow", language, 0, t.scene, t.path, shown, "",
             where + " at " + std::to_string(size) + " px cuts " + quoted(std::string(word)) +
                 ", which needs " + pixels(width) + " px, across lines of " +
                 pixels(t.rect->width)});
        return;
      }
    }
  }

  void checkUnusedKeys() {
    for (size_t i = 0; i < table_.rows.size(); ++i) {
      const std::string& key = table_.rows[i].front();
      // The "font_size" row is read by checkFontSizes and matches no text by design, so it is
      // exempt. Keys are compared by their text, so using one of two equal rows covers both.
      if (used_.count(key) || key == "font_size") continue;
      add({"unused key", -1, 0, "", "", "", key, path_ + ": no text uses the key " + quoted(key)});
    }
  }

  // Leaves the member report moved from, so it must be the last call of a run.
  TableReport finish() { return std::move(report_); }

  Engine& engine_;
  const FontMetrics* font_;
  const CheckProgress& progress_;
  TableReport report_;
  // Filled by readScenes across all scenes, and only read afterwards.
  std::vector<SceneText> texts_;
  std::set<std::string> tables_;
  std::string path_;
  LanguageTable table_;
  KeyMatcher matcher_;
  // From a key to the index of its last row.
  std::map<std::string, size_t, std::less<>> lastRow_;
  // Indexed by column, like a row's values; entry 0 stays 100.
  std::vector<int> percent_;
  std::set<std::string, std::less<>> used_;
};

}  // namespace

TableReport checkLanguageTable(Engine& engine, const FontMetrics* font,
                               const CheckProgress& progress) {
  // The checker lives only within this expression, so holding `progress` by reference also works
  // for the default argument.
  return Checker(engine, font, progress).run();
}

}  // namespace citybus
