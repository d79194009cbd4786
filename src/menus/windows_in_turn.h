#pragma once
// The windows that open by themselves as the menu starts come one at a time. The menu's own
// (the first-run screen, then the daily reward, which the main canvas shows only once the
// first-run screen is closed) come first; the ad layer's window of the maker's games, which is
// up over the menu until it is closed once in a run, waits while any of them shows and comes
// back when the player has put them all away, `pause` seconds of real time later. For those
// seconds after a player puts the last one away, `cover` (a clear element over the screen)
// takes the presses: the second press of a double click on the last one's button (a lit day
// card of the daily reward lies over PLAY, GARAGE or FREE GOLD, and where the promotion's
// games come) then lands on nothing.

#include <vector>

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class WindowsInTurn : public Component {
 public:
  std::vector<Ref<SceneObject>> windows;  // the menu's own windows that open by themselves
  Ref<SceneObject> cover;                 // optional; hidden but for the pause
  float pause = 0;

  void onCreate() override;
  void onFrame() override;

  static void describe(TypeBuilder<WindowsInTurn>& t) {
    t.name("WindowsInTurn");
    t.field("windows", &WindowsInTurn::windows);
    t.field("cover", &WindowsInTurn::cover);
    t.field("pause", &WindowsInTurn::pause).within(0, 5);
  }

 private:
  bool anyShown() const;

  void showCover(bool shown);

  // Run-time state, never read from a scene file: the promotion window while it waits, whether
  // a frame has seen one of the windows up since the last was put away, and since when (real
  // time) the turn pauses, or -1.
  Ref<SceneObject> waiting_;
  bool seenUp_ = false;
  double putAwayAt_ = -1;
};

}  // namespace citybus
