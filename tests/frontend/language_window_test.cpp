// Languages in the window: a switch redraws the texts, and Turkish and Cyrillic letters are
// drawn as themselves rather than as the font's stand-in for a missing letter.

#include <gtest/gtest.h>

#include "frontend/front_end.h"
#include "frontend/game_window.h"
#include "frontend/virtual_display.h"
#include "localisation/dil.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "support/content_dir.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// The main screen's title, (0.2, 0.78) to (0.8, 0.92) of the screen.
constexpr int kX0 = 128, kY0 = 29, kX1 = 512, kY1 = 79;

// How many pixels of the title's place differ between two frames.
int differing(const Texture& a, const Texture& b) {
  int count = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      size_t at = (static_cast<size_t>(y) * a.width() + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(a.pixels()[at + c] - b.pixels()[at + c]) > 40) {
          ++count;
          break;
        }
    }
  return count;
}

class LanguageWindow : public GameWindow {
 protected:
  void SetUp() override {
    REQUIRE_VIRTUAL_DISPLAY();
    GameWindow::SetUp();
    engine = gameEngineOn(content.path());
    front = open(*engine, kToTheMainScreen);
    ASSERT_TRUE(front);
    ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
    for (int i = 0; i < 60; ++i) front->frame();
    title = engine->world().find("Canvas/MainScreen/Title")->getComponent<Text>();
    ASSERT_TRUE(title);
  }

  Text* title = nullptr;
};

TEST_F(LanguageWindow, ASwitchRedrawsTheTextsInTheirNewLetters) {
  auto english = shot();
  Dil* dil = engine->world().findObjectOfType<Dil>();
  ASSERT_TRUE(dil);
  dil->SetLang(5);
  EXPECT_EQ(title->text, "ГОРОДСКОЙ АВТОБУС");
  auto russian = shot();
  EXPECT_GT(differing(*english, *russian), 300) << "the title is drawn anew";
  dil->SetLang(0);
  EXPECT_EQ(differing(*english, *shot()), 0) << "and back exactly";
}

TEST_F(LanguageWindow, TurkishAndCyrillicLettersAreDrawnNotTheStandIn) {
  // A letter the font lacks is drawn as its stand-in, the same for every missing letter.
  title->text = "????";
  auto standIn = shot();
  for (const char* letters : {"ĞŞİı", "ЖЯЩЮ"}) {
    SCOPED_TRACE(letters);
    title->text = letters;
    EXPECT_GT(differing(*standIn, *shot()), 100);
  }
}

}  // namespace
