/*
 * Paints the banners and the full-screen card from what the ad display reports on each call,
 * keeping only the card's credit line between frames. Shapes go to ImGui's background draw list,
 * which paints in call order, so whatever is added later covers what came before. Sizes are given
 * in reference units and multiplied by one scale. The card's picture and its press test take the
 * button from the same function, so they agree as long as both get the same window size.
 */
#include "frontend/ad_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/interface_renderer.h"
#include "platform/ad_display.h"
#include "platform/engine.h"

namespace citybus {

namespace {

// Made once: the card is drawn every frame while it shows.
const std::string kBadge = "AD";
const std::string kRewardedLine = "Rewarded video: watch to the end for your reward";
const std::string kInterstitialLine = "Advertisement";
const std::string kSkip = "SKIP (NO REWARD)";
const std::string kClose = "CLOSE";

// The smaller ratio wins, so a layout that fits the reference size also fits a window of another
// shape: at twice the reference width but the same height the scale stays 1.
float scaleOf(float width, float height) {
  return std::min(width / kReferenceWidth, height / kReferenceHeight);
}

}  // namespace

AdView::AdView(Engine& engine, InterfaceRenderer& interface)
    : engine_(engine), display_(engine.service<AdDisplay>()), interface_(interface) {}

bool AdView::covered() const { return display_.covered(); }

ScreenRect AdView::closeButton(float width, float height) {
  // The button starts 150 units below the middle of the window and the card ends at 120, which
  // leaves a gap of 30 units between them.
  const float s = scaleOf(width, height);
  const float w = 300 * s, h = 64 * s;
  return {(width - w) / 2, height / 2 + 150 * s, w, h};
}

void AdView::drawBanners(float width, float height) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const float s = scaleOf(width, height);
  for (const AdDisplay::Banner& banner : display_.banners()) {
    const ScreenRect r = AdDisplay::place(banner, width, height, s);
    // Dark, so that the interface's white texts drawn over it still read.
    dl->AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(38, 42, 52, 230));
    dl->AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(90, 96, 110, 255));
    const ScreenRect badge{r.x + 6 * s, r.y + (r.height - 22 * s) / 2, 34 * s, 22 * s};
    interface_.fillRounded(badge.x, badge.y, badge.x + badge.width, badge.y + badge.height,
                           IM_COL32(255, 217, 26, 255), 3 * s);
    interface_.drawText(kBadge, badge.x, badge.y, badge.width, badge.height, 15 * s,
                        IM_COL32(25, 25, 25, 255), true);
    // The text starts at 44 units: 6 of margin, 34 of badge and a gap of 4. Taking 50 off the
    // width leaves 6 free at the right edge.
    interface_.drawText(banner.unit, r.x + 44 * s, r.y, r.width - 50 * s, r.height, 16 * s,
                        IM_COL32(150, 156, 170, 255), true);
  }
}

void AdView::drawFullScreen(float width, float height) {
  const AdDisplay::FullScreen* ad = display_.fullScreen();
  if (!ad) return;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const float s = scaleOf(width, height);
  const bool rewarded = ad->kind == AdDisplay::FullScreen::Kind::Rewarded;
  // The opaque fill over the whole window has to come before the card, or it would paint over it.
  dl->AddRectFilled({0, 0}, {width, height}, IM_COL32(18, 22, 34, 255));
  const ImVec2 a{width / 2 - 420 * s, height / 2 - 230 * s}, b{width / 2 + 420 * s, height / 2 + 120 * s};
  dl->AddRectFilled(a, b, IM_COL32(40, 48, 70, 255), 18 * s);
  dl->AddRectFilled({width / 2 - 70 * s, a.y + 30 * s}, {width / 2 + 70 * s, a.y + 110 * s},
                    IM_COL32(255, 217, 26, 255), 10 * s);
  interface_.drawText(kBadge, width / 2 - 70 * s, a.y + 30 * s, 140 * s, 80 * s, 56 * s,
                      IM_COL32(25, 25, 25, 255), true);
  interface_.drawText(rewarded ? kRewardedLine : kInterstitialLine,
                      a.x, a.y + 130 * s, b.x - a.x, 40 * s, 28 * s, IM_COL32(240, 240, 240, 255),
                      true);
  // Clamped at zero for a frame drawn after the end time, and rounded up below: 4.2 seconds left
  // reads 5, and 0 appears only when no time is left.
  const double left = std::max(0.0, ad->endsAt - engine_.clock().unscaledTime());
  const std::string countdown = std::to_string(static_cast<int>(std::ceil(left)));
  interface_.drawText(rewarded ? "Reward in " + countdown + " s" : "Closes in " + countdown + " s",
                      a.x, a.y + 190 * s, b.x - a.x, 56 * s, 44 * s, IM_COL32(255, 217, 26, 255),
                      true);
  // The start time serves as the ad's identity, so the joined text is rebuilt when another ad
  // shows and not on each frame.
  if (creditFor_ != ad->startsAt) {
    credit_ = ad->network + " \xC2\xB7 " + ad->unit;
    creditFor_ = ad->startsAt;
  }
  interface_.drawText(credit_, a.x, b.y - 60 * s, b.x - a.x,
                      40 * s, 18 * s, IM_COL32(160, 170, 190, 255), true);
  const ScreenRect c = closeButton(width, height);
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  const bool hovered = c.contains(pointer.x, pointer.y);
  dl->AddRectFilled({c.x, c.y}, {c.x + c.width, c.y + c.height},
                    hovered ? IM_COL32(235, 235, 235, 255) : IM_COL32(205, 205, 205, 255), 8 * s);
  interface_.drawText(rewarded ? kSkip : kClose, c.x, c.y, c.width, c.height,
                      26 * s, IM_COL32(25, 25, 25, 255), true);
}

// A press beside the button closes nothing but still returns true, so the caller does not hand it
// on to the game. The point must be in the same units as the width and height.
bool AdView::press(float x, float y, float width, float height) {
  if (!display_.covered()) return false;
  if (closeButton(width, height).contains(x, y)) display_.close();
  return true;
}

}  // namespace citybus
