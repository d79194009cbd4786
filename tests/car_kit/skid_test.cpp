#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "car_kit/skidding_script.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_file.h"
#include "support/content_dir.h"

using namespace citybus;

namespace {

// One wheel under a light body that the test slides sideways at a chosen speed, so that the
// wheel's contact slips by about that much every step.
struct SlidingWheel {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  RigidBody& body = car.addComponent<RigidBody>();
  SceneObject& wheelObject = engine.world().create("Wheel", &car);
  WheelCollider& wheel = wheelObject.addComponent<WheelCollider>();
  SkiddingScript& skid = wheelObject.addComponent<SkiddingScript>();
  Material& tar = engine.world().create("Skid").addComponent<Material>();
  float slide = 0;

  explicit SlidingWheel(EngineOptions options = {}, std::string sound = "skid_sound")
      : engine(std::move(options)) {
    registerGameTypes(engine.types());
    engine.world().create("Ground").addComponent<PlaneCollider>();
    body.setMass(20);
    body.setConstraints(RigidBody::FreezeRotation);
    car.transform().setPosition({0, 0.55f, 0});
    wheel.radius = 0.35f;
    wheel.suspensionDistance = 0.3f;
    wheel.suspensionSpring = 2000;
    wheel.suspensionDamper = 200;
    skid.skidMaterial = Ref<Material>(&tar);
    skid.skidSound = std::move(sound);
    engine.runFor(1);
  }
  // Runs a frame with the body moving sideways (+X) by `slide` and forward by 2.
  void frame() {
    body.setVelocity({slide, body.velocity().y, 2});
    engine.runFrame();
  }
  size_t pieces() const { return skid.marks() ? skid.marks()->count() : 0; }
  // The corners of live piece i (oldest first), and their normals and texture coordinates.
  struct Piece {
    std::vector<Vec3> corners, normals;
    std::vector<Vec2> uv;
    std::vector<int> triangles;  // counted from its first corner
  };
  Piece piece(size_t i) const {
    const SkidMarks& marks = *skid.marks();
    const Mesh& m = marks.mesh();
    const size_t v = marks.firstVertex(i);
    Piece p{{m.vertices.begin() + v, m.vertices.begin() + v + 4},
            {m.normals.begin() + v, m.normals.begin() + v + 4},
            {m.uv.begin() + v, m.uv.begin() + v + 4},
            {m.triangles.begin() + v / 4 * 6, m.triangles.begin() + v / 4 * 6 + 6}};
    for (int& t : p.triangles) t -= static_cast<int>(v);
    return p;
  }
};

TEST(SkiddingScript, ASlidingWheelLaysAJoinedStripAPieceAFrameStartingWithoutLength) {
  SlidingWheel w;
  w.slide = 1.6f;
  w.frame();
  w.frame();
  ASSERT_GE(w.skid.currentFrictionValue, 1.5f);
  for (int i = 0; i < 8; ++i) w.frame();
  ASSERT_EQ(w.pieces(), 9u);  // from the frame the slip was first read
  const auto first = w.piece(0);
  EXPECT_EQ(first.corners[0], first.corners[3]);
  EXPECT_EQ(first.corners[1], first.corners[2]);
  EXPECT_NEAR(distance(first.corners[0], first.corners[1]), 2 * w.skid.markWidth, 1e-4f);
  for (const Vec3& n : first.normals) EXPECT_NEAR(n.y, 1, 1e-3f) << "a zero-length piece lies flat";
  for (size_t i = 1; i < w.pieces(); ++i) {
    const auto p = w.piece(i), before = w.piece(i - 1);
    EXPECT_EQ(p.corners[1], before.corners[2]);
    EXPECT_EQ(p.corners[0], before.corners[3]);
    EXPECT_NEAR(p.normals[0].y, 1, 1e-3f);
    EXPECT_EQ(p.triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(p.uv[2], (Vec2{0, 1}));
  }
  const SceneObject& marks = w.skid.marks()->object();
  EXPECT_EQ(marks.parent(), nullptr) << "the marks stay where they were laid as the car moves";
  ASSERT_NE(marks.getComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(marks.getComponent<MeshRenderer>()->material(), &w.tar);
  EXPECT_EQ(marks.getComponent<MeshRenderer>()->runTimeMesh(), &w.skid.marks()->mesh());
  // The strip runs on with the wheel (a frame without a physics step adds a piece of no length).
  EXPECT_GT(distance(w.piece(w.pieces() - 1).corners[2], first.corners[1]), 0.2f);
}

TEST(SkiddingScript, AFrameWithoutSkidEndsTheStrip) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 5; ++i) w.frame();
  size_t laid = w.pieces();
  w.slide = 1.0f;
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_EQ(w.skid.skidding, 0);
  EXPECT_EQ(w.pieces(), laid) << "no piece below the skid's slip";
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  ASSERT_GT(w.pieces(), laid);
  const auto restart = w.piece(laid);
  EXPECT_EQ(restart.corners[0], restart.corners[3]) << "a new strip, not joined to the old";
}

TEST(SkiddingScript, AWheelInTheAirNeitherSkidsNorUsesItsLastContact) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  size_t laid = w.pieces();
  w.body.setUseGravity(false);
  w.car.transform().setPosition({0, 20, 0});
  for (int i = 0; i < 5; ++i) w.frame();
  EXPECT_EQ(w.pieces(), laid);
  EXPECT_EQ(w.skid.skidding, 0);
}

TEST(SkiddingScript, EachPieceGoesAfterSevenSeconds) {
  SlidingWheel w;
  w.slide = 2;
  for (int i = 0; i < 50; ++i) w.frame();
  const SkidMarks& marks = *w.skid.marks();
  const double firstLaid = marks.laidAt(0);
  w.engine.runFor(6.9f - static_cast<float>(w.engine.clock().time() - firstLaid));
  ASSERT_GT(marks.count(), 0u);
  EXPECT_EQ(marks.laidAt(0), firstLaid);
  w.engine.runFor(0.2f);
  EXPECT_TRUE(marks.count() == 0 || marks.laidAt(0) > firstLaid) << "7 s are up";
  // What is gone is not drawn: the mesh has no area beyond that of the live pieces.
  const Mesh& m = marks.mesh();
  auto area = [&](size_t from, size_t to) {
    float sum = 0;
    for (size_t t = from; t + 2 < to; t += 3) {
      const Vec3 a = m.vertices[m.triangles[t]];
      sum += cross(m.vertices[m.triangles[t + 1]] - a, m.vertices[m.triangles[t + 2]] - a).length();
    }
    return sum;
  };
  float live = 0;
  for (size_t i = 0; i < marks.count(); ++i)
    live += area(marks.firstVertex(i) / 4 * 6, marks.firstVertex(i) / 4 * 6 + 6);
  EXPECT_NEAR(area(0, m.triangles.size()), live, 1e-3f);
}

// Runs frames of a wheel and notes each skid sound as it starts: which of the wheel's sounds,
// in which frame, where, and whether it was still playing when it was taken.
struct SoundStarts {
  struct Start {
    size_t sound;
    int frame;
    bool wasPlaying;
    Vec3 at;
  };
  std::vector<Start> starts;
  int frames = 0;

  void run(SlidingWheel& w, int count) {
    for (int n = 0; n < count; ++n, ++frames) {
      const size_t had = w.skid.sounds().size();
      std::array<bool, SkiddingScript::kMaxSounds> playing{};
      std::array<float, SkiddingScript::kMaxSounds> time{};
      for (size_t i = 0; i < had; ++i)
        if (const AudioSource* s = w.skid.sounds()[i].get(); s && s->isPlaying()) {
          playing[i] = true;
          time[i] = s->time();
        }
      w.frame();
      for (size_t i = 0; i < w.skid.sounds().size(); ++i) {
        const AudioSource* s = w.skid.sounds()[i].get();
        if (!s || !s->isPlaying()) continue;
        if (i >= had || !playing[i] || s->time() < time[i])
          starts.push_back({i, frames, i < had && playing[i], s->transform().position()});
      }
    }
  }
  size_t between(int from, int to) const {
    return std::count_if(starts.begin(), starts.end(),
                         [&](const Start& s) { return s.frame >= from && s.frame < to; });
  }
};

size_t liveObjectsNamed(const World& world, const std::string& name) {
  size_t n = 0;
  for (size_t i = 0; i < world.rootCount(); ++i)
    n += world.root(i).name() == name && !world.root(i).isDestroyed();
  return n;
}

// Frames of 0.02 s: the wait of 1/15 s rounds up to a sound every 4 frames, each heard 0.3 s.
TEST(SkidSounds, PlayFifteenTimesASecondAtTheContactEachHeardWholeFromAFewObjects) {
  SlidingWheel w;
  w.slide = 2;
  SoundStarts heard;
  heard.run(w, 50);
  EXPECT_GE(heard.between(0, 50), 12u);
  EXPECT_LE(heard.between(0, 50), 15u);
  const size_t made = w.skid.sounds().size();
  EXPECT_LE(made, 5u) << "a finished sound is played again rather than a new one made";
  const size_t roots = w.engine.world().rootCount();
  heard.run(w, 50);
  EXPECT_GE(heard.between(50, 100), 12u);
  EXPECT_LE(heard.between(50, 100), 15u);
  EXPECT_EQ(w.skid.sounds().size(), made);
  EXPECT_EQ(w.engine.world().rootCount(), roots) << "steady skidding makes no objects";
  std::array<int, SkiddingScript::kMaxSounds> last;
  last.fill(-100);
  const Vec3 wheel = w.wheelObject.transform().position();
  for (const auto& s : heard.starts) {
    EXPECT_FALSE(s.wasPlaying) << "sound " << s.sound << " taken while playing, frame " << s.frame;
    EXPECT_GE(s.frame - last[s.sound], 15) << "sound " << s.sound << " cut short";
    last[s.sound] = s.frame;
    EXPECT_NEAR(s.at.y, 0, 0.05f) << "on the ground";
    EXPECT_LT(std::abs(s.at.z - wheel.z), 4.5f) << "along the wheel's way over the last 2 s";
  }
  EXPECT_NEAR(heard.starts.back().at.z, wheel.z, 0.2f);
  w.slide = 0;
  heard.run(w, 16);
  EXPECT_EQ(heard.between(100, 116), 0u);
  for (const auto& s : w.skid.sounds()) EXPECT_FALSE(s->isPlaying()) << "each lasts 0.3 s";
}

TEST(SkidSounds, EndWithTheirWheel) {
  SlidingWheel w;
  w.slide = 2;
  for (int i = 0; i < 20; ++i) w.frame();
  const std::vector<Ref<AudioSource>> sounds(w.skid.sounds().begin(), w.skid.sounds().end());
  ASSERT_GE(sounds.size(), 2u);
  w.engine.world().destroy(w.wheelObject);
  w.engine.runFrame();
  for (const auto& s : sounds) EXPECT_FALSE(s);
  EXPECT_EQ(liveObjectsNamed(w.engine.world(), "skid_sound"), 0u);
}

// A scene's own skid sound template: one that ends itself as any instance may, one whose
// sound never ends (the wheel keeps at most kMaxSounds and starts the oldest again), and one
// that is not there, reported as any missing template is while the marks go on.
TEST(SkidSounds, AnyTemplateKeepsTheRateWithoutPilingUpObjects) {
  ContentDir content;
  content.templ("ends_itself", R"({"object": {"name": "skid_sound", "components": [
      {"type": "AudioSource", "clip": "skid", "playOnAwake": true},
      {"type": "DestroyTimerScript", "destroyAfter": 0.3}]}})");
  content.templ("never_ends", R"({"object": {"name": "skid_sound", "components": [
      {"type": "AudioSource", "clip": "skid", "playOnAwake": true}]}})");
  struct Case {
    std::string sound;
    size_t startsASecond, mostObjects;
  };
  const log::Echo echo = log::echo();
  for (const Case& c : {Case{"ends_itself", 12, 6}, Case{"never_ends", 12, SkiddingScript::kMaxSounds},
                        Case{"no_such_sound", 0, 0}}) {
    SCOPED_TRACE(c.sound);
    // The missing one is reported at every sound it was due to make.
    log::setEcho(c.startsASecond == 0 ? log::Echo::Nothing : echo);
    EngineOptions options;
    options.contentDir = content.path();
    SlidingWheel w(options, c.sound);
    w.slide = 2;
    SoundStarts heard;
    size_t most = 0;
    for (int i = 0; i < 150; ++i) {
      heard.run(w, 1);
      most = std::max(most, liveObjectsNamed(w.engine.world(), "skid_sound"));
    }
    EXPECT_GE(heard.between(100, 150), c.startsASecond);
    EXPECT_LE(heard.between(100, 150), 15u);
    EXPECT_LE(most, c.mostObjects);
    EXPECT_GE(w.pieces(), 140u) << "the marks do not depend on the sound";
    if (c.startsASecond == 0) {
      ASSERT_TRUE(w.engine.content().lastFailure());
      EXPECT_NE(w.engine.content().lastFailure()->text().find("no_such_sound"), std::string::npos);
    }
  }
  log::setEcho(echo);
}

// Pieces laid a fifth of a second apart (35 live at once) until the ring has wrapped round,
// then 25 a second (175 live), so that it grows while wrapped.
TEST(SkidMarks, PiecesKeepTheirCornersAndOrderAsTheRingWrapsRoundAndGrows) {
  Engine engine;
  SkidMarks& marks = SkidMarks::make(engine.world(), nullptr);
  Ref<SceneObject> object(&marks.object());
  auto corners = [](int i) {
    const float x = static_cast<float>(i);
    return std::array<Vec3, 4>{Vec3{x, 0, 0}, Vec3{x, 0, 1}, Vec3{x + 1, 0, 1}, Vec3{x + 1, 0, 0}};
  };
  // After each piece: the live ones are the last laid, in order, each with its own corners,
  // none older than 7 s.
  const Mesh& m = marks.mesh();
  auto inOrder = [&](int newest) {
    const int oldest = newest + 1 - static_cast<int>(marks.count());
    for (size_t i = 0; i < marks.count(); ++i) {
      const auto want = corners(oldest + static_cast<int>(i));
      for (size_t k = 0; k < 4; ++k)
        if (m.vertices[marks.firstVertex(i) + k] != want[k]) return false;
    }
    return engine.clock().time() - marks.laidAt(0) < SkidMarks::kLifetime;
  };
  for (int i = 0; i < 350; ++i) {
    engine.runFrame(i < 100 ? 0.2f : 0.04f);
    const auto c = corners(i);
    marks.lay({c[0], c[1], c[2], c[3]}, Vec3::up());
    ASSERT_TRUE(inOrder(i)) << "after piece " << i << " of " << marks.count();
  }
  ASSERT_GE(marks.count(), 174u);
  ASSERT_LE(marks.count(), 176u);
  for (size_t i = 0; i < marks.count(); ++i) {
    EXPECT_NEAR(m.normals[marks.firstVertex(i)].y, 1, 1e-5f);
    if (i > 0) {
      EXPECT_NEAR(marks.laidAt(i) - marks.laidAt(i - 1), 0.04, 1e-4);
    }
  }
  engine.runFor(8);
  EXPECT_EQ(marks.count(), 0u);
  EXPECT_TRUE(object) << "the marks of a wheel that is there stay for its next skid";
  marks.release();
  engine.runFrame(0.05f);
  EXPECT_FALSE(object) << "the wheel is gone and so are its marks";
}

}  // namespace
