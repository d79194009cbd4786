#pragma once
// The texts of the interface that the ads' two standard banners, at the top and the bottom of
// the screen, would cover: each shown text's rectangle against the banners' in a 16:9 and a
// 4:3 window.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ad_display.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace test_support {

inline std::string pathOf(const citybus::SceneObject& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// "Canvas/LevelMenu/Title at 1280x720", one for each text a banner covers.
inline std::vector<std::string> textsUnderBanners(citybus::Engine& engine) {
  using namespace citybus;
  auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
  };
  std::vector<std::string> out;
  Interface& ui = engine.service<Interface>();
  for (auto [width, height] : {std::pair{1280.0f, 720.0f}, std::pair{960.0f, 720.0f}}) {
    std::span<const PlacedElement> placed = ui.layout(width, height);
    for (BannerPosition at : {BannerPosition::Top, BannerPosition::Bottom}) {
      AdDisplay::Banner banner;
      banner.position = at;
      ScreenRect b = AdDisplay::place(banner, width, height, ui.scale());
      for (const PlacedElement& e : placed) {
        const Text* text = e.object ? e.object->getComponent<Text>() : nullptr;
        if (text && text->isLive() && !text->text.empty() && overlap(e.rect, b))
          out.push_back(pathOf(*e.object) + " at " + std::to_string(int(width)) + "x" +
                        std::to_string(int(height)));
      }
    }
  }
  return out;
}

}  // namespace test_support
