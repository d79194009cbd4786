/*
 * Checks that the component shows, hides or switches its target, or its own object when no target
 * was set. A target that was set and then destroyed must count as an error, not as no target.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/show_hide.h"

using namespace citybus;

namespace {

TEST(ShowHide, ActsOnItsTargetOrElseItsOwnObjectAndNeverOnAStandIn) {
  Engine engine;
  SceneObject& panel = engine.world().create("Panel");
  SceneObject& close = engine.world().create("Close", &panel);
  auto& closer = close.addComponent<ShowHide>();
  closer.target = &panel;
  closer.Hide();
  EXPECT_FALSE(panel.activeSelf());
  closer.Switch();
  EXPECT_TRUE(panel.activeSelf());

  SceneObject& hint = engine.world().create("Hint");
  auto& self = hint.addComponent<ShowHide>();
  self.Hide();
  EXPECT_FALSE(hint.activeSelf());
  self.Show();
  EXPECT_TRUE(hint.activeSelf());

  SceneObject& gone = engine.world().create("Gone");
  closer.target = &gone;
  engine.world().destroy(gone);
  // Lets a frame pass after the destruction, so that Hide() meets a target that is really gone.
  engine.runFrame();
  log::clear();
  closer.Hide();
  EXPECT_TRUE(close.activeSelf()) << "a destroyed target is not replaced by the button itself";
  EXPECT_TRUE(log::contains("no longer exists"));
}

}  // namespace
