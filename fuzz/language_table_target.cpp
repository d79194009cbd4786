#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "localisation/dil.h"
#include "localisation/language_table.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "targets.h"

namespace citybus::fuzz {

int languageTable(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The Dil reads its table by name from the content folder, so the input becomes it.
  std::filesystem::create_directories(scratchContent() + "/text");
  std::ofstream(scratchContent() + "/text/languages.txt", std::ios::binary | std::ios::trunc)
      << input;
  Engine& engine = freshEngine();

  // Texts that the table's own keys match, once, twice and beside each other, and two that
  // nothing may match; each must come back exactly.
  std::vector<std::string> authored = {"", "nothing"};
  LanguageTable table = parseLanguageTable(input);
  for (size_t i = 0; i < table.rows.size() && i < 6; ++i) {
    const std::string& key = table.rows[i].front();
    authored.push_back(key);
    authored.push_back("x" + key + " " + key + "y");
    if (i > 0) authored.push_back(table.rows[i - 1].front() + key);
  }
  SceneObject& holder = engine.world().create("Texts");
  std::vector<Text*> texts;
  for (size_t i = 0; i < authored.size(); ++i) {
    Text& t = engine.world().create("Text", &holder).addComponent<Text>();
    t.text = authored[i];
    t.fontSize = static_cast<int>(i * 7 % 60);
    texts.push_back(&t);
  }
  Database::Instance().Lang(size > 0 ? data[0] % 8 - 1 : 0);
  Dil& dil = engine.world().create("Language").addComponent<Dil>();
  engine.runFrame();
  for (int lang = 1; lang < dil.languageCount() && lang < 8; ++lang) dil.SetLang(lang);
  dil.SetLang(0);
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i]->text != authored[i] || texts[i]->fontSize != static_cast<int>(i * 7 % 60))
      std::abort();  // the way back lost a text or a size
  emptyWorld(engine);
  return 0;
}

}  // namespace citybus::fuzz
