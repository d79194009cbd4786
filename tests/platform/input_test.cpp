/*
 * Checks that a name and a handle reach the same axis or button, that values are clamped, that
 * press edges end with the frame, and that handles survive a clear.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/input.h"

using namespace citybus;

namespace {

TEST(Input, NamesAndHandlesReadTheSameStateAndEdgesLastOneFrame) {
  Engine engine;
  Input& input = engine.service<Input>();
  EXPECT_EQ(input.axis("Vertical"), 0.0f);  // never set
  Input::Handle vertical = input.axisHandle("Vertical");
  Input::Handle jump = input.buttonHandle("Jump");
  input.setAxis("Vertical", 2.0f);
  EXPECT_EQ(input.axis(vertical), 1.0f);  // held within [-1, 1]
  input.setButton("Jump", true);
  EXPECT_TRUE(input.buttonDown(jump));
  // The frame ends the press edge while the button stays held, so button() and buttonDown() now
  // differ.
  engine.runFrame();
  EXPECT_TRUE(input.button(jump));
  EXPECT_FALSE(input.buttonDown("Jump"));
  input.setButton(jump, false);
  EXPECT_TRUE(input.buttonUp("Jump"));

  input.clear();
  EXPECT_EQ(input.axis(vertical), 0.0f);
  input.setAxis(vertical, -0.5f);  // a handle outlives a clear
  EXPECT_EQ(input.axis("Vertical"), -0.5f);
}

}  // namespace
