// Engines share nothing they are not given to share: each has its own current-engine binding,
// log, component pools and class-wide instances, so a new one starts clean and several run at
// once on different threads.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "support/temp_dir.h"

using namespace citybus;

namespace {

struct Spark : Component {
  double lit = 0;
};

// Makes and ends a component each frame, so that both engines use their pools at once.
struct Churn : Component {
  // Counts the frame hooks this component got, which the test compares with the 200 frames it
  // asked for.
  int frames = 0;
  void onFrame() override {
    ++frames;
    SceneObject& o = world().create("spark");
    o.addComponent<Spark>().lit = clock().time();
    // The spark goes in the frame that made it, so 200 frames send 200 of them through the
    // engine's pool while the other thread does the same with its own.
    world().destroy(o);
  }
};

// What one engine's thread found, checked on the main thread after the joins. The defaults are the
// failing answers (otherLine starts true because false is wanted), so a thread that never reached
// its checks cannot pass.
struct Seen {
  bool current = false;
  bool ownAnalytics = false;
  bool ownLine = false;
  bool otherLine = true;
  int frames = 0;
};

TEST(Engines, TwoOnTwoThreadsKeepTheirOwnCurrentLogAndInstances) {
  Seen seen[2];
  // The first latch has both engines alive before either logs, the second has both lines written
  // before either looks for the other's. Without them one run could end before the other began and
  // nothing would overlap.
  std::latch bothAlive(2), bothLogged(2);
  auto run = [&](int i) {
    Engine engine;
    Analytics& analytics = engine.world().create("Services").addComponent<Analytics>();
    Churn& churn = engine.world().create("Churn").addComponent<Churn>();
    bothAlive.arrive_and_wait();
    log::info("engine " + std::to_string(i));
    bothLogged.arrive_and_wait();
    engine.runFrames(200);
    seen[i].current = Engine::current() == &engine;
    seen[i].ownAnalytics = Analytics::instance() == &analytics;
    seen[i].ownLine = engine.log().contains("engine " + std::to_string(i));
    // The free function goes by the thread's current engine, where the line above asks the
    // engine's own log. Thread 0 looks for "engine 1" and thread 1 for "engine 0".
    seen[i].otherLine = log::contains("engine " + std::to_string(1 - i));
    seen[i].frames = churn.frames;
  };
  std::thread a(run, 0), b(run, 1);
  // Each thread writes its own element of seen, and the joins make those writes visible before the
  // loop reads them.
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i].current);
    EXPECT_TRUE(seen[i].ownAnalytics);
    EXPECT_TRUE(seen[i].ownLine);
    EXPECT_FALSE(seen[i].otherLine);
    EXPECT_EQ(seen[i].frames, 200);
  }
}

TEST(Engines, ANewEngineStartsCleanAndAnEndedOneHandsBackTheOneBefore) {
  Engine outer;
  {
    Engine first;
    first.world().create("Services").addComponent<Analytics>();
    log::info("from the first engine");
    ASSERT_NE(Analytics::instance(), nullptr);
  }
  // The outer engine lived through the inner scope, so it is current again, with none of the first
  // one's instances or lines.
  EXPECT_EQ(Engine::current(), &outer);
  EXPECT_EQ(Analytics::instance(), nullptr);
  EXPECT_FALSE(log::contains("from the first engine"));

  Engine second;
  EXPECT_EQ(Engine::current(), &second);
  EXPECT_EQ(Analytics::instance(), nullptr);
  EXPECT_TRUE(second.log().lines().empty());
}

struct Nameless : Component {
  int value = 0;
  static void describe(TypeBuilder<Nameless>& t) { t.field("value", &Nameless::value); }
};

TEST(Engines, ATypeWhoseDescriptionGivesNoNameIsRefusedByName) {
  Engine engine;
  try {
    engine.types().add<Nameless>();
    FAIL() << "a nameless type was registered";
  } catch (const std::logic_error& e) {
    // The description never gave this name, so the message has to take it from the C++ type.
    EXPECT_NE(std::string(e.what()).find("Nameless"), std::string::npos) << e.what();
  }
  EXPECT_EQ(engine.types().find(""), nullptr);
}

}  // namespace

TEST(Engines, WorkPostedFromOtherThreadsRunsAtTheNextFrameStartInOrder) {
  Engine engine;
  std::vector<int> ran;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) engine.post([&ran, i] { ran.push_back(i); });
  });
  // Joining first puts all 100 pieces in the queue before the frame. One thread posted them, so
  // their order is the loop's.
  poster.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before a frame";
  engine.runFrame();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);

  // Work posted by posted work waits for the frame after.
  engine.post([&] { engine.post([&] { ran.push_back(-1); }); });
  engine.runFrame();
  EXPECT_EQ(ran.size(), 100u);
  engine.runFrame();
  ASSERT_EQ(ran.size(), 101u);
  EXPECT_EQ(ran.back(), -1);
  engine.runFrame();
  EXPECT_EQ(ran.size(), 101u) << "posted work runs once";
}

// Engines given one SharedContent (validate's runs) meet one making of each piece, by whichever
// asks first while the others wait, and a faulty file's fault, each of them.
TEST(Engines, ContentTheyShareIsMadeOnceForAllThatAskAtOnce) {
  SharedContent shared;
  constexpr int kThreads = 8;
  std::atomic<int> makings{0};
  std::vector<std::shared_ptr<const std::string>> got(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> askers;
  for (int t = 0; t < kThreads; ++t)
    askers.emplace_back([&, t] {
      // Holds each thread until all eight are here, so that their requests overlap.
      start.arrive_and_wait();
      got[t] = shared.made<std::string>("table", [&] {
        ++makings;
        return std::make_shared<const std::string>("made");
      });
    });
  for (auto& a : askers) a.join();
  EXPECT_EQ(makings, 1);
  // Compares addresses, not text: equal copies would fail.
  for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
  EXPECT_EQ(*got[0], "made");

  TempDir dir;
  dir.write("scenes/Broken.json", "{\"objects\": [");
  // The second ask must throw as the first did, so a failure is not met later as an empty result.
  for (int ask = 0; ask < 2; ++ask) {
    try {
      shared.parsed(dir.path("scenes/Broken.json"));
      ADD_FAILURE() << "a broken file parsed";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("Broken.json"), std::string::npos) << e.what();
    }
  }
}
