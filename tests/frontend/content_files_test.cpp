// The front end's files: shaders for both profiles, the content's meshes, faulty meshes and
// input scripts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frontend/gltf_mesh.h"
#include "frontend/input_script.h"
#include "frontend/shaders.h"
#include "support/temp_dir.h"

using namespace citybus;

namespace {

TEST(Shaders, EachVariantCompilesAsDesktopGlsl330AndAsGlslEs300) {
  ASSERT_EQ(system("command -v glslangValidator >/dev/null 2>&1"), 0)
      << "glslangValidator is missing (package glslang-tools, installed by scripts/bootstrap)";
  TempDir scratch;
  for (const ShaderSource& s : allShaders())
    for (std::string_view variant : shaderVariants())
    for (ShaderProfile profile : {ShaderProfile::Desktop330, ShaderProfile::Es300}) {
      std::string file = scratch.path(std::string(s.name) +
                                      (s.stage == ShaderStage::Vertex ? ".vert" : ".frag"));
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
  EXPECT_GT(count, 10);
}

// A valid file's JSON, with its buffer cut or an index beyond its vertices.
TEST(Meshes, AFaultyFileIsRefusedNamingWhereItIsWrong) {
  // One triangle: three positions (36 bytes) and three 16-bit indices (6 bytes).
  auto file = [](int bufferLength, const std::string& data) {
    return R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes":
      {"POSITION": 0}, "indices": 1}]}], "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                      {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
      "buffers": [{"byteLength": )" + std::to_string(bufferLength) +
           R"(, "uri": "data:application/octet-stream;base64,)" + data + R"("}]})";
  };
  // 36 zero bytes of positions, then the indices 0 1 9; or the positions alone.
  const std::string farIndex = std::string(51, 'A') + "BAAkA";
  const std::string positionsOnly(48, 'A');
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"index past the vertices", file(42, farIndex), "index 9"},
      {"buffer cut short", file(36, positionsOnly), ""},
      {"not JSON", "{", ""},
  };
  TempDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(scratch.path("m.gltf")) << c.text;
    std::string error;
    EXPECT_FALSE(readGltf(scratch.path("m.gltf"), error));
    EXPECT_NE(error.find(scratch.path("m.gltf")), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

TEST(InputScripts, StepsReadInOrderWithFramesOrSeconds) {
  TempDir scratch;
  scratch.write("s.txt", "# a drive\n2 click Canvas/Play\n1.5s hold Vertical 1\n10 key w down\n"
                         "12 tap 10 20  # a corner\n");
  std::vector<std::string> errors;
  auto script = readInputScript(scratch.path("s.txt"), errors);
  ASSERT_TRUE(script);
  ASSERT_EQ(script->steps.size(), 4u);
  EXPECT_EQ(script->steps[0].kind, InputStep::Kind::Click);
  EXPECT_EQ(script->steps[0].name, "Canvas/Play");
  EXPECT_EQ(script->steps[0].frame, 2);
  EXPECT_EQ(script->steps[1].seconds, 1.5);
  EXPECT_EQ(script->steps[1].x, 1.0f);
  EXPECT_EQ(script->steps[2].x, 1.0f);
  EXPECT_EQ(script->steps[3].y, 20.0f);
}

TEST(InputScripts, EveryFaultIsReportedWithItsLine) {
  TempDir scratch;
  scratch.write("s.txt", "soon click A\n3 jump\n4 key w sideways\n5 hold Vertical lots\n"
                         "6 tap 1\n7 click A\n");
  std::vector<std::string> errors;
  EXPECT_FALSE(readInputScript(scratch.path("s.txt"), errors));
  ASSERT_EQ(errors.size(), 5u);
  for (int line = 1; line <= 5; ++line)
    EXPECT_NE(errors[line - 1].find("s.txt:" + std::to_string(line) + ":"), std::string::npos)
        << errors[line - 1];
}

}  // namespace
