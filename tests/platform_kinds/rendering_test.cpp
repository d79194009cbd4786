/*
 * Checks the rendering types: texture sizes, quality levels, and renderers that share materials.
 * The scene tests load fixture files, in which renderers name their materials by reference, and
 * then change a material through one pointer and read it through another. The last test builds a
 * faulty scene and reads the faults from the error thrown.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

EngineOptions fixtureContent() {
  EngineOptions o;
  o.contentDir = CITYBUS_FIXTURE_DIR "/platform_kinds";
  return o;
}

TEST(Texture, AcceptsOnlyPixelsThatFitItsSize) {
  struct Case { int w, h; size_t bytes; bool ok; };
  // A pixel takes 4 bytes, so 2 x 3 needs exactly 24. The size -2 x -3 also multiplies out to 24,
  // so the signs have to be checked apart from the product.
  const Case cases[] = {
      {2, 3, 24, true}, {0, 0, 0, true}, {2, 3, 23, false}, {2, 3, 25, false},
      {-2, -3, 24, false},
      // 65536 × 65536 × 4 is 0 in 32 bits.
      {65536, 65536, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " with " +
                 std::to_string(c.bytes));
    // Building the texture inside a lambda puts off the constructor until the expectation that
    // must see it throw.
    auto make = [&] { return Texture(c.w, c.h, std::vector<uint8_t>(c.bytes)); };
    if (c.ok) EXPECT_EQ(make().pixels().size(), c.bytes);
    else EXPECT_THROW(make(), std::invalid_argument);
  }
}

TEST(QualitySettings, KeepsTheLevelWithinTheLevelsThereAre) {
  QualitySettings q;
  ASSERT_EQ(q.count(), 6);
  EXPECT_EQ(q.names()[5], "Ultra");
  q.setLevel(5);
  EXPECT_EQ(q.level(), 5);

  log::clear();
  // The two ends differ: a level past the last is refused with a message and the old one stays,
  // while a negative level becomes 0.
  q.setLevel(9);
  EXPECT_EQ(q.level(), 5);
  EXPECT_TRUE(log::contains("quality level 9 does not exist"));
  q.setLevel(-1);
  EXPECT_EQ(q.level(), 0);
}

TEST(Renderer, SharesMaterialsAndLoadsThemFromAFile) {
  Engine engine(fixtureContent());
  ASSERT_TRUE(engine.scenes().loadNow("Bus"));
  World& w = engine.world();
  auto* body = w.find("Bus/Body")->getComponent<Renderer>();
  auto* door = w.find("Bus/Door")->getComponent<Renderer>();
  auto* red = w.find("Bus/Paints/Red")->getComponent<Material>();
  auto* blue = w.find("Bus/Paints/Blue")->getComponent<Material>();
  // Stops the test here if a component is missing, since the pointers are followed below.
  ASSERT_TRUE(body && door && red && blue);

  ASSERT_EQ(body->materials.size(), 2u);
  EXPECT_EQ(body->material(), red);
  EXPECT_EQ(body->materials[1].get(), blue);
  EXPECT_EQ(blue->texture, "stripes");
  EXPECT_EQ(red->color, (Color{1, 0, 0, 1}));

  // One material, two renderers: a repaint shows on both.
  red->color = Color{0, 1, 0, 1};
  EXPECT_EQ(door->material()->color, (Color{0, 1, 0, 1}));

  door->setMaterial(blue);
  EXPECT_EQ(door->material(), blue);
  // The new material takes the place of the old one in the list instead of being added to it, and
  // the body, which shared the old one, keeps it.
  EXPECT_EQ(door->materials.size(), 1u);
  EXPECT_EQ(body->material(), red);

  auto* lens = w.find("Camera")->getComponent<LensDirt>();
  ASSERT_NE(lens, nullptr);
  EXPECT_FALSE(lens->enabled());
  EXPECT_EQ(w.find("Camera")->getComponent<Camera>()->fieldOfView, 50);
}

TEST(Renderer, AnEmptyRendererTakesTheMaterialItIsGiven) {
  Engine engine;
  SceneObject& o = engine.world().create("Mark");
  auto& r = o.addComponent<MeshRenderer>();
  auto& m = o.addComponent<Material>();
  EXPECT_EQ(r.material(), nullptr);
  r.setMaterial(&m);
  EXPECT_EQ(r.material(), &m);
}

TEST(Renderer, AMaterialThatIsNotThereFailsTheLoadWithFileAndPointer) {
  Engine engine(fixtureContent());
  auto file = ContentLoader::parse(engine.content().scenePath("BadPaint"));
  try {
    engine.content().buildScene(*file);
    FAIL() << "the scene loaded";
  } catch (const ContentError& e) {
    std::vector<std::string> pointers;
    for (const ContentFault& f : e.faults()) {
      EXPECT_NE(f.file.find("BadPaint.json"), std::string::npos);
      pointers.push_back(f.pointer);
    }
    // One error carries both faults. The bad colour of object 2 comes before the missing material
    // of object 0, so the order is not that of the objects in the file.
    EXPECT_EQ(pointers, (std::vector<std::string>{"/objects/2/components/0/color",
                                                  "/objects/0/components/0/materials/0"}));
  }
}

}  // namespace
