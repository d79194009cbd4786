#pragma once
// Checks the language table against every scene of the build list: rows with a wrong column
// count or an empty key, keys that no text uses, texts with letters that no key matches,
// missing or invalid font sizes, scenes with texts but no Dil, and texts whose translation at
// its scaled size overflows its element's rectangle (or holds letters the font lacks),
// measured with the window's font at the interface's reference size.
//
// Texts without a letter (empty, numbers, prices) are written by the game as it runs and need
// no row.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace citybus {

class Engine;
class FontMetrics;

struct TableFinding {
  std::string kind;  // "table", "column count", "empty key", "unused key", "unmatched text",
                     // "font size", "no Dil", "overflow", "missing glyph"
  int language = -1;  // the column concerned; -1 for every language
  size_t row = 0;     // the table row (among its non-empty lines, from 1), 0 for none
  std::string scene;
  std::string path;   // the text's object, from its scene's root
  std::string text;   // the text as the language shows it
  std::string key;
  std::string message;  // the finding as one line
};

struct TableReport {
  std::string table;  // the file checked
  std::vector<int> languages;
  size_t scenes = 0;
  size_t texts = 0;
  size_t rows = 0;
  std::vector<TableFinding> findings;
};

// Called before each scene is read and once more at the end (done == total).
using CheckProgress = std::function<void(const std::string& step, size_t done, size_t total)>;

// Loads every scene into `engine` in turn. Without a font the rectangles are not measured.
TableReport checkLanguageTable(Engine& engine, const FontMetrics* font,
                               const CheckProgress& progress = {});

}  // namespace citybus
