#include "localisation/dil.h"

#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

namespace {
// The engine's one dictionary, which outlives the scenes.
struct SharedDictionary {
  std::unordered_map<std::string, std::string> entries;
};

// The tables this run has read, each parsed, sorted and its keys' automaton built once and
// shared by every scene's Dil for as long as its file holds the same text.
struct LanguageTables {
  std::unordered_map<std::string, std::shared_ptr<const Dil::Table>> byFile;
};
}  // namespace

std::unordered_map<std::string, std::string>& Dil::dictionary() const {
  return engine().service<SharedDictionary>().entries;
}

const KeyMatcher& Dil::Table::matcher() const {
  std::call_once(matcherBuilt_, [this] {
    // The keys are the same in every language, so one automaton serves every switch.
    std::vector<std::string_view> keys;
    keys.reserve(parsed.rows.size());
    for (const LanguageRow& row : parsed.rows) keys.push_back(row.front());
    matcher_ = KeyMatcher(keys);
  });
  return matcher_;
}

void Dil::onStart() {
  langId = Database::Instance().Lang();
  ProcessCSV();
  langId = checkedLanguage(langId);
  // A table that stopped loading leaves the scene in the base language.
  if (loaded_) UpdateTexts();
}

void Dil::onDestroy() { UpdateTextsBack(); }

void Dil::ProcessCSV() {
  columns_ = 0;
  loaded_ = false;
  remembered_.clear();
  std::string path = engine().content().textPath(csvFile);
  std::string text;
  try {
    text = engine().content().readText(csvFile);
  } catch (const ContentError& e) {
    log::error(std::string("language table: ") + e.what());
    table_ = std::make_shared<const Table>();
    return;
  }
  auto build = [&text] {
    auto made = std::make_shared<Table>();
    made->parsed = parseLanguageTable(text);
    made->source = text;
    return std::shared_ptr<const Table>(std::move(made));
  };
  std::shared_ptr<const Table>& kept = engine().service<LanguageTables>().byFile[csvFile];
  if (!kept || kept->source != text) {
    // Engines that share their content (validate's runs) share the table too, unless the file
    // has changed since it was made.
    SharedContent* shared = engine().options().sharedContent.get();
    kept = shared ? shared->made<Table>(path, build) : build();
    if (kept->source != text) kept = build();
  }
  table_ = kept;
  for (size_t row : table_->parsed.emptyKeyRows)
    log::warning(path + ": row " + std::to_string(row) + " has an empty key and is left out");
  if (table_->parsed.fault) log::error(path + ": " + *table_->parsed.fault);
  columns_ = table_->parsed.columns;
  loaded_ = !table_->parsed.fault;
}

void Dil::UpdateDictionary() {
  auto& entries = dictionary();
  for (const LanguageRow& row : diction()) entries[row.front()] = row[static_cast<size_t>(langId)];
}

void Dil::UpdateTexts() {
  // The field may have been set directly, past the table's columns.
  langId = checkedLanguage(langId);
  if (langId == 0) return;
  UpdateDictionary();
  texts.clear();
  auto& entries = dictionary();
  auto size = entries.find("font_size");
  std::optional<int> percent;
  if (size == entries.end())
    log::error("HATA: the language table has no \"font_size\" row");
  else if (!(percent = parsePercent(size->second)))
    log::error("HATA: \"font_size\" of language " + std::to_string(langId) + " is not a whole number: \"" +
               size->second + "\"");
  else if (*percent <= 0)
    log::error("HATA: \"font_size\" of language " + std::to_string(langId) +
               " must be above 0, not " + size->second);
  else
    fontPercent_ = *percent;
  fontsize = static_cast<float>(fontPercent_) / 100;
  for (Text* txt : world().findObjectsOfType<Text>(true)) Process(*txt);
  translated = true;
}

void Dil::Process(Text& txt) {
  // A text whose base form is the one matched before takes the same key without a search.
  const Remembered* known = nullptr;
  auto it = remembered_.find(&txt);
  if (it != remembered_.end() && it->second.text.get() == &txt && it->second.first == txt.text)
    known = &it->second;
  int row = known ? known->row : table_->matcher().best(txt.text);
  if (row < 0) {
    // Informational: numbers, prices and symbols match no key by design.
    log::info("[HATA] Dil verisi bulunamadı [" + txt.text + "] Dil no:" +
                 std::to_string(langId));
    return;
  }
  const std::string& key = diction()[static_cast<size_t>(row)].front();
  if (!known) known = &(remembered_[&txt] = {Ref<Text>(&txt), txt.text, row, KeyPlaces(txt.text, key)});
  SafeText kept(txt, txt.text);
  known->places.fill(txt.text, known->first, dictionary()[key]);
  // Whole numbers, so that the way back can restore the size it kept.
  txt.fontSize = static_cast<int>(static_cast<long long>(txt.fontSize) * fontPercent_ / 100);
  kept.shown = txt.text;
  kept.shownSize = txt.fontSize;
  texts.push_back(std::move(kept));
}

void Dil::UpdateTextsBack() {
  if (!translated) return;
  for (const SafeText& s : texts) {
    Text* txt = s.text.get();
    if (!txt) continue;
    // What the game has written since (gold, prices, the countdown) is newer than the base text.
    if (txt->text == s.shown) txt->text = s.first;
    if (txt->fontSize == s.shownSize) txt->fontSize = s.firstSize;
  }
  texts.clear();
  translated = false;
}

void Dil::SetLang(int id) {
  UpdateTextsBack();
  langId = checkedLanguage(id);
  Database::Instance().Lang(langId);
  UpdateTexts();
}

int Dil::checkedLanguage(int id) const {
  if (id >= 0 && static_cast<size_t>(id) < std::max<size_t>(columns_, 1)) return id;
  log::warning("language " + std::to_string(id) + " is not in the language table " +
               engine().content().textPath(csvFile) + " (" + std::to_string(columns_) +
               " columns); the base language is used");
  return 0;
}

}  // namespace citybus
