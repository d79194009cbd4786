// Cross-promotion end to end: the manager and the buttons downloading from a server inside the
// test, on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/cp_manager.h"
#include "ads/cross_promotion.h"
#include "ads/load_cp.h"
#include "platform/analytics.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "support/loopback_server.h"
#include "support/real_time.h"

using namespace citybus;

namespace {

// Each test gets its own loopback server, counting routes and engine. A test builds a manager and
// buttons through the helpers, steps the engine until the downloads are back, and then reads the
// components, the request counts, the log or the opened addresses. Nothing is fetched until a test
// runs frames, so objects can be set up in any order before that.
class Promotion : public ::testing::Test {
 protected:
  // The routes are registered before the server starts, so its threads do not read the table while
  // it is being filled. No route exists for "/missing", which the status test uses as an address
  // that fails.
  void SetUp() override {
    serveCounted("/a.txt", "https://store.example/a\n");
    // The pictures differ in width (8, 16 and 2) so that a test can tell from the texture alone
    // which one arrived.
    serveCounted("/a.png", pngFile(8, 4), "image/png");
    serveCounted("/b.txt", "  market://details?id=b \r\n");
    serveCounted("/b.jpg", jpegFile(16, 16), "image/jpeg");
    const std::string png = pngFile(32, 32);
    // Half of a valid PNG: the request itself succeeds with an image type, and only the decoding
    // can fail.
    serveCounted("/bad.png", png.substr(0, png.size() / 2), "image/png");
    serveCounted("/javascript.txt", "javascript:alert(1)\n");
    serveCounted("/file.txt", "file:///etc/passwd\n");
    // The address is 22 characters of prefix and 1500 of filler, 1522 in all, far beyond the 100
    // characters an event name may have.
    serveCounted("/long.txt", "https://store.example/" + std::string(1500, 'x') + "\n");
    serveCounted("/interstitial", "3.5\n");
    serveCounted("/banner", "on");
    serveCounted("/apples", "3 apples");
    server.serve("/broken", "oops", "text/plain", 500);
    // The delay holds the reply back long enough for a test to destroy the waiting button. This
    // route does not count its hits.
    server.routes().Get("/slow.png", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      r.set_content(pngFile(2, 2), "image/png");
    });
    server.start();
    engine.world().create("Services").addComponent<Analytics>();
  }

  // The handler runs on a server thread, so it owns copies of the path, body and type and takes
  // the lock to count. It counts before it fills in the reply, so a client that has the answer is
  // already in the count.
  void serveCounted(const std::string& path, std::string body, std::string type = "text/plain") {
    server.routes().Get(path, [this, path, body = std::move(body), type = std::move(type)](
                                  const httplib::Request&, httplib::Response& r) {
      {
        std::lock_guard lock(hitsMutex);
        ++hits[path];
      }
      r.set_content(body, type.c_str());
    });
  }
  // A path that was never requested reads as 0, because the lookup inserts a fresh entry; that is
  // also why the map must be locked here.
  int hitsOf(const std::string& path) {
    std::lock_guard lock(hitsMutex);
    return hits[path];
  }

  // A manager over games whose store address and picture lie at these paths.
  cpManager& manager(const std::vector<std::pair<std::string, std::string>>& games,
                     const std::string& interstitial = "/interstitial",
                     const std::string& banner = "/banner") {
    // The component is added first and filled in afterwards. That works because the downloads read
    // these addresses only once frames run, so a caller must not step the engine in between.
    auto& m = engine.world().create("CrossPromo").addComponent<cpManager>();
    for (const auto& [text, image] : games)
      m._links.push_back({text, server.url(text), server.url(image), "", nullptr});
    m.IntersitialAdLink = server.url(interstitial);
    m.bannerAdLink = server.url(banner);
    return m;
  }
  // A promotion button of entry `id`, with a first child that shows with its picture.
  LoadCp& button(int id, SceneObject* parent = nullptr) {
    SceneObject& o = engine.world().create("Promo" + std::to_string(id), parent);
    // The button starts out pressable, so finding it unpressable later proves that LoadCp switched
    // it off.
    o.addComponent<Button>().interactable = true;
    auto& raw = o.addComponent<RawImage>();
    // The frame must be the first child, since shown() and hidden() look at child 0.
    engine.world().create("Frame", &o);
    auto& b = o.addComponent<LoadCp>();
    b.CpID = id;
    b.YourRawImage = Ref<RawImage>(&raw);
    // The click is bound by method name, as a scene would do it, so click() passes through the
    // button's own interactable check before it reaches OpenLink.
    o.getComponent<Button>()->addBinding(b, "OpenLink");
    return b;
  }
  bool shown(const LoadCp& b) {
    SceneObject& o = b.YourRawImage->object();
    return b.YourRawImage->enabled() && b.YourRawImage->texture &&
           o.getComponent<Button>()->interactable && o.child(0).activeSelf();
  }
  // This is not the opposite of shown(): a button with only some of its parts switched over fails
  // both checks.
  bool hidden(const LoadCp& b) {
    SceneObject& o = b.YourRawImage->object();
    return !b.YourRawImage->enabled() && !o.getComponent<Button>()->interactable &&
           !o.child(0).activeSelf();
  }
  // Runs until the manager's four downloads have all come back.
  void settle() {
    // Before the first frames no routine has started, so a count of zero alone would end the wait
    // at once; the frame count rules that out. The routines of buttons are waited for as well. A
    // timeout fails the test but returns only from this helper.
    ASSERT_TRUE(runRealUntil(engine, [&] {
      return engine.clock().frameCount() > 1 && engine.scheduler().runningRoutines() == 0;
    }));
  }

  // The counts outlive the server, whose handlers may still be counting a request the engine
  // left as it went; the server outlives the engine, whose connections it then sees closed.
  std::mutex hitsMutex;
  std::map<std::string, int> hits;
  LoopbackServer server;
  Engine engine;
};

// The addresses come back without the spaces and line ends around them, while the interstitial
// status keeps its raw text, newline included, next to the number read from it. The third entry
// has a good address and a broken picture, and ends up without a texture.
TEST_F(Promotion, TheManagerKeepsEachGamesPictureAndTrimmedAddressAndTheStatuses) {
  cpManager& m = manager({{"/a.txt", "/a.png"}, {"/b.txt", "/b.jpg"}, {"/a.txt", "/bad.png"}});
  EXPECT_EQ(cpManager::instance(), &m);
  settle();
  ASSERT_TRUE(m._links[0].CpTexture);
  EXPECT_EQ(m._links[0].CpTexture->width(), 8);
  EXPECT_EQ(m._links[0].Link, "https://store.example/a");
  ASSERT_TRUE(m._links[1].CpTexture);
  EXPECT_EQ(m._links[1].CpTexture->width(), 16);
  EXPECT_EQ(m._links[1].Link, "market://details?id=b");
  EXPECT_FALSE(m._links[2].CpTexture);
  EXPECT_EQ(m.getIntersitialStatus, "3.5\n");
  EXPECT_FLOAT_EQ(m.IntersitialID, 3.5f);
  EXPECT_EQ(m.getBannerStatus, "on");
}

TEST_F(Promotion, AStatusThatFailsKeepsTheOldValuesAndOneThatIsNoNumberKeepsTheOldNumber) {
  struct Case { const char* interstitial; const char* banner; std::string text; float id; std::string bannerText; };
  // In the first case both requests fail, so all three old values stay. In the second the text "3
  // apples" is stored, but its leading 3 is not taken as the number, which stays 7.
  const Case cases[] = {
      {"/broken", "/missing", "previous", 7, "previous banner"},
      {"/apples", "/broken", "3 apples", 7, "previous banner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interstitial);
    // A new engine for each case keeps the manager of the case before out of the way. settle()
    // watches only the fixture's engine, so the wait is written out again below.
    Engine fresh;
    cpManager& m = fresh.world().create("CrossPromo").addComponent<cpManager>();
    m.IntersitialAdLink = server.url(c.interstitial);
    m.bannerAdLink = server.url(c.banner);
    m.getIntersitialStatus = "previous";
    m.IntersitialID = 7;
    m.getBannerStatus = "previous banner";
    ASSERT_TRUE(runRealUntil(fresh, [&] { return fresh.scheduler().runningRoutines() == 0 &&
                                                 fresh.clock().frameCount() > 1; }));
    EXPECT_EQ(m.getIntersitialStatus, c.text);
    EXPECT_FLOAT_EQ(m.IntersitialID, c.id);
    EXPECT_EQ(m.getBannerStatus, c.bannerText);
  }
}

TEST_F(Promotion, AButtonAfterTheManagerShowsItsPictureAtOnceAndFetchesNothing) {
  cpManager& m = manager({{"/a.txt", "/a.png"}});
  settle();
  LoadCp& b = button(0);
  // One frame is enough, since the manager already holds the picture and address. The single hits
  // counted below are the manager's own.
  engine.runFrame();
  EXPECT_TRUE(shown(b));
  EXPECT_EQ(b.YourRawImage->texture, m._links[0].CpTexture);
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
  EXPECT_EQ(hitsOf("/a.png"), 1);
  EXPECT_EQ(hitsOf("/a.txt"), 1);
}

// Both exist before the first frame, so the button finds an entry with neither picture nor address
// and starts its own downloads. Each file is therefore requested twice, once by the manager and
// once by the button.
TEST_F(Promotion, AButtonBeforeTheManagerHasItsEntryFetchesBothItselfOnce) {
  cpManager& m = manager({{"/b.txt", "/b.jpg"}});
  LoadCp& b = button(0);
  engine.runFrame();
  EXPECT_TRUE(hidden(b));
  settle();
  EXPECT_TRUE(shown(b));
  EXPECT_EQ(hitsOf("/b.jpg"), 2);
  EXPECT_EQ(hitsOf("/b.txt"), 2);
  EXPECT_EQ(m._links[0].Link, "market://details?id=b");
}

// The address of this entry is a good one, so the broken picture is the only thing that can keep
// the click from opening it.
TEST_F(Promotion, ABadPictureKeepsTheButtonHiddenAndUnpressable) {
  manager({{"/a.txt", "/bad.png"}});
  LoadCp& b = button(0);
  settle();
  EXPECT_TRUE(hidden(b));
  b.YourRawImage->object().getComponent<Button>()->click();
  EXPECT_TRUE(engine.service<Application>().openedAddresses().empty());
}

TEST_F(Promotion, OpenLinkOpensOnlyAnAcceptedAddressAndNamesItsEventShortly) {
  cpManager& m = manager({{"/a.txt", "/a.png"}, {"/b.txt", "/a.png"}, {"/javascript.txt", "/a.png"},
                          {"/file.txt", "/a.png"}, {"/long.txt", "/a.png"}});
  settle();
  struct Case { int id; bool opens; };
  // All five entries share a good picture, so each button is pressable and only the address
  // decides. The web and market addresses open, the javascript and file ones do not, and length
  // alone is no reason to refuse.
  const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}};
  auto& app = engine.service<Application>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LoadCp& b = button(c.id);
    engine.runFrame();
    // Opened addresses and events pile up over the cases, so each case compares with the counts
    // taken just before its click.
    const size_t opened = app.openedAddresses().size();
    const size_t events = Analytics::instance()->events().size();
    log::clear();
    b.YourRawImage->object().getComponent<Button>()->click();
    EXPECT_TRUE(log::contains("link is "));
    EXPECT_EQ(app.openedAddresses().size(), opened + (c.opens ? 1 : 0));
    ASSERT_EQ(Analytics::instance()->events().size(), events + (c.opens ? 1 : 0));
    if (!c.opens) {
      EXPECT_TRUE(log::contains("not opening"));
      continue;
    }
    EXPECT_EQ(app.openedAddresses().back(), m._links[c.id].Link);
    const std::string& event = Analytics::instance()->events().back();
    // Short addresses are logged whole. For entry 4 the 1522 characters are cut to 100: the prefix
    // of 22 and 78 of the filler.
    EXPECT_EQ(event, m._links[c.id].Link.substr(0, 100));
  }
}

TEST_F(Promotion, AButtonWithoutItsEntryStaysHiddenAndDoesNothing) {
  LoadCp& orphan = button(0);
  log::clear();
  engine.runFrame();
  EXPECT_TRUE(hidden(orphan));
  EXPECT_TRUE(log::contains("no promotion manager is running"));

  manager({{"/a.txt", "/a.png"}});
  // With one game the only valid id is 0. The orphan above ran before any manager existed and so
  // gets a different message.
  LoadCp& outside = button(3);
  log::clear();
  engine.runFrame();
  EXPECT_TRUE(hidden(outside));
  EXPECT_TRUE(log::contains("CpID 3 is not one of the manager's 1 promoted games"));
  // The direct call goes round the button's interactable check, so LoadCp itself has to refuse.
  outside.OpenLink();
  EXPECT_TRUE(engine.service<Application>().openedAddresses().empty());
}

TEST_F(Promotion, AButtonGoneWhileItsPictureIsOnTheWayIsLeftAlone) {
  cpManager& m = manager({{"/a.txt", "/slow.png"}});
  SceneObject& window = engine.world().create("Window");
  button(0, &window);
  // Two frames start the requests, and the slow route keeps the picture from arriving before the
  // window, and the button in it, is destroyed. The manager's own download must still finish.
  engine.runFrames(2);
  engine.world().destroy(window);
  settle();
  ASSERT_TRUE(m._links[0].CpTexture);
  EXPECT_EQ(m._links[0].CpTexture->width(), 2);
}

TEST_F(Promotion, OnlyPlaceholderAddressesSendNothing) {
  // The manager is built by hand because the helper would turn each path into a loopback address.
  // The .invalid domain is reserved and never resolves.
  auto& m = engine.world().create("CrossPromo").addComponent<cpManager>();
  m._links.push_back({"game", "https://promo.citybus.invalid/a.txt",
                      "https://promo.citybus.invalid/a.png", "", nullptr});
  m.IntersitialAdLink = "https://ads.citybus.invalid/interstitial.txt";
  m.bannerAdLink = "https://ads.citybus.invalid/banner.txt";
  log::clear();
  engine.runFrames(2);
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
  EXPECT_FALSE(m._links[0].CpTexture);
  EXPECT_TRUE(m._links[0].Link.empty());
  EXPECT_TRUE(log::contains("not sending a web request to \"promo.citybus.invalid\""));
  EXPECT_TRUE(log::contains("not sending a web request to \"ads.citybus.invalid\""));
}

TEST(CrossPromotion, OpensTheFirstWindowAlwaysAndWarnsWithoutOne) {
  Engine engine;
  auto& promo = engine.world().create("Promo").addComponent<CrossPromotion>();
  log::clear();
  promo.CallCrossPromoAd();
  EXPECT_TRUE(log::contains("AdsArray holds no window"));
  std::vector<SceneObject*> windows;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(&engine.world().create("Window" + std::to_string(i)));
    windows.back()->setActive(false);
    promo.AdsArray.emplace_back(windows.back());
  }
  // Five calls over three windows would reach the other two if the choice moved on; only the first
  // may open.
  for (int i = 0; i < 5; ++i) promo.CallCrossPromoAd();
  EXPECT_TRUE(windows[0]->activeSelf());
  EXPECT_FALSE(windows[1]->activeSelf());
  EXPECT_FALSE(windows[2]->activeSelf());
}

}  // namespace
