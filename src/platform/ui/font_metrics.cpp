/*
 * Finds a font file through fontconfig, checks it, and measures text with FreeType. `open` looks
 * the file up with `fontFile`, keeps the face loaded and takes its line height; `measure` then
 * adds up cached advance widths, breaking lines at blanks or, in an overlong word, between
 * letters. `fontProblem` stands apart: it reads a given file into memory, checks its table
 * directory and only then lets FreeType draw the sample with a face of its own.
 */
#include "platform/font_metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/utf8.h"

namespace citybus {

namespace {
// Far above any font of the interface's few scripts.
constexpr uintmax_t kMaxFontBytes = 64u << 20;
}  // namespace

struct FontMetrics::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  float lineUnits = 1;  // ascent to descent, in font units
  mutable std::unordered_map<char32_t, float> advances;
  ~Face() {
    // The face goes first: FT_Done_FreeType frees the faces still open, and closing one after that
    // would touch freed memory.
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

namespace {

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::string codePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

uint32_t bigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// What is wrong with the table directory of the font in `bytes`: every table must lie inside.
std::optional<std::string> directoryProblem(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12) return "it is too short for a font";
  const uint32_t version = bigEndian(p, 4);
  if (version != 0x00010000 && version != 0x4f54544f /* OTTO */ && version != 0x74727565 /* true */)
    return "it is not a TrueType or OpenType font";
  const uint32_t tables = bigEndian(p + 4, 2);
  // With 10 tables the header and directory take 12 + 10 * 16 = 172 bytes; a smaller file stops
  // here, before an entry is read.
  if (12 + uint64_t{tables} * 16 > bytes.size()) return "its table directory is cut short";
  for (uint32_t t = 0; t < tables; ++t) {
    const unsigned char* entry = p + 12 + t * 16;
    // Held in 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 plus length 0x20 would be 0x10 in
    // 32 bits and pass.
    const uint64_t offset = bigEndian(entry + 8, 4), length = bigEndian(entry + 12, 4);
    if (offset + length > bytes.size())
      return "its table \"" + std::string(reinterpret_cast<const char*>(entry), 4) +
             "\" reaches past the end of the file";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fontProblem(const std::string& file, std::string_view sample) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec) return file + ": cannot be read";
  if (size > kMaxFontBytes) return file + ": larger than any font (" + std::to_string(size) + " bytes)";
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (auto why = directoryProblem(bytes)) return file + ": " + *why;
  // Declared after `bytes`, which FreeType reads in place, so the face is destroyed first.
  FreeTypeFace face;
  if (FT_Init_FreeType(&face.library) != 0 ||
      FT_New_Memory_Face(face.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face.face) != 0)
    return file + ": FreeType cannot read the font";
  if (FT_Set_Pixel_Sizes(face.face, 0, 16) != 0) return file + ": the font cannot be sized";
  for (char32_t c : decodeUtf8(sample)) {
    // A space draws nothing, so the bitmap test below would reject it.
    if (c == U' ') continue;
    const FT_UInt glyph = FT_Get_Char_Index(face.face, c);
    if (glyph == 0)
      return file + ": the font has no letter " + codePoint(c);
    if (FT_Load_Glyph(face.face, glyph, FT_LOAD_RENDER) != 0 || !face.face->glyph->bitmap.buffer)
      return file + ": the font's letter " + codePoint(c) + " cannot be drawn";
  }
  return std::nullopt;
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
  // The descender is negative below the baseline: 1900 - (-500) gives 2400 units. `measure`
  // divides by this, hence the check for zero or less.
  face->lineUnits = static_cast<float>(face->face->ascender - face->face->descender);
  if (face->lineUnits <= 0) {
    error = file + ": the font has no line height";
    return nullptr;
  }
  return std::unique_ptr<FontMetrics>(new FontMetrics(std::move(face), std::move(file)));
}

FontMetrics::FontMetrics(std::unique_ptr<Face> face, std::string file)
    : face_(std::move(face)), file_(std::move(file)) {}

// Defined here because unique_ptr can delete `Face` only where the type is complete.
FontMetrics::~FontMetrics() = default;

// Looks the advance up in the cache first; a character the font lacks is measured with glyph 0, as
// the box shown for it.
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
  // With 2400 line units, size 24 gives 0.01, so an advance of 1200 units is 12 pixels.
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
    // Example with a wrap width of 10: a line of 6, a blank of 2 and a word of 4 make 12, so the
    // word starts a new line and the blank is dropped.
    if (wrapWidth > 0 && line > 0 && line + pending + word > wrapWidth) newLine();
    if (wrapWidth > 0 && line == 0 && word > wrapWidth) {
      // Cut between letters, as many to a line as fit (at least one).
      for (; i < end; ++i) {
        float a = advance(text[i]) * scale;
        // With a wrap width of 10 and letters of 4, two fit (8) and the third would make 12, so it
        // opens the next line.
        if (line > 0 && line + a > wrapWidth) newLine();
        line += a;
      }
      pending = 0;
      // The loop has moved `i` to `end`; the last piece stays in `line`, so a following word may
      // join it.
      continue;
    }
    line += pending + word;
    pending = 0;
    i = end;
  }
  // The last line never went through `newLine`, so its width is taken here. Empty text still
  // counts as one line: width 0, height `size`.
  extent.width = std::max(extent.width, line);
  extent.height = static_cast<float>(lines) * size;
  return extent;
}

// Control characters, such as line breaks, are skipped, and each missing character is listed once,
// in order of first appearance.
std::u32string FontMetrics::missingGlyphs(std::string_view utf8) const {
  std::u32string missing;
  for (char32_t c : decodeUtf8(utf8))
    if (c >= U' ' && FT_Get_Char_Index(face_->face, c) == 0 && missing.find(c) == std::u32string::npos)
      missing.push_back(c);
  return missing;
}

}  // namespace citybus
