#pragma once
// Translates every text of the loaded scenes into the player's language from the language
// table, and back. Language 0 is the base language, the scenes' own texts; language k is the
// table's column k.
//
// A text takes the row of the longest key that occurs in it (rows are sorted longest first and
// the first found wins); every occurrence of that key is replaced, and the font size is scaled
// by the language's "font_size" percentage in whole numbers. The way back restores each text
// and size exactly as they were, unless the game has rewritten them since.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "localisation/key_matcher.h"
#include "localisation/language_table.h"
#include "localisation/safe_text.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class Text;

// The text resource that scenes name for the language table.
inline constexpr std::string_view kLanguageTable = "languages";

class Dil : public Component {
 public:
  std::string csvFile{kLanguageTable};  // the text resource holding the language table
  int langId = 0;
  float fontsize = 1;
  bool translated = false;

  // Run-time state, never read from a scene file.
  std::vector<SafeText> texts;  // the scene's texts that follow the language

  // Key to text of the language in force, shared by every Dil of the running engine.
  std::unordered_map<std::string, std::string>& dictionary() const;

  // Reads the language from the profile, loads the table and translates the scene.
  void onStart() override;
  // Gives back the base texts of what outlives the scene, so that the next scene's Dil does not
  // translate (and shrink) them a second time.
  void onDestroy() override;

  // A language table as a run reads it: parsed and sorted, with its keys' automaton.
  struct Table {
    std::string source;  // the file's text
    LanguageTable parsed;
    // Built when a text is first matched, on whichever thread asks first: a run in the base
    // language never matches one.
    const KeyMatcher& matcher() const;

   private:
    mutable std::once_flag matcherBuilt_;
    mutable KeyMatcher matcher_;
  };

  // The parsed table, sorted after loading (empty until loaded).
  const std::vector<LanguageRow>& diction() const { return table_->parsed.rows; }

  // Reads the table; a table the run has read before, unchanged, is not parsed again.
  void ProcessCSV();
  void UpdateDictionary();
  void UpdateTexts();
  void Process(Text& txt);
  void UpdateTextsBack();
  void SetLang(int id);

  // The number of languages of the table, the base one included (0 before it is loaded).
  int languageCount() const { return static_cast<int>(columns_); }

  static void describe(TypeBuilder<Dil>& t) {
    t.name("Dil");
    t.field("csvFile", &Dil::csvFile);
    t.field("langId", &Dil::langId);
    t.field("fontsize", &Dil::fontsize);
    t.field("translated", &Dil::translated);
    t.op("ProcessCSV", &Dil::ProcessCSV);
    t.op("UpdateTexts", &Dil::UpdateTexts);
    t.op("UpdateTextsBack", &Dil::UpdateTextsBack);
    t.op("SetLang", &Dil::SetLang);
  }

 private:
  // `id` when the table has that language, else the base language, with a warning.
  int checkedLanguage(int id) const;

  // What a text matched: its base text, the row and where the key lies in it.
  struct Remembered {
    Ref<Text> text;  // a new text at a dead one's address is not taken for it
    std::string first;
    int row = -1;
    KeyPlaces places;
  };

  std::shared_ptr<const Table> table_ = std::make_shared<const Table>();
  std::unordered_map<const Text*, Remembered> remembered_;
  size_t columns_ = 0;
  bool loaded_ = false;   // the table was read to its end
  int fontPercent_ = 100;
};

}  // namespace citybus
