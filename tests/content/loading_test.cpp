// The content pack loads as a whole, and a fault in a copy of it is reported with its file and
// the JSON pointer of the faulty value.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "content/content.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The car kit's demo comes last, after every scene the bus game counts by position.
TEST_F(Content, TheBuildListStartsUpThenTheMenuThenTheCitiesThenTheCarKitDemo) {
  EXPECT_EQ(engine.content().buildList(),
            (std::vector<std::string>{"Startup", "0-Menu", "SEHIR GUNDUZ", "SEHIR KARLI",
                                      "SEHIR GECE", "CarKit Demo"}));
}

TEST_F(Content, EverySceneOfTheBuildListLoadsAndRunsWithoutAFault) {
  for (const std::string& name : engine.content().buildList()) {
    SCOPED_TRACE(name);
    log::clear();
    open(name);
    engine.runFrames(5);
    EXPECT_EQ(engine.scenes().activeName(), name);
    EXPECT_EQ(faults(), std::vector<std::string>{});
  }
}

TEST_F(Content, EveryTemplateBuildsUnderItsOwnName) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(CITYBUS_CONTENT_DIR) / "templates")) {
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    SceneObject* made = nullptr;
    EXPECT_NO_THROW(made = &engine.content().instantiateOrThrow(name));
    if (made) {
      EXPECT_EQ(made->name(), name);
    }
    ++count;
  }
  EXPECT_GE(count, 6);  // the stop and the five buses at least
}

// A picture the content names but lacks is drawn as its material's colour alone: a bought
// body texture would show as a plain white bus.
TEST_F(Content, EveryPictureAMaterialOrAnImageNamesIsInTheContent) {
  std::vector<std::string> missing;
  std::function<void(const json&, const std::string&)> walk = [&](const json& j,
                                                                   const std::string& file) {
    if (j.is_object()) {
      for (const char* key : {"texture", "sprite"})
        if (j.contains(key) && j[key].is_string() &&
            !fs::exists(fs::path(CITYBUS_CONTENT_DIR) / "pictures" / (j[key].get<std::string>() + ".png")))
          missing.push_back(file + ": " + j[key].get<std::string>());
      for (const auto& [k, v] : j.items()) walk(v, file);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, file);
    }
  };
  int files = 0;
  for (const char* folder : {"templates", "scenes"})
    for (const auto& entry : fs::directory_iterator(fs::path(CITYBUS_CONTENT_DIR) / folder)) {
      std::ifstream in(entry.path());
      walk(json::parse(in), entry.path().filename().string());
      ++files;
    }
  EXPECT_GE(files, 10);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// ---- faults in a copy of the pack ---------------------------------------------------------

// A copy of the content folder in a temporary directory, removed afterwards.
class CopiedContent : public TempDir {
 public:
  CopiedContent() { copyFrom(CITYBUS_CONTENT_DIR); }

  std::string dir() const { return path(); }

  json read(const std::string& relative) const {
    std::ifstream in(path(relative));
    return json::parse(in);
  }
  void write(const std::string& relative, const json& doc) const {
    TempDir::write(relative, doc.dump(1));
  }
};

// The pointer of field `field` of the first component of type `type` in a file, depth first.
std::optional<json::json_pointer> firstField(const json& v, const std::string& type,
                                             const std::string& field,
                                             const json::json_pointer& at = json::json_pointer()) {
  if (v.is_object()) {
    if (v.value("type", "") == type && v.contains(field)) return at / field;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (auto p = firstField(*it, type, field, at / it.key())) return p;
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i)
      if (auto p = firstField(v[i], type, field, at / i)) return p;
  }
  return std::nullopt;
}

struct Break {
  const char* what;
  const char* file;   // the file that is broken, within the content folder
  const char* scene;  // the scene whose load must fail
  const char* type;
  const char* field;
  const char* value;  // JSON put in place of the field's value
  const char* below;  // added to the field's pointer for the reported one
  const char* message;
};

class BrokenCopy : public ::testing::TestWithParam<Break> {};

TEST_P(BrokenCopy, FailsTheLoadNamingTheFileAndThePointer) {
  const Break& b = GetParam();
  CopiedContent copy;
  json doc = copy.read(b.file);
  auto pointer = firstField(doc, b.type, b.field);
  ASSERT_TRUE(pointer) << b.file << " has no " << b.type << "." << b.field;
  doc[*pointer] = json::parse(b.value);
  copy.write(b.file, doc);

  Engine engine(optionsFor(copy.dir()));
  registerGameTypes(engine.types());
  log::clear();
  EXPECT_FALSE(engine.scenes().loadNow(b.scene));
  std::string expected = copy.path(b.file) + ":" + pointer->to_string() + b.below + ":";
  bool named = false, explained = false;
  for (const auto& line : log::lines()) {
    named = named || line.find(expected) != std::string::npos;
    explained = explained || line.find(b.message) != std::string::npos;
  }
  EXPECT_TRUE(named) << "no fault at " << expected;
  EXPECT_TRUE(explained) << "no \"" << b.message << "\"";
  EXPECT_EQ(engine.world().rootCount(), 0u) << "a faulty scene must build nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Content, BrokenCopy,
    ::testing::Values(
        Break{"time limit of a set-up as text", "scenes/SEHIR GECE.json", "SEHIR GECE",
              "StartPointScript", "time", R"("soon")", "", "must be a number"},
        Break{"route through a stop that is not there", "scenes/SEHIR KARLI.json", "SEHIR KARLI",
              "StartPointScript", "busStops", R"(["BusStops/Stop01", "BusStops/Nowhere"])", "/1",
              "names no object"},
        Break{"stop zone speed limit that is no number", "templates/bus_stop.json", "SEHIR GUNDUZ",
              "BusStopAreaScript", "maxSpeed", R"({"kmh": 5})", "", "must be a number"}),
    [](const auto& info) {
      std::string n;
      for (char c : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

}  // namespace
}  // namespace content
