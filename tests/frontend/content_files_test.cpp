// The front end's files: shaders for both profiles, the content's meshes, pictures and sounds,
// the interface's font, and damaged ones of each, and input scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "frontend/gltf_mesh.h"
#include "frontend/input_script.h"
#include "frontend/png_file.h"
#include "frontend/shaders.h"
#include "frontend/wav_file.h"
#include "platform/font_metrics.h"
#include "platform/random.h"
#include "support/temp_dir.h"

using namespace citybus;

namespace {

// Each combination of shader, profile and variant goes to a scratch file, and the external
// validator's exit status decides the case. Its output is kept in a log so that a failure shows
// the validator's own messages beside the shader's name.
TEST(Shaders, EachVariantCompilesAsDesktopGlsl330AndAsGlslEs300) {
  // Checked once up front, as a missing program would otherwise fail each run below and look like
  // a broken shader.
  ASSERT_EQ(system("command -v glslangValidator >/dev/null 2>&1"), 0)
      << "glslangValidator is missing (package glslang-tools, installed by scripts/bootstrap)";
  TempDir scratch;
  for (const ShaderSource& s : allShaders())
    for (std::string_view variant : shaderVariants())
    for (ShaderProfile profile : {ShaderProfile::Desktop330, ShaderProfile::Es300}) {
      // The validator takes the stage from the file's extension, so .vert and .frag are needed,
      // not decoration.
      std::string file = scratch.path(std::string(s.name) +
                                      (s.stage == ShaderStage::Vertex ? ".vert" : ".frag"));
      // The unnamed stream is destroyed at the semicolon, which flushes and closes the file before
      // the validator opens it.
      std::ofstream(file) << sourceFor(s, profile, variant);
      std::string log = scratch.path("log");
      int status = system(("glslangValidator '" + file + "' > '" + log + "' 2>&1").c_str());
      std::ifstream in(log);
      std::string out((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(status, 0) << s.name << (profile == ShaderProfile::Es300 ? " (ES 3.00)" : " (3.30)")
                           << " " << variant << ":\n" << out;
    }
}

TEST(Meshes, EveryMeshOfTheContentReadsWithWholeTriangles) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CITYBUS_CONTENT_DIR "/meshes")) {
    std::string error;
    auto mesh = readGltf(entry.path().string(), error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->indices.size() % 3, 0u) << entry.path();
    ++count;
  }
  // An empty folder would run the loop zero times and pass unnoticed, so at least 11 files must
  // have been read.
  EXPECT_GT(count, 10);
}

// A city's ground leaves out what its streets and pavements cover, so together they must still
// cover every spot of the city seen from above, or the sky shows through the hole.
TEST(Meshes, EachCitysGroundStreetsAndPavementsTogetherCoverTheCity) {
  // The grid runs from -260 to 260 in x and z, 520 / 0.25 = 2080 cells a side. Every cell must end
  // up covered, the corners too, so a larger kReach asks the ground meshes to reach further out as
  // well.
  constexpr float kCell = 0.25f, kReach = 260;  // beyond the largest city's outer roads
  constexpr int kSide = static_cast<int>(2 * kReach / kCell);
  int cities = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CITYBUS_CONTENT_DIR "/meshes")) {
    std::string name = entry.path().stem().string();
    if (!name.starts_with("ground_")) continue;
    ++cities;
    std::vector<bool> covered(static_cast<size_t>(kSide) * kSide);
    // The prefix "ground_" is 7 characters long; what follows it picks the streets and pavements
    // of the same city.
    const std::string city = name.substr(7);
    for (std::string file : {name, "streets_" + city, "pavements_" + city}) {
      std::string error;
      auto mesh = readGltf(CITYBUS_CONTENT_DIR "/meshes/" + file + ".gltf", error);
      ASSERT_TRUE(mesh) << error;
      // Marks the cells whose centres an upward face holds, seen from above, row by row.
      for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const MeshVertex* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &mesh->vertices[mesh->indices[i + k]];
        // For a unit normal, y below 0.5 means a face steeper than 60 degrees or turned downwards,
        // which gives no cover from above. The first corner's normal decides for the whole face.
        if (v[0]->normal[1] < 0.5f) continue;
        // Turns a coordinate into a cell number: 0 gives 260 / 0.25 = 1040, whose centre lies at
        // 0.125. The clamp keeps faces that reach beyond the grid from indexing outside `covered`.
        auto cellOf = [](float at) {
          return std::clamp(static_cast<int>((at + kReach) / kCell), 0, kSide - 1);
        };
        const float low = std::min({v[0]->position[2], v[1]->position[2], v[2]->position[2]});
        const float high = std::max({v[0]->position[2], v[1]->position[2], v[2]->position[2]});
        for (int row = cellOf(low); row <= cellOf(high); ++row) {
          const float pz = (row + 0.5f) * kCell - kReach;
          // Starts as an empty span, with from above to, so that the first crossing found sets
          // both ends.
          float from = INFINITY, to = -INFINITY;  // where the row's line crosses the face
          for (int k = 0; k < 3; ++k) {
            const float *p = v[k]->position, *q = v[(k + 1) % 3]->position;
            // An edge counts only when its ends lie on different sides of the line, with a corner
            // exactly on the line put on the lower side. A triangle thus gives two crossings or
            // none, and an edge along the row never reaches the division by zero below.
            if ((p[2] <= pz) == (q[2] <= pz)) continue;
            // Linear interpolation along the edge: from x 0, z 0 to x 4, z 2, a row at z 0.5 is
            // crossed at x = 4 * 0.5 / 2 = 1.
            const float x = p[0] + (q[0] - p[0]) * (pz - p[2]) / (q[2] - p[2]);
            from = std::min(from, x), to = std::max(to, x);
          }
          // No edge crossed this row's centre line, so the span is still infinite and must not
          // reach cellOf.
          if (from > to) continue;
          for (int col = cellOf(from); col <= cellOf(to); ++col) {
            const float px = (col + 0.5f) * kCell - kReach;
            // The first and last cells may have their centres just outside the span, so each
            // centre is tested again. Both ends are inclusive, so a centre on an edge counts as
            // covered.
            if (px >= from && px <= to) covered[static_cast<size_t>(row) * kSide + col] = true;
          }
        }
      }
    }
    // Counts all the uncovered cells, but keeps the place of the first one only, to say where to
    // look.
    int open = 0;
    float firstX = 0, firstZ = 0;
    for (int row = 0; row < kSide; ++row)
      for (int col = 0; col < kSide; ++col)
        if (!covered[static_cast<size_t>(row) * kSide + col] && open++ == 0)
          firstX = (col + 0.5f) * kCell - kReach, firstZ = (row + 0.5f) * kCell - kReach;
    EXPECT_EQ(open, 0) << name << ": " << open << " spots open, the first at x " << firstX
                       << ", z " << firstZ;
  }
  // Guards against a renamed or absent ground mesh, which the loop would skip without a word.
  EXPECT_EQ(cities, 3);
}

// A valid file's JSON, with its buffer cut, an index beyond its vertices, counts that would
// wrap a 64-bit bounds check, a stride shorter than its elements, or nesting past any mesh.
TEST(Meshes, AFaultyFileIsRefusedNamingWhereItIsWrong) {
  // One triangle: three positions (36 bytes) and three 16-bit indices (6 bytes).
  struct Shape {
    // Counts are held as text because they are pasted into the JSON, and two of the cases need
    // numbers too large for the usual integer types.
    std::string positions = "3", indices = "3", stride = "";
  };
  // Builds a glTF file with its buffer embedded as base64. Positions take bytes 0 to 35 and
  // indices bytes 36 to 41, so a whole buffer has 42 bytes; `shape` alters the claims about them
  // without touching the data.
  auto file = [](int bufferLength, const std::string& data, const Shape& shape = {}) {
    return R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes":
      {"POSITION": 0}, "indices": 1}]}], "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": )" + shape.positions +
           R"(, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5123, "count": )" + shape.indices +
           R"(, "type": "SCALAR"}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36)" + shape.stride + R"(},
                      {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
      "buffers": [{"byteLength": )" + std::to_string(bufferLength) +
           R"(, "uri": "data:application/octet-stream;base64,)" + data + R"("}]})";
  };
  // 36 zero bytes of positions, then the indices 0 1 9 (or 0 1 2); or the positions alone.
  const std::string farIndex = std::string(51, 'A') + "BAAkA";
  // 51 + 5 = 56 base64 characters make 42 bytes, at 4 characters for 3 bytes.
  const std::string triangle = std::string(51, 'A') + "BAAIA";
  const std::string positionsOnly(48, 'A');
  // (count - 1) x 12 and (count - 1) x 2 are 0 modulo 2^64.
  Shape wrappingPositions, wrappingIndices, shortStride;
  wrappingPositions.positions = "4611686018427387905";
  wrappingIndices.indices = "9223372036854775809";
  // The text goes inside the positions' buffer view, hence its leading comma. Three 4-byte floats
  // need 12 bytes, so a stride of 4 would make the positions overlap.
  shortStride.stride = R"(, "byteStride": 4)";
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  };
  // The cut buffer states its true length of 36, so its fault is the index view, which starts
  // where the buffer ends. The nested arrays are balanced, so their depth is what is wrong with
  // them.
  const Case cases[] = {
      {"index past the vertices", file(42, farIndex), "index 9"},
      {"buffer cut short", file(36, positionsOnly), ""},
      {"not JSON", "{", ""},
      {"a position count that wraps", file(42, triangle, wrappingPositions), "past the end"},
      {"an index count that wraps", file(42, triangle, wrappingIndices), "past the end"},
      {"a stride shorter than a position", file(42, triangle, shortStride), "shorter than"},
      {"20,000 nested arrays", std::string(20000, '[') + std::string(20000, ']'),
       "nests deeper than 64 levels"},
  };
  TempDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(scratch.path("m.gltf")) << c.text;
    std::string error;
    EXPECT_FALSE(readGltf(scratch.path("m.gltf"), error));
    // The message must name the file as well as the fault.
    EXPECT_NE(error.find(scratch.path("m.gltf")), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
  // The control: the same builder with unaltered claims must be read, which shows that the
  // refusals above come from the altered parts.
  std::ofstream(scratch.path("m.gltf")) << file(42, triangle);
  std::string error;
  EXPECT_TRUE(readGltf(scratch.path("m.gltf"), error)) << error;
}

// The bytes of a PNG chunk: its length, type, data and CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
  // PNG stores its numbers with the highest byte first.
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)};
  };
  std::string body = type + data;
  // The standard CRC-32, bit by bit: it starts with all bits set, is inverted at the end, and
  // covers the type and data but not the length.
  uint32_t c = 0xffffffffu;
  for (unsigned char b : body) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  return be32(static_cast<uint32_t>(data.size())) + body + be32(c ^ 0xffffffffu);
}

TEST(Pictures, AFileTooSmallForThePictureItClaimsIsRefusedBeforeItsPixelsAreMade) {
  auto header = [&](uint32_t side) {
    std::string ihdr{char(side >> 24), char(side >> 16 & 0xff), char(side >> 8 & 0xff),
                     char(side & 0xff)};
    // The right side is built first, so the four bytes of `side` appear twice, as width and
    // height; with the five settings that makes the 13 bytes of an IHDR.
    ihdr += ihdr + std::string{8, 6, 0, 0, 0};  // 8-bit RGBA
    // An empty deflate stream: no rows at all.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", "");
  };
  TempDir scratch;
  // As RGBA this claims 8192 * 8192 * 4 bytes, 256 MiB, from a file of 65 bytes.
  const std::string claim = header(8192);
  EXPECT_LT(claim.size(), 100u);
  std::ofstream(scratch.path("p.png"), std::ios::binary) << claim;
  std::string error;
  EXPECT_FALSE(readPng(scratch.path("p.png"), error));
  EXPECT_NE(error.find(scratch.path("p.png") + ": 8192 x 8192 pixels cannot come from a file of " +
                       std::to_string(claim.size()) + " bytes"),
            std::string::npos)
      << error;
  // The content's own pictures must still pass, so the size check cannot be made too strict.
  for (const auto& entry : std::filesystem::directory_iterator(CITYBUS_CONTENT_DIR "/pictures")) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_TRUE(readPng(entry.path().string(), error)) << error;
  }
}

TEST(Sounds, DataThatIsNotWholeFramesIsWarnedAboutAndCutToThem) {
  // WAV numbers have their lowest byte first: le(22050, 4) gives 0x22, 0x56, 0, 0.
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xff);
    return out;
  };
  // 16-bit stereo: 4-byte frames, and 7 bytes of data.
  std::string fmt = le(1, 2) + le(2, 2) + le(22050, 4) + le(88200, 4) + le(4, 2) + le(16, 2);
  // The data chunk states 7 bytes, and the zero after them is the padding that RIFF wants behind a
  // chunk of odd length; the stated length leaves it out.
  std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(7, 4) +
                     std::string(7, '\x11') + '\0';
  TempDir scratch;
  std::ofstream(scratch.path("s.wav"), std::ios::binary)
      << "RIFF" << le(static_cast<uint32_t>(body.size()), 4) << body;
  std::string error, warning;
  auto sound = readWav(scratch.path("s.wav"), error, warning);
  ASSERT_TRUE(sound) << error;
  // One whole frame fits in 7 bytes, so 4 bytes stay and 3 are dropped.
  EXPECT_EQ(sound->samples.size(), 4u);
  EXPECT_EQ(warning, scratch.path("s.wav") +
                         ": data: 7 bytes are not whole 4-byte frames; the last 3 are left out");
  for (const auto& entry : std::filesystem::directory_iterator(CITYBUS_CONTENT_DIR "/sounds")) {
    SCOPED_TRACE(entry.path().string());
    // Emptied so that the damaged file's warning cannot be taken for one about this sound.
    warning.clear();
    EXPECT_TRUE(readWav(entry.path().string(), error, warning)) << error;
    EXPECT_EQ(warning, "");
  }
}

TEST(Fonts, AFontIsCheckedBeforeUseAndADamagedOneIsRefusedWithItsFault) {
  const std::string font = fontFile();
  ASSERT_FALSE(font.empty()) << "DejaVu Sans is missing (package fonts-dejavu-core)";
  const std::string sample = "Aa ğŞ Ωω Жж";
  EXPECT_EQ(fontProblem(font, sample), std::nullopt);
  std::ifstream in(font, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // A fixed seed gives the same garbage on each run, so a failure can be repeated.
  Random random(5);
  // The first 12 bytes are the font's real header, so the file gets past the signature and the
  // damage starts in the table directory.
  std::string garbled = bytes.substr(0, 12);
  for (int i = 0; i < 4096; ++i) garbled += static_cast<char>(random.range(0, 256));
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"no bytes", "", "too short for a font"},
      {"garbled past its header", garbled, ""},
      {"cut in half", bytes.substr(0, bytes.size() / 2), "reaches past the end of the file"},
      {"not a font", std::string(4096, 'x'), "not a TrueType or OpenType font"},
  };
  TempDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(scratch.path("f.ttf"), std::ios::binary) << c.bytes;
    std::optional<std::string> problem = fontProblem(scratch.path("f.ttf"), sample);
    ASSERT_TRUE(problem);
    // Position 0: the message has to begin with the path, not merely contain it.
    EXPECT_EQ(problem->find(scratch.path("f.ttf") + ": "), 0u) << *problem;
    EXPECT_NE(problem->find(c.fault), std::string::npos) << *problem;
  }
  // The bytes are U+4E00 in UTF-8. value_or turns an absent problem into a failed expectation
  // instead of a read of an empty optional.
  EXPECT_NE(fontProblem(font, "\xe4\xb8\x80").value_or("").find("has no letter U+4E00"),
            std::string::npos);
}

TEST(InputScripts, StepsReadInOrderWithFramesOrSeconds) {
  TempDir scratch;
  scratch.write("s.txt", "# a drive\n2 click Canvas/Play\n1.5s hold Vertical 1\n10 key w down\n"
                         "12 tap 10 20  # a corner\n");
  std::vector<std::string> errors;
  auto script = readInputScript(scratch.path("s.txt"), errors);
  ASSERT_TRUE(script);
  // Five lines give four steps, as the line that is only a comment makes none.
  ASSERT_EQ(script->steps.size(), 4u);
  EXPECT_EQ(script->steps[0].kind, InputStep::Kind::Click);
  EXPECT_EQ(script->steps[0].name, "Canvas/Play");
  EXPECT_EQ(script->steps[0].frame, 2);
  EXPECT_EQ(script->steps[1].seconds, 1.5);
  // x serves several kinds of step: the amount for a hold, 1 for a key going down, and the pixel's
  // X for a tap.
  EXPECT_EQ(script->steps[1].x, 1.0f);
  EXPECT_EQ(script->steps[2].x, 1.0f);
  EXPECT_EQ(script->steps[3].y, 20.0f);
}

TEST(InputScripts, EveryFaultIsReportedWithItsLine) {
  TempDir scratch;
  scratch.write("s.txt", "soon click A\n3 jump\n4 key w sideways\n5 hold Vertical lots\n"
                         "6 tap 1\n1e30 click A\n1e30s click A\n8 key wibble down\n"
                         "9 hold Throttle 1\n" + std::string(1001, 'x') + "\n11 click A\n");
  std::vector<std::string> errors;
  EXPECT_FALSE(readInputScript(scratch.path("s.txt"), errors));
  ASSERT_EQ(errors.size(), 10u);
  const char* said[] = {"neither a frame number", "unknown step", "\"down\" or \"up\"",
                        "takes a number", "takes a pixel X Y", "later than any run",
                        "later than any run", "no key is named \"wibble\"",
                        "nothing to hold is named \"Throttle\"", "longer than 1000 characters"};
  for (int line = 1; line <= 10; ++line) {
    EXPECT_NE(errors[line - 1].find("s.txt:" + std::to_string(line) + ": "), std::string::npos)
        << errors[line - 1];
    EXPECT_NE(errors[line - 1].find(said[line - 1]), std::string::npos) << errors[line - 1];
  }
}

TEST(InputScripts, KeysTakeTheKeyboardsNamesWhateverTheirCase) {
  TempDir scratch;
  // In the second line UP is the arrow key and up its release; names are stored in lower case.
  scratch.write("s.txt", "1 key Space down\n2 key UP up\n");
  std::vector<std::string> errors;
  auto script = readInputScript(scratch.path("s.txt"), errors);
  ASSERT_TRUE(script);
  EXPECT_EQ(script->steps[0].name, "space");
  EXPECT_EQ(script->steps[1].name, "up");
}

TEST(InputScripts, WhatIsNoScriptIsRefusedWithinBounds) {
  TempDir scratch;
  std::string many;
  for (int i = 0; i < 30; ++i) many += "x click A\n";
  scratch.write("many.txt", many);
  struct Case {
    std::string path;
    size_t errors;
    const char* said;
  };
  // /dev/zero never ends and has no line breaks, so the reader has to stop at its size limit
  // rather than look for an end.
  const Case cases[] = {
      {scratch.path(), 1, "is a folder, not a script"},
      {"/dev/zero", 1, "longer than 1024 KiB"},
      {scratch.path("many.txt"), 21, "10 more faulty lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> errors;
    EXPECT_FALSE(readInputScript(c.path, errors));
    ASSERT_EQ(errors.size(), c.errors);
    EXPECT_NE(errors.back().find(c.said), std::string::npos) << errors.back();
  }
}

}  // namespace
