#include "platform/font_metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unordered_map>

#include "platform/utf8.h"

namespace citybus {

struct FontMetrics::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  float lineUnits = 1;  // ascent to descent, in font units
  mutable std::unordered_map<char32_t, float> advances;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::string fontFile(std::string_view family) {
  std::string path;
  if (!FcInit()) return path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  if (!pattern) return path;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    FcChar8* found = nullptr;
    // fontconfig always answers with its nearest font; only the family asked for will do.
    if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
        family == reinterpret_cast<const char*>(found) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // The font is found once; what fontconfig keeps is freed rather than held to the end.
  FcFini();
  return path;
}

std::unique_ptr<FontMetrics> FontMetrics::open(std::string& error, std::string_view family) {
  std::string file = fontFile(family);
  if (file.empty()) {
    error = "fontconfig finds no \"" + std::string(family) + "\" (package fonts-dejavu-core)";
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0 ||
      FT_New_Face(face->library, file.c_str(), 0, &face->face) != 0) {
    error = file + ": FreeType cannot read the font";
    return nullptr;
  }
  face->lineUnits = static_cast<float>(face->face->ascender - face->face->descender);
  if (face->lineUnits <= 0) {
    error = file + ": the font has no line height";
    return nullptr;
  }
  return std::unique_ptr<FontMetrics>(new FontMetrics(std::move(face), std::move(file)));
}

FontMetrics::FontMetrics(std::unique_ptr<Face> face, std::string file)
    : face_(std::move(face)), file_(std::move(file)) {}

FontMetrics::~FontMetrics() = default;

float FontMetrics::advance(char32_t c) const {
  auto it = face_->advances.find(c);
  if (it != face_->advances.end()) return it->second;
  FT_Fixed units = 0;
  FT_UInt glyph = FT_Get_Char_Index(face_->face, c);
  FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &units);
  float a = static_cast<float>(units);
  face_->advances.emplace(c, a);
  return a;
}

FontMetrics::Extent FontMetrics::measure(std::string_view utf8, float size, float wrapWidth) const {
  const float scale = size / face_->lineUnits;
  std::u32string text = decodeUtf8(utf8);
  Extent extent;
  float line = 0;   // the width of the current line, trailing blanks left out
  float pending = 0;  // blanks after the last word, counted once another word follows
  int lines = 1;
  auto newLine = [&] {
    extent.width = std::max(extent.width, line);
    line = pending = 0;
    ++lines;
  };
  for (size_t i = 0; i < text.size();) {
    char32_t c = text[i];
    if (c == U'\n') {
      newLine();
      ++i;
      continue;
    }
    if (c == U' ' || c == U'\t') {
      pending += advance(c) * scale;
      ++i;
      continue;
    }
    size_t end = i;
    float word = 0;
    while (end < text.size() && text[end] != U' ' && text[end] != U'\t' && text[end] != U'\n')
      word += advance(text[end++]) * scale;
    if (wrapWidth > 0 && line > 0 && line + pending + word > wrapWidth) newLine();
    if (wrapWidth > 0 && line == 0 && word > wrapWidth) {
      // Cut between letters, as many to a line as fit (at least one).
      for (; i < end; ++i) {
        float a = advance(text[i]) * scale;
        if (line > 0 && line + a > wrapWidth) newLine();
        line += a;
      }
      pending = 0;
      continue;
    }
    line += pending + word;
    pending = 0;
    i = end;
  }
  extent.width = std::max(extent.width, line);
  extent.height = static_cast<float>(lines) * size;
  return extent;
}

std::u32string FontMetrics::missingGlyphs(std::string_view utf8) const {
  std::u32string missing;
  for (char32_t c : decodeUtf8(utf8))
    if (c >= U' ' && FT_Get_Char_Index(face_->face, c) == 0 && missing.find(c) == std::u32string::npos)
      missing.push_back(c);
  return missing;
}

}  // namespace citybus
