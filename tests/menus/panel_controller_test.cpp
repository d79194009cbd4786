// The main screen's panels and its gold label.

#include "menu_fixture.h"
#include "menus/panel_controller.h"

namespace menus {
namespace {

// Checks that the main screen's panels exclude one another and that the gold label catches up with
// the profile. build() makes a bare canvas with its controller, with or without the about panel,
// and runs the first frame; the tests then call the controller and read back which children show.
class Panels : public MenuScene {
 protected:
  PanelController& build(bool withAbout) {
    auto& p = make("Canvas").addComponent<PanelController>();
    p.options = &make("Options", &p.object(), false);
    if (withAbout) p.about = &make("About", &p.object(), false);
    p.GoldText = &make("Gold", &p.object());
    p.GoldText->addComponent<Text>().text = "0";
    engine.runFrame();
    return p;
  }
};

TEST_F(Panels, APanelsButtonOpensItAloneAndClosesItWhenOpen) {
  PanelController& p = build(true);
  p.Options();
  EXPECT_EQ(shown(p.object()), (std::vector<std::string>{"Options", "Gold"}));
  p.About();
  EXPECT_EQ(shown(p.object()), (std::vector<std::string>{"About", "Gold"}));
  p.About();
  EXPECT_EQ(shown(p.object()), std::vector<std::string>{"Gold"});
}

TEST_F(Panels, AboutWithTheOptionsPanelAloneLeavesEveryPanelAsItIs) {
  PanelController& p = build(false);
  p.Options();
  // Without an about panel, number 1 does not exist: the call is logged and the open panel stays.
  // A number of -1 is ignored likewise.
  p.About();
  EXPECT_TRUE(p.options->activeSelf());
  p.Toogle(-1);
  EXPECT_TRUE(p.options->activeSelf());
  EXPECT_TRUE(log::contains("there is no panel 1"));
}

TEST_F(Panels, TheGoldLabelShowsTheGoldWithoutASignAndIsWatchedUntilItDoes) {
  PanelController& p = build(false);
  Text& label = *p.GoldText->getComponent<Text>();
  p.waitforUpdateGoldText = true;
  engine.runFrame();
  EXPECT_EQ(label.text, "2000");
  EXPECT_FALSE(p.waitforUpdateGoldText);

  p.waitforUpdateGoldText = true;
  p.UpdateGoldText();
  EXPECT_TRUE(p.waitforUpdateGoldText) << "a label that already shows the gold changes nothing";
  // The flag is still set from above, so the next frame picks up the new amount without another
  // call.
  profile().Gold(1500);
  engine.runFrame();
  EXPECT_EQ(label.text, "1500");
}

}  // namespace
}  // namespace menus
