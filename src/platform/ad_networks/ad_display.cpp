/*
 * Holds at most one full-screen ad and a list of banners, numbered from one shared counter. A
 * network ends or removes its own by that number, and the player's close goes back to it through
 * the callback kept with the ad.
 */
#include "platform/ad_display.h"

#include <algorithm>

namespace citybus {

void AdDisplay::close() {
  if (!shown_) return;
  // The network ends the ad itself, which may show another in its place.
  std::function<void()> onClose = std::move(shown_->onClose);
  // Cleared before the callback runs; clearing afterwards would wipe out an ad that the callback
  // had just shown.
  shown_.reset();
  if (onClose) onClose();
}

ScreenRect AdDisplay::place(const Banner& banner, float width, float height, float scale) {
  const float h = kBannerHeight * scale;
  // At scale 2 on a screen 1000 wide, a standard banner is 640 by 100 and is centred at x = 180.
  const float w = banner.size == BannerSize::FullWidth ? width : std::min(width, kBannerWidth * scale);
  float x = (width - w) / 2, y = 0;
  switch (banner.position) {
    case BannerPosition::Top: break;
    case BannerPosition::Bottom: y = height - h; break;
    case BannerPosition::TopLeft: x = 0; break;
    case BannerPosition::TopRight: x = width - w; break;
    case BannerPosition::BottomLeft: x = 0, y = height - h; break;
    case BannerPosition::BottomRight: x = width - w, y = height - h; break;
    case BannerPosition::Center: y = (height - h) / 2; break;
  }
  return {x, y, w, h};
}

uint64_t AdDisplay::showFullScreen(FullScreen ad, std::function<void()> onClose) {
  const uint64_t id = nextId_++;
  shown_ = Shown{id, std::move(ad), std::move(onClose)};
  return id;
}

void AdDisplay::endFullScreen(uint64_t id) {
  // A late call with an old id leaves a newer ad showing.
  if (shown_ && shown_->id == id) shown_.reset();
}

uint64_t AdDisplay::addBanner(std::string unit, BannerSize size, BannerPosition position) {
  const uint64_t id = nextId_++;
  banners_.push_back({id, std::move(unit), size, position});
  return id;
}

void AdDisplay::removeBanner(uint64_t id) {
  std::erase_if(banners_, [id](const Banner& b) { return b.id == id; });
}

}  // namespace citybus
