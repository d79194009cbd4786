// A language switch as the game makes it, against the naive pass that tries every key on every
// text in rank order and replaces the one found, on the content's own table over the menu
// scene's texts and on 1,000 rows x 5,000 texts. The game finds each text's best key once,
// with one automaton over all the keys, and remembers where the key lies in the text; a switch
// then only puts the new language's value in those places. Both passes must give the same
// texts; the goal is at most a tenth of the naive pass's time.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game_types/game_types.h"
#include "localisation/dil.h"
#include "localisation/key_matcher.h"
#include "localisation/language_table.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "report.h"

namespace {

using namespace citybus;

struct Work {
  std::vector<LanguageRow> rows;  // sorted, best first
  std::vector<std::string> texts;
};

// Each row's replacement in language 1: its key's last row's value, as the dictionary holds it.
std::vector<std::string> valuesOf(const Work& w) {
  std::unordered_map<std::string_view, size_t> last;
  for (size_t i = 0; i < w.rows.size(); ++i) last[w.rows[i].front()] = i;
  std::vector<std::string> values;
  for (const LanguageRow& row : w.rows) values.push_back(w.rows[last[row.front()]][1]);
  return values;
}

// Both passes write into the same kept strings with the same replacement; they differ only in
// how each text's row is found.
void translate(const Work& w, const std::vector<std::string>& values, size_t i, int row,
               std::vector<std::string>& out) {
  if (row < 0) out[i].assign(w.texts[i]);
  else replaceAll(out[i], w.texts[i], w.rows[static_cast<size_t>(row)].front(), values[static_cast<size_t>(row)]);
}

void naivePass(const Work& w, const std::vector<std::string>& values, std::vector<std::string>& out) {
  for (size_t i = 0; i < w.texts.size(); ++i) {
    int found = -1;
    for (size_t r = 0; r < w.rows.size() && found < 0; ++r)
      if (w.texts[i].find(w.rows[r].front()) != std::string::npos) found = static_cast<int>(r);
    translate(w, values, i, found, out);
  }
}

// What the first translation finds for each text: its best key's row and where the key lies.
struct Found {
  std::vector<int> rows;
  std::vector<KeyPlaces> places;
};

Found findOnce(const Work& w, const KeyMatcher& m) {
  Found f;
  for (const std::string& text : w.texts) {
    int row = m.best(text);
    f.rows.push_back(row);
    f.places.push_back(row < 0 ? KeyPlaces() : KeyPlaces(text, w.rows[static_cast<size_t>(row)].front()));
  }
  return f;
}

void switchPass(const Work& w, const Found& f, const std::vector<std::string>& values,
                std::vector<std::string>& out) {
  for (size_t i = 0; i < w.texts.size(); ++i) {
    int row = f.rows[i];
    if (row < 0) out[i].assign(w.texts[i]);
    else f.places[i].fill(out[i], w.texts[i], values[static_cast<size_t>(row)]);
  }
}

void compare(benchmark::State& state, const Work& w) {
  if (w.rows.empty() || w.texts.empty()) {
    state.SkipWithError("nothing to translate");
    return;
  }
  std::vector<std::string_view> keys;
  for (const LanguageRow& row : w.rows) keys.push_back(row.front());
  const Found found = findOnce(w, KeyMatcher(keys));
  std::vector<std::string> values = valuesOf(w);
  std::vector<std::string> fast(w.texts.size()), naive(w.texts.size());
  switchPass(w, found, values, fast);
  naivePass(w, values, naive);
  if (fast != naive) {
    state.SkipWithError("the two passes translate differently");
    return;
  }
  state.counters["rows"] = static_cast<double>(w.rows.size());
  state.counters["texts"] = static_cast<double>(w.texts.size());
  bench::runAgainst(
      state, [&] { switchPass(w, found, values, fast); }, [&] { naivePass(w, values, naive); }, 1,
      bench::atMost(0.1));
}

void BM_LanguageSwitchMenu(benchmark::State& state) {
  log::setEcho(log::Echo::Nothing);
  Engine engine;
  registerGameTypes(engine.types());
  Work w;
  try {
    LanguageTable table = parseLanguageTable(engine.content().readText(kLanguageTable));
    w.rows = std::move(table.rows);
  } catch (const ContentError& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (!engine.scenes().loadNow("0-Menu")) {
    state.SkipWithError("the menu scene does not load");
    return;
  }
  for (Text* t : engine.world().findObjectsOfType<Text>(true)) w.texts.push_back(t->text);
  compare(state, w);
}
BENCHMARK(BM_LanguageSwitchMenu)->Unit(benchmark::kMicrosecond);

std::string word(Random& random, int syllables) {
  static const char* kParts[] = {"ka", "ro", "me", "ti", "sul", "an", "der", "bo", "lin", "ve",
                                 "ş", "ğı", "жи", "nö", "pa", "gu"};
  std::string s;
  for (int i = 0; i < syllables; ++i) s += kParts[random.range(0, 16)];
  return s;
}

// 1,000 keys of one to six syllables, many sharing beginnings and endings, and 5,000 texts of
// a few words, seven in ten holding a key.
Work syntheticWork() {
  Random random(17);
  std::string table = "font_size@90\n";
  std::vector<std::string> keys;
  for (int k = 0; k < 1000; ++k) {
    keys.push_back(word(random, random.range(1, 7)) + (k % 3 ? " " + word(random, 2) : ""));
    table += keys.back() + "@" + word(random, 3) + "\n";
  }
  Work w;
  w.rows = parseLanguageTable(table).rows;
  for (int t = 0; t < 5000; ++t) {
    std::string text = word(random, 3) + " " + word(random, 2);
    if (random.range(0, 10) < 7) text += " " + keys[static_cast<size_t>(random.range(0, 1000))];
    w.texts.push_back(text + " " + word(random, 2));
  }
  return w;
}

void BM_LanguageSwitchLarge(benchmark::State& state) {
  static const Work w = syntheticWork();
  compare(state, w);
}
BENCHMARK(BM_LanguageSwitchLarge)->Unit(benchmark::kMillisecond);

}  // namespace
