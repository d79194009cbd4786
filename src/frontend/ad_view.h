#pragma once
// Draws what the ad networks put on the screen, as a phone would show it: banners as bars of
// their size at their positions (under the interface, so that no button is hidden), and a
// full-screen ad as an "AD" card over everything, with its countdown and a button that closes
// an interstitial or skips a rewarded video (which then pays nothing). While the card shows,
// a press anywhere goes to it and nowhere else.

#include <string>

#include "platform/ui.h"

namespace citybus {

class AdDisplay;
class Engine;
class InterfaceRenderer;

class AdView {
 public:
  AdView(Engine& engine, InterfaceRenderer& interface);

  bool covered() const;
  // The card's button on a window of `width` × `height` pixels.
  static ScreenRect closeButton(float width, float height);

  void drawBanners(float width, float height);
  void drawFullScreen(float width, float height);
  // A press while the card shows: on its button it closes the ad. True when the card took it.
  bool press(float x, float y, float width, float height);

 private:
  Engine& engine_;
  AdDisplay& display_;
  InterfaceRenderer& interface_;
  // Which network shows the card and its unit, made once per ad (by its start).
  std::string credit_;
  double creditFor_ = -1;
};

}  // namespace citybus
