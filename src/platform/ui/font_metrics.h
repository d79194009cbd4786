#pragma once
// The interface's font, measured as the window draws it: DejaVu Sans found through fontconfig,
// scaled so that a font size of N pixels is the font's full line height (ascent to descent),
// lines N pixels apart, glyphs placed by their advance widths without kerning, and text
// wrapped at blanks to its element's width (a word too long for a line is cut between
// letters). The language table's checker measures translations with it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace citybus {

// The file of the font fontconfig finds for a family, or "" when it finds none of that family;
// the window loads its interface font from the same place.
std::string fontFile(std::string_view family = "DejaVu Sans");

// What is wrong with a font file, before anything trusts it: its size, its table directory
// (every table inside the file), and that FreeType draws each letter of `sample`; nothing
// when it will do.
std::optional<std::string> fontProblem(const std::string& file, std::string_view sample);

class FontMetrics {
 public:
  struct Extent {
    float width = 0;
    float height = 0;
  };

  // The font found by its family name; null, with the reason in `error`, when fontconfig
  // finds none or FreeType cannot read it.
  static std::unique_ptr<FontMetrics> open(std::string& error,
                                           std::string_view family = "DejaVu Sans");
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  const std::string& file() const { return file_; }

  // The extent of UTF-8 text at `size` pixels, wrapped at `wrapWidth` (none when 0 or less).
  Extent measure(std::string_view utf8, float size, float wrapWidth) const;
  // The characters of the text that the font has no glyph for (they would show as boxes).
  std::u32string missingGlyphs(std::string_view utf8) const;

 private:
  struct Face;
  explicit FontMetrics(std::unique_ptr<Face> face, std::string file);
  // The advance of one character in font units.
  float advance(char32_t c) const;

  std::unique_ptr<Face> face_;
  std::string file_;
};

}  // namespace citybus
