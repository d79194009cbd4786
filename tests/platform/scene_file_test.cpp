/*
 * Writes small scene and template files into a content folder, loads them through the engine's
 * content loader, and checks the objects that result or the faults reported. A load parses the
 * file, builds its objects with fields and references filled in, and only then hands them to the
 * world, which is where creation hooks run. Panel and Gate are the component types the files use,
 * and they record what was set and called. The fault tests check the file, the place in it and the
 * message, and several also check that a failed load leaves the world empty. The last test calls
 * bindings made by hand, without any file.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/content_dir.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

// Counts creation hooks over all panels, so that a failed load can be shown to have run none. The
// fixture sets it back to zero.
int creations = 0;

// Has fields of many kinds that content can set, from numbers to lists of references, and
// operations taking an integer, a float, a text and nothing.
struct Panel : Behaviour {
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec3 offset;
  Color tint;
  std::vector<int> ids;
  Ref<SceneObject> target;
  Ref<Panel> other;
  std::vector<Ref<SceneObject>> stops;
  std::vector<Ref<Panel>> panels;
  std::vector<Binding> onClick;

  // From here on the members are results, left out of describe, so content cannot set them. The -1
  // values mean "not called", which tells that apart from the 0 that Close leaves.
  bool sawOtherAtCreation = false;
  int opened = -1;
  float speedSet = -1;
  std::string greeted;

  void onCreate() override {
    ++creations;
    // True only if the reference was filled in before this hook ran.
    sawOtherAtCreation = static_cast<bool>(other);
  }
  void Open(int n) { opened = n; }
  void SetSpeed(float s) { speedSet = s; }
  void Greet(const std::string& who) { greeted = who; }
  void Close() { opened = 0; }

  // Ties the names used in scene files to members. A key that is not listed here is a fault, as
  // the "cont" case below shows.
  static void describe(TypeBuilder<Panel>& t) {
    t.name("Panel");
    // A count outside 0 to 100 fails the load, although an int could hold it.
    t.field("count", &Panel::count).within(0, 100);
    t.field("speed", &Panel::speed);
    t.field("flag", &Panel::flag);
    t.field("label", &Panel::label);
    t.field("offset", &Panel::offset);
    t.field("tint", &Panel::tint);
    t.field("ids", &Panel::ids);
    t.field("target", &Panel::target);
    t.field("other", &Panel::other);
    t.field("stops", &Panel::stops);
    t.field("panels", &Panel::panels);
    t.field("onClick", &Panel::onClick);
    t.op("Open", &Panel::Open);
    t.op("SetSpeed", &Panel::SetSpeed);
    t.op("Greet", &Panel::Greet);
    t.op("Close", &Panel::Close);
  }
};

// A type that cannot work without its door and its label.
struct Gate : Component {
  Ref<SceneObject> door;
  std::string label;
  static void describe(TypeBuilder<Gate>& t) {
    t.name("Gate");
    // Leaving out a required reference is a fault, and so is giving an empty text for the label
    // below.
    t.field("door", &Gate::door).required();
    t.field("label", &Gate::label).required();
  }
};

class SceneFiles : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so the count starts at zero every time. The
  // scenes listed here are the ones loaded by name through the scene manager; load() opens files
  // by path and can use others.
  SceneFiles() {
    creations = 0;
    content.write("build.json", R"({"scenes": ["Start", "Menu"]})");
  }
  // Makes the engine on first use and hands back the same one afterwards. Both types are
  // registered before anything is built, since a scene naming an unregistered type fails.
  Engine& engine() {
    if (!engine_) {
      EngineOptions o;
      o.contentDir = content.path();
      engine_ = std::make_unique<Engine>(o);
      engine_->types().add<Panel>();
      engine_->types().add<Gate>();
    }
    return *engine_;
  }
  // Loads a scene by path and gives back the error text, or "" on success, so a test can check
  // either with one comparison.
  std::string load(const std::string& scene) {
    try {
      auto file = ContentLoader::parse(content.path("scenes/" + scene + ".json"));
      // The objects are built before adopt is called. If building throws, the world is never
      // touched.
      engine().world().adopt(engine().content().buildScene(*file));
      return "";
    } catch (const ContentError& e) {
      return e.what();
    }
  }

  // Declared before the engine and so destroyed after it: the folder object outlives the engine
  // that was given its path.
  ContentDir content;
  std::unique_ptr<Engine> engine_;
};

TEST_F(SceneFiles, FieldsAndReferencesAreSetBeforeAnyCreationHook) {
  content.scene("s", R"({"objects": [
    {"name": "Canvas", "components": [
      {"type": "Panel", "count": 3, "speed": 2, "flag": true, "label": "hi",
       "offset": [1, 2, 3], "tint": "#ff000080", "ids": [4, 5],
       "target": "Stops/Second", "other": "Canvas/Win",
       "stops": ["Stops/First", "Stops/Second", null],
       "panels": ["Canvas/Win", {"path": "Canvas", "type": "Panel"}],
       "onClick": [{"target": "Canvas/Win", "op": "Open", "arg": 7},
                   {"target": "Canvas/Win", "type": "Panel", "op": "SetSpeed", "arg": 2},
                   {"target": "Canvas/Win", "op": "Greet", "arg": "you"}]}],
     "children": [{"name": "Win", "active": false, "components": [{"type": "Panel"}]}]},
    {"name": "Stops", "position": [0, 0, 5], "rotation": [0, 90, 0],
     "children": [{"name": "First"}, {"name": "Second", "position": [0, 0, 1]}]}
  ]})");
  ASSERT_EQ(load("s"), "");
  World& w = engine().world();
  Panel* p = w.find("Canvas")->getComponent<Panel>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->speed, 2.0f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->offset, (Vec3{1, 2, 3}));
  // The last two digits of the tint are its alpha: hexadecimal 80 is 128, out of 255.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(p->ids, (std::vector<int>{4, 5}));
  EXPECT_TRUE(p->sawOtherAtCreation);
  EXPECT_EQ(creations, 1);  // the inactive child is not created yet

  SceneObject* second = w.find("Stops/Second");
  EXPECT_EQ(p->target.get(), second);
  // Stops is turned 90 degrees, so its child's one unit along +Z points along +X, and x is 0 + 1.
  EXPECT_NEAR(second->transform().position().x, 1, 1e-5);
  ASSERT_EQ(p->stops.size(), 3u);
  // A null in a list keeps its place as an empty reference, so the entries after it would not
  // shift.
  EXPECT_FALSE(p->stops[2]);
  // Win is inactive, so it is reached through its parent rather than by a search of the world.
  Panel* win = w.find("Canvas")->findChild("Win")->getComponent<Panel>();
  EXPECT_EQ(p->other.get(), win);
  ASSERT_EQ(p->panels.size(), 2u);
  // The long form, with path and type, may point back at the component that holds it.
  EXPECT_EQ(p->panels[1].get(), p);

  ASSERT_EQ(p->onClick.size(), 3u);
  // The calls arrive even though Win is inactive and its creation hook has not run. The integer 2
  // in the file reaches SetSpeed as a float.
  for (const auto& b : p->onClick) b.invoke();
  EXPECT_EQ(win->opened, 7);
  EXPECT_EQ(win->speedSet, 2.0f);
  EXPECT_EQ(win->greeted, "you");
}

// One faulty scene object and what must be said of it: a title for the test's name, the object's
// JSON, the JSON pointer to the fault, and a part of the message.
struct FaultCase {
  const char* what;
  const char* objects;
  const char* pointer;
  const char* message;
};

class ContentFaults : public SceneFiles, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ContentFaults, FailTheLoadWithFileAndPointerAndBuildNothing) {
  const FaultCase& c = GetParam();
  // The faulty object comes second, which is why the expected pointers begin with /objects/1. The
  // sound one before it gives references a target called "Ok", and its panel would raise the
  // creation count if anything were made in spite of the fault.
  content.scene("bad", std::string(R"({"objects": [{"name": "Ok", "components": [{"type": "Panel"}]},)") +
                           c.objects + "]}");
  std::string error = load("bad");
  // The colon after the pointer pins its end, so a fault reported deeper inside the same value
  // does not match.
  EXPECT_NE(error.find(content.path("scenes/bad.json") + ":" + c.pointer + ":"), std::string::npos)
      << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  EXPECT_EQ(engine().world().rootCount(), 0u);
  EXPECT_EQ(creations, 0);
}

// Most rows name "Ok" where they need a valid target, and the duplicate path row makes a second
// "Ok" so that the name fits two objects. Pointers follow JSON Pointer escaping, where "/" is
// written ~1 and "~" is written ~0, so the key a/b~c appears as a~1b~0c.
INSTANTIATE_TEST_SUITE_P(
    Each, ContentFaults,
    ::testing::Values(
        FaultCase{"unknown type", R"({"components": [{"type": "Nope"}]})",
                  "/objects/1/components/0/type", "unknown component type \"Nope\""},
        FaultCase{"unknown field", R"({"components": [{"type": "Panel", "cont": 1}]})",
                  "/objects/1/components/0/cont", "no field \"cont\""},
        FaultCase{"wrong value type", R"({"components": [{"type": "Panel", "count": 1.5}]})",
                  "/objects/1/components/0/count", "must be an integer"},
        FaultCase{"wrong list element", R"({"components": [{"type": "Panel", "ids": [1, "x"]}]})",
                  "/objects/1/components/0/ids/1", "must be integers"},
        FaultCase{"dangling reference", R"({"components": [{"type": "Panel", "target": "Ok/Gone"}]})",
                  "/objects/1/components/0/target", "names no object"},
        FaultCase{"duplicate path", R"({"name": "Ok", "components": [{"type": "Panel", "target": "Ok"}]})",
                  "/objects/1/components/0/target", "ambiguous"},
        FaultCase{"component missing", R"({"name": "Bare", "children": [{"name": "Plain"}],
                      "components": [{"type": "Panel", "other": "Bare/Plain"}]})",
                  "/objects/1/components/0/other", "has no Panel component"},
        FaultCase{"unknown operation",
                  R"({"components": [{"type": "Panel", "onClick": [{"target": "Ok", "op": "Fly"}]}]})",
                  "/objects/1/components/0/onClick/0/op", "operation \"Fly\""},
        FaultCase{"wrong argument",
                  R"({"components": [{"type": "Panel", "onClick": [{"target": "Ok", "op": "Open", "arg": "x"}]}]})",
                  "/objects/1/components/0/onClick/0/arg", "takes an integer"},
        FaultCase{"a later field of a child's second component",
                  R"({"children": [{}, {"components": [{"type": "Panel"},
                      {"type": "Panel", "speed": 2, "count": 1.5}]}]})",
                  "/objects/1/children/1/components/1/count", "must be an integer"},
        FaultCase{"unknown field written with pointer characters",
                  R"({"components": [{"type": "Panel", "a/b~c": 1}]})",
                  "/objects/1/components/0/a~1b~0c", "no field \"a/b~c\""},
        FaultCase{"unknown key", R"({"nmae": "x"})", "/objects/1/nmae", "unknown key"},
        FaultCase{"bad position", R"({"position": [1, 2]})", "/objects/1/position", "3 numbers"},
        FaultCase{"beyond a double", R"({"position": [1e309, 0, 0]})", "/objects/1/position/0",
                  "1e309 is beyond the range of a number"},
        FaultCase{"beyond a float", R"({"components": [{"type": "Panel", "speed": 1e39}]})",
                  "/objects/1/components/0/speed", "must be within"},
        FaultCase{"beyond an int", R"({"components": [{"type": "Panel", "ids": [3000000000]}]})",
                  "/objects/1/components/0/ids/0", "and 2147483647, not 3000000000"},
        FaultCase{"outside the field's range", R"({"components": [{"type": "Panel", "count": -1}]})",
                  "/objects/1/components/0/count", "field \"count\" must be within 0 and 100, not -1"},
        FaultCase{"no city is that big", R"({"position": [0, 2e6, 0]})", "/objects/1/position",
                  "within -1000000 and 1000000"},
        FaultCase{"key given twice", R"({"name": "a", "tag": "x", "name": "b"})", "/objects/1/name",
                  "the key \"name\" is given twice"},
        FaultCase{"required reference left out", R"({"components": [{"type": "Gate", "label": "x"}]})",
                  "/objects/1/components/0/door", "\"door\" is required: Gate cannot work without it"},
        FaultCase{"required text empty",
                  R"({"components": [{"type": "Gate", "door": "Ok", "label": ""}]})",
                  "/objects/1/components/0/label", "\"label\" is required"},
        FaultCase{"missing template", R"({"template": "gone"})", "/objects/1/template",
                  "template \"gone\" cannot be loaded"},
        FaultCase{"argument beyond an int",
                  R"({"components": [{"type": "Panel", "onClick": [{"target": "Ok", "op": "Open", "arg": 1e10}]}]})",
                  "/objects/1/components/0/onClick/0/arg", "takes an integer"}),
    [](const auto& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores, so "unknown type" becomes
      // "unknown_type". The cast is needed because isalnum is undefined for negative char values.
      for (char c : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// Files no real content comes near: each fails its load quickly, without exhausting the stack
// or the memory.
TEST_F(SceneFiles, ARequiredFieldGivenLoads) {
  // The counterpart of the two required-field faults above: with a door that exists and a label
  // that is not empty, Gate loads.
  content.scene("s", R"({"objects": [{"name": "Door"},
      {"name": "G", "components": [{"type": "Gate", "door": "Door", "label": "in"}]}]})");
  EXPECT_EQ(load("s"), "");
  EXPECT_EQ(engine().world().find("G")->getComponent<Gate>()->door.get(),
            engine().world().find("Door"));
}

TEST_F(SceneFiles, LimitsNoContentReachesFailTheLoad) {
  // Each level opens an object and an array, two levels of JSON for one of objects. At 40 deep the
  // text nests about 83 levels, within the 128 allowed, so it is the limit of 32 objects that
  // stops it; at 10,000 the JSON limit comes first.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return R"({"objects": [)" + s + "]}";
  };
  // The template holds itself four times, so each level has four times as many objects as the
  // last: 4, 16, 64 and so on. The depth limit has to end this.
  content.templ("four", R"({"object": {"children": [
    {"template": "four"}, {"template": "four"}, {"template": "four"}, {"template": "four"}]}})");
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"children 10,000 deep", nested(10000), "nests deeper than 128 levels"},
      {"children 40 deep", nested(40), "objects nest deeper than 32 levels"},
      {"arrays 100,000 deep",
       R"({"objects": [{"position": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}",
       "nests deeper than 128 levels"},
      {"a template of itself four times", R"({"objects": [{"template": "four"}]})",
       "nests more than 8 templates deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same scene file and is parsed anew.
    content.scene("huge", c.text);
    std::string error = load("huge");
    // The failure output is cut to 500 characters, since these inputs are huge.
    EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 500);
    EXPECT_EQ(engine().world().rootCount(), 0u);
  }
}

TEST_F(SceneFiles, ALoadBuildingTooManyObjectsStopsAtTheLimitAndSaysSo) {
  std::string many = R"({"objects": [)";
  // Each entry is an object with nine children, so 2100 entries make 21,000 objects, just over the
  // limit. They are spread wide and shallow to stay clear of the depth limits.
  for (int i = 0; i < 2100; ++i) many += std::string(i ? "," : "") + R"({"children": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})";
  content.scene("many", many + "]}");
  std::string error = load("many");
  EXPECT_NE(error.find("more than 20000 objects"), std::string::npos) << error.substr(0, 500);
}

TEST_F(SceneFiles, EveryFaultIsCountedButOnlyTheFirstHundredAreListed) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < 500; ++i) text += std::string(i ? "," : "") + R"({"nmae": 1})";
  content.scene("noisy", text + "]}");
  // Catches the error here instead of using load(), because the list of faults is needed and not
  // just the text.
  try {
    auto file = ContentLoader::parse(content.path("scenes/noisy.json"));
    engine().content().buildScene(*file);
    FAIL() << "the load should fail";
  } catch (const ContentError& e) {
    // Each of the 500 objects has one unknown key. The first 100 faults are listed and one closing
    // entry counts the other 400, which makes 101.
    ASSERT_EQ(e.faults().size(), ContentFaultList::kMaxReported + 1);
    EXPECT_EQ(e.faults().back().message, "and 400 more faults");
  }
}

TEST_F(SceneFiles, AFaultFoundWhileParsingInTheBackgroundFailsThatLoadOnly) {
  content.scene("Start", R"({"objects": [{"name": "Here"}]})");
  // 1e309 is valid JSON but more than a double can hold, so the fault comes from reading the file
  // and not from building its objects.
  content.scene("Menu", R"({"objects": [{"name": "Far", "position": [1e309, 0, 0]}]})");
  ASSERT_TRUE(engine().scenes().loadNow("Start"));
  log::clear();
  auto load = engine().scenes().loadAsync("Menu");
  engine().runFrames(3);
  // A background load reports failure through its handle and the log, and the scene that was there
  // before stays.
  EXPECT_TRUE(load->failed());
  EXPECT_NE(engine().world().find("Here"), nullptr);
  EXPECT_TRUE(log::contains("Menu.json:/objects/0/position/0: the number 1e309 is beyond"));
}

TEST_F(SceneFiles, AllFaultsOfAFileAreReportedTogether) {
  content.scene("bad", R"({"objects": [
    {"components": [{"type": "Nope"}, {"type": "Panel", "count": "3", "target": "Missing"}]}]})");
  // The three faults are the unknown type, the count given as text and the target that names
  // nothing. Neither a bad component nor a bad field stops the search for more.
  try {
    auto file = ContentLoader::parse(content.path("scenes/bad.json"));
    engine().content().buildScene(*file);
    FAIL() << "the load should fail";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.faults().size(), 3u) << e.what();
  }
}

TEST_F(SceneFiles, UnreadableAndMalformedFilesNameTheFile) {
  content.scene("broken", "{\"objects\": [");
  // No file called missing was written, whereas broken exists but ends in the middle of its list.
  EXPECT_NE(load("missing").find("missing.json: cannot be read"), std::string::npos);
  std::string error = load("broken");
  EXPECT_NE(error.find("broken.json: is not valid JSON"), std::string::npos) << error;
}

TEST_F(SceneFiles, TemplatesResolveReferencesWithinEachInstance) {
  content.templ("bus", R"({"object": {"name": "bus", "tag": "Player", "components": [
      {"type": "Panel", "target": "bus/Body"}],
      "children": [{"name": "Body"}]}})");
  World& w = engine().world();
  // Both instances hold an object called Body, and the template's path "bus/Body" must find the
  // one in its own instance, not the first in the world.
  SceneObject* a = engine().content().instantiate("bus", Vec3{5, 0, 0}, Quat::euler(0, 90, 0));
  SceneObject* b = engine().content().instantiate("bus");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getComponent<Panel>()->target.get(), a->findChild("Body"));
  EXPECT_EQ(b->getComponent<Panel>()->target.get(), b->findChild("Body"));
  EXPECT_EQ(a->transform().position().x, 5);
  EXPECT_EQ(w.findAllWithTag("Player").size(), 2u);
  // One panel for each instance: instantiate puts the objects in the world itself, with no adopt
  // call by the test.
  EXPECT_EQ(creations, 2);

  log::clear();
  // Unlike buildScene, which throws, a failed instantiate gives null and logs the fault.
  EXPECT_EQ(engine().content().instantiate("nothing"), nullptr);
  EXPECT_TRUE(log::contains("nothing.json: cannot be read"));
}

// A fault inside a template names the template's own file and the place in it, however deep
// and however often the template is used.
TEST_F(SceneFiles, AFaultInATemplateNamesTheTemplateFile) {
  content.templ("sign", R"({"object": {"name": "sign", "children": [{"name": "Board",
      "components": [{"type": "Panel", "speed": 1}, {"type": "Panel", "count": "many"}]}]}})");
  // The template is used once at the top and once inside another object. The expected pointer
  // starts at /object, the template's own root, and has nothing of the scene's path.
  content.scene("street", R"({"objects": [{"template": "sign"}, {"children": [{"template": "sign"}]}]})");
  std::string error = load("street");
  const std::string at = content.path("templates/sign.json") + ":/object/children/0/components/1/count:";
  EXPECT_NE(error.find(at), std::string::npos) << error;
  // Searches again from just past the first match, so both uses must report the fault.
  EXPECT_NE(error.find(at, error.find(at) + 1), std::string::npos) << error;
  EXPECT_EQ(engine().world().rootCount(), 0u);
}

TEST_F(SceneFiles, SceneNodesMayStartFromATemplate) {
  content.templ("stop", R"({"object": {"name": "stop", "components": [
      {"type": "Panel", "target": "stop/Zone"}], "children": [{"name": "Zone"}]}})");
  // The scene gives the instance its own name and position. The template's inner path still says
  // "stop/Zone" and resolves, while the rest of the scene reaches the same object as "Stop1/Zone".
  content.scene("city", R"({"objects": [
    {"name": "Stop1", "template": "stop", "position": [10, 0, 0]},
    {"name": "Route", "components": [{"type": "Panel", "stops": ["Stop1", "Stop1/Zone"]}]}]})");
  ASSERT_EQ(load("city"), "");
  World& w = engine().world();
  SceneObject* stop = w.find("Stop1");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->transform().position().x, 10);
  EXPECT_EQ(stop->getComponent<Panel>()->target.get(), stop->findChild("Zone"));
  EXPECT_EQ(w.find("Route")->getComponent<Panel>()->stops[1].get(), stop->findChild("Zone"));
}

}  // namespace

namespace {

TEST(Bindings, ArgumentsAreConvertedOrRefusedWhenCalled) {
  Engine engine;
  auto& panel = engine.world().create("p").addComponent<Panel>();
  const TypeInfo& type = typeInfo<Panel>();
  // A binding is a target, an operation and an argument. The integer 3 is accepted for a float and
  // arrives as 3.0.
  Binding toFloat{Ref<Component>(&panel), type.operation("SetSpeed"), Argument{3}};
  toFloat.invoke();
  EXPECT_EQ(panel.speedSet, 3.0f);
  log::clear();
  Binding wrong{Ref<Component>(&panel), type.operation("Open"), Argument{std::string("x")}};
  wrong.invoke();
  // A text is not turned into an integer: the operation is not called, so the value is still -1,
  // and the refusal is logged rather than thrown.
  EXPECT_EQ(panel.opened, -1);
  EXPECT_TRUE(log::contains("\"Open\" takes an integer"));
}

}  // namespace
