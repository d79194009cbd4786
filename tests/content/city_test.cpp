// The city scenes around the routes: buildings that leave the roads and sidewalks clear, and
// free mode's spawn points on the lanes.

#include <cmath>

#include "content/content.h"
#include "platform/audio.h"
#include "mission/bus_stop_area_script.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/vehicle.h"

namespace content {
namespace {

// The sidewalk beside every road, which no building may take.
constexpr float kSidewalk = 4;

// Each box's footprint is turned into half-extents along world X and Z, then held against the
// outermost roads and every road line, so a building at an angle is judged by the ground it
// covers.
TEST_F(Content, BuildingsStandInsideTheBlocksClearOfRoadsAndSidewalks) {
  for (const std::string& city : cityScenes()) {
    SCOPED_TRACE(city);
    open(city);
    const StreetGrid& g = grid();
    // Clearance is measured from a road's centre line: a road 12 wide would give 6 + 4 = 10.
    const float clear = g.roadWidth / 2 + kSidewalk;
    SceneObject* buildings = engine.world().find("Buildings");
    ASSERT_NE(buildings, nullptr);
    auto boxes = buildings->getComponents<BoxSetCollider>();
    ASSERT_FALSE(boxes.empty());
    // Counts boxes over all the collider sets together. The floor at the end is two per block, so
    // a grid of 5 by 5 crossings, with 16 blocks, needs at least 32.
    size_t count = 0;
    for (BoxSetCollider* set : boxes) {
      EXPECT_FALSE(set->attachedRigidBody()) << "buildings must be static";
      // The loop indexes sizes and yaws by the centre's index, so a length mismatch must stop the
      // test here. An empty yaw list is allowed and stands for no turn on any box.
      ASSERT_EQ(set->sizes().size(), set->centers().size());
      ASSERT_TRUE(set->yaws().empty() || set->yaws().size() == set->centers().size());
      Transform& t = set->transform();
      for (size_t i = 0; i < set->centers().size(); ++i, ++count) {
        Vec3 c = set->centers()[i], s = set->sizes()[i];
        float yaw = (set->yaws().empty() ? 0 : set->yaws()[i]) + t.rotation().yaw();
        // Absolute values keep the extents positive in every quadrant. A box 10 by 4 turned 90
        // degrees has cs 0 and sn 1, so hx is 2 and hz is 5: its long side now runs along Z.
        float cs = std::abs(std::cos(yaw * kDeg2Rad)), sn = std::abs(std::sin(yaw * kDeg2Rad));
        Vec3 w = t.transformPoint(c);
        // Half the footprint's extent along world X and Z.
        float hx = s.x / 2 * cs + s.z / 2 * sn, hz = s.x / 2 * sn + s.z / 2 * cs;
        SCOPED_TRACE("box " + std::to_string(i));
        EXPECT_GT(s.y, 0);
        // These four keep the whole box between the first and last roads. The per-road checks
        // below use absolute distances and would accept a building standing beyond the edge of the
        // grid.
        EXPECT_GT(w.x - hx, g.intersection(0, 0).x + clear);
        EXPECT_LT(w.x + hx, g.intersection(g.columns - 1, 0).x - clear);
        EXPECT_GT(w.z - hz, g.intersection(0, 0).z + clear);
        EXPECT_LT(w.z + hz, g.intersection(0, g.rows - 1).z - clear);
        // A column's road is one line of constant x, so row 0 is enough to place it; rows work the
        // same way with z.
        for (int col = 0; col < g.columns; ++col)
          EXPECT_GT(std::abs(w.x - g.intersection(col, 0).x), hx + clear) << "on road x " << col;
        for (int row = 0; row < g.rows; ++row)
          EXPECT_GT(std::abs(w.z - g.intersection(0, row).z), hz + clear) << "on road z " << row;
      }
    }
    // A few to a block.
    EXPECT_GE(count, static_cast<size_t>(2 * (g.columns - 1) * (g.rows - 1)));
  }
}

// The pavements are low steps off the roads, slower than the road; whatever else is solid (the
// stops' shelters and signs) stands off the roads too, so that none stands in a lane.
TEST_F(Content, PavementsAndStopsStandOffTheRoads) {
  for (const std::string& city : cityScenes()) {
    SCOPED_TRACE(city);
    open(city);
    const StreetGrid& g = grid();
    // How far a footprint of half-extents (hx, hz) around p keeps from the nearest road.
    auto offRoad = [&](Vec3 p, float hx, float hz) {
      // Starts huge so that the first road replaces it. With a road 10 wide whose line is 9 from p
      // and hx 2, the result is 9 - 2 - 5 = 2; a negative result means the footprint reaches onto
      // a road.
      float least = 1e9f;
      for (int col = 0; col < g.columns; ++col)
        least = std::min(least, std::abs(p.x - g.intersection(col, 0).x) - hx);
      for (int row = 0; row < g.rows; ++row)
        least = std::min(least, std::abs(p.z - g.intersection(0, row).z) - hz);
      return least - g.roadWidth / 2;
    };
    SceneObject* pavements = engine.world().find("Pavements");
    ASSERT_NE(pavements, nullptr);
    auto* set = pavements->getComponent<BoxSetCollider>();
    ASSERT_NE(set, nullptr);
    EXPECT_GT(set->rollingResistance(), 0.05f);
    // At least one pavement per block, which also keeps the loop below from passing on an empty
    // set.
    ASSERT_GE(set->centers().size(), static_cast<size_t>((g.columns - 1) * (g.rows - 1)));
    for (size_t i = 0; i < set->centers().size(); ++i) {
      Vec3 c = set->transform().transformPoint(set->centers()[i]), sz = set->sizes()[i];
      // The underside must rest at height 0: a box 0.2 high has its centre at 0.1.
      EXPECT_NEAR(c.y - sz.y / 2, 0, 0.01f) << "pavement " << i;
      EXPECT_LE(sz.y, 0.2f) << "pavement " << i << " is no kerb a wheel climbs";
      // The small negative margin lets a pavement start exactly at the road's edge despite
      // rounding.
      EXPECT_GE(offRoad(c, sz.x / 2, sz.z / 2), -0.01f) << "pavement " << i;
    }
    int solid = 0;
    for (BoxCollider* box : engine.world().findObjectsOfType<BoxCollider>(true)) {
      // Triggers block nothing, and a box attached to a rigid body is not part of the fixed street
      // furniture checked here.
      if (box->isTrigger() || box->attachedRigidBody()) continue;
      ++solid;
      Vec3 c = box->transform().transformPoint(box->center());
      // The longer side counts in both directions, so a quarter turn of a long, thin box needs no
      // separate case.
      float half = std::max(box->size().x, box->size().z) / 2;
      EXPECT_GT(offRoad(c, half, half), 0) << box->object().parent()->name() << "/"
                                           << box->object().name() << " stands on a road";
    }
    // Without this the test would pass in a city where the loop skipped every box.
    EXPECT_GT(solid, 0) << "the stops' shelters and signs are solid";
  }
}

TEST_F(Content, EachCitysHornSoundsWhileHeldAndItsHintHidesAtStart) {
  for (const std::string& city : cityScenes()) {
    SCOPED_TRACE(city);
    open(city);
    engine.runFrame();
    SceneObject* horn = engine.world().find("Canvas/Horn");
    ASSERT_TRUE(horn);
    EXPECT_FALSE(horn->findChild("Hint")->activeSelf());
    auto& ui = engine.service<Interface>();
    // Rectangles come from a layout at a known screen size, so this has to precede the search
    // through the placed elements.
    ui.layout(1280, 720);
    const PlacedElement* placed = nullptr;
    for (const PlacedElement& e : ui.placed())
      if (e.object.get() == horn) placed = &e;
    ASSERT_TRUE(placed);
    auto* sound = horn->getComponent<AudioSource>();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->clip, "horn");
    // Pressing the middle of the horn must return the horn itself; another element on top taking
    // the press would fail here.
    EXPECT_EQ(ui.press(placed->rect.x + placed->rect.width / 2,
                       placed->rect.y + placed->rect.height / 2), horn);
    // The press is still held after two seconds, so the sound must last as long as the hold, and
    // the release must silence it without another frame.
    engine.runFor(2);
    EXPECT_TRUE(sound->isPlaying());
    ui.release();
    EXPECT_FALSE(sound->isPlaying());
  }
}

// The parameter is the name of a city scene, so the test runs once for each city.
class FreeMode : public Content, public ::testing::WithParamInterface<std::string> {};

TEST_P(FreeMode, SpawnsTheBusAtASpawnPointOnALaneFollowedByTheFreeCamera) {
  // The mode is stored before the scene loads so that it is already there when the level selector
  // starts.
  engine.service<KeyValueStore>().setInt("Mode", 1);
  open(GetParam());
  LevelSelector& s = selector();
  ASSERT_GE(s.spawnPoint.size(), 2u);
  for (const auto& point : s.spawnPoint) {
    ASSERT_TRUE(point);
    // Gives nothing unless the yaw is within 0.01 degrees of a multiple of 90. The heading then
    // picks which side of the road the lane check expects.
    auto h = exactHeading(point->transform().rotation().yaw());
    ASSERT_TRUE(h) << point->name();
    EXPECT_TRUE(onLane(grid(), point->transform().position(), *h)) << point->name();
  }
  ASSERT_TRUE(s.bus);
  // Any of the spawn points will do. The position is compared before the engine is run on, so the
  // bus has had no time to move away.
  bool atASpawn = false;
  for (const auto& point : s.spawnPoint)
    atASpawn = atASpawn ||
               distance(point->transform().position(), s.bus->transform().position()) < 0.01f;
  EXPECT_TRUE(atASpawn);
  ASSERT_TRUE(s.camera1);
  EXPECT_TRUE(s.camera1->activeSelf());
  auto* chase = s.camera1->getComponentInChildren<VehicleCamera>();
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(chase->target(), s.bus.get());
  EXPECT_EQ(engine.world().findWithTag("Arrow"), nullptr) << "the mission arrow must be off";

  engine.runFor(2);
  // The log was cleared when the fixture was built, so this covers errors and warnings from the
  // load as well as from the two seconds of running.
  EXPECT_EQ(faults(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Content, FreeMode, ::testing::ValuesIn(cityScenes()),
                         [](const auto& info) {
                           // GoogleTest names take only letters, digits and underscores, so "SEHIR
                           // GECE" becomes "SEHIR_GECE".
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace content
