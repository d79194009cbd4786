#pragma once
// What the ad networks put on the screen (`engine.service<AdDisplay>()`): the full-screen ad
// that covers the game, if any, and the banners. The networks set it; a front end draws it,
// holds the game's input and sound while a full-screen ad covers the screen, and passes the
// player's close on.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace citybus {

// A banner's size: the network's standard one, or the width of the screen.
enum class BannerSize { Standard, FullWidth };
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class AdDisplay {
 public:
  // The standard banner and the height of a full-width one, on the reference screen.
  static constexpr float kBannerWidth = 320, kBannerHeight = 50;

  struct FullScreen {
    enum class Kind { Interstitial, Rewarded };
    Kind kind = Kind::Interstitial;
    std::string network;  // which network shows it, for the card
    std::string unit;     // its ad unit or placement
    double startsAt = 0;  // on the unscaled clock
    double endsAt = 0;    // when it ends by itself
  };
  struct Banner {
    uint64_t id = 0;
    std::string unit;
    BannerSize size = BannerSize::Standard;
    BannerPosition position = BannerPosition::Bottom;
  };

  // The full-screen ad now showing, or null.
  const FullScreen* fullScreen() const { return shown_ ? &shown_->ad : nullptr; }
  bool covered() const { return shown_.has_value(); }
  std::span<const Banner> banners() const { return banners_; }

  // The player closes the full-screen ad: an interstitial ends as closed, a rewarded video
  // that has not reached its end as skipped, paying nothing.
  void close();

  // Where a banner lies on a screen of `width` × `height` pixels scaled by `scale` from the
  // reference screen.
  static ScreenRect place(const Banner& banner, float width, float height, float scale);

  // The networks' side. `onClose` runs when the player closes the ad (not when it is ended).
  uint64_t showFullScreen(FullScreen ad, std::function<void()> onClose);
  void endFullScreen(uint64_t id);
  uint64_t addBanner(std::string unit, BannerSize size, BannerPosition position);
  void removeBanner(uint64_t id);

 private:
  struct Shown {
    uint64_t id;
    FullScreen ad;
    std::function<void()> onClose;
  };
  std::optional<Shown> shown_;
  std::vector<Banner> banners_;
  uint64_t nextId_ = 1;
};

}  // namespace citybus
