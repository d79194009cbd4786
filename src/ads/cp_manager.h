#pragma once
// The cross-promotion manager: the one registered `instance`, which survives scene loads,
// downloads at its start every promoted game's picture and store address (`_links`), and two
// status texts of the ad backend. Promotion buttons (`LoadCp`) show what it got.
//
// Downloads are untrusted: a store address is kept without the white space around it (and
// opened only when the application's opener accepts it), a status text counts only when it
// came with a 2xx status, its number only when the whole text is one, and what reaches the
// log is cut and escaped.

#include <memory>
#include <string>
#include <vector>

#include "platform/scheduler.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class cpManager : public Component {
 public:
  // One promoted game.
  struct Links {
    std::string name;
    std::string TextUrl;
    std::string ImageUrl;
    std::string Link;  // the store address, once downloaded
    std::shared_ptr<const Texture> CpTexture;  // the picture, once downloaded
  };

  // The running engine's registered manager, or null.
  static cpManager* instance();

  // The promoted games' names, text links and picture links, one element each per game.
  std::vector<std::string> linkNames;
  std::vector<std::string> linkTextUrls;
  std::vector<std::string> linkImageUrls;
  std::string IntersitialAdLink;
  std::string bannerAdLink;
  bool isAdBackendCall = false;

  // Run-time state, never read from a scene file.
  // The promoted games, in the order buttons refer to them, filled from the three lists.
  std::vector<Links> _links;
  std::string getIntersitialStatus;  // the answers last downloaded from the two links
  float IntersitialID = 0;
  std::string getBannerStatus;
  float versionID = 0;  // the application's version as a number

  // The first manager of an engine registers itself and survives scene loads; a later one (its
  // scene loaded again) removes itself.
  void onCreate() override;
  void onStart() override;
  Routine GetTexture();
  Routine GetText();
  Routine checkIntersitialAds();
  Routine checkBannerAds();

  static void describe(TypeBuilder<cpManager>& t) {
    t.name("cpManager");
    t.field("linkNames", &cpManager::linkNames);
    t.field("linkTextUrls", &cpManager::linkTextUrls);
    t.field("linkImageUrls", &cpManager::linkImageUrls);
    t.field("IntersitialAdLink", &cpManager::IntersitialAdLink);
    t.field("bannerAdLink", &cpManager::bannerAdLink);
    t.field("isAdBackendCall", &cpManager::isAdBackendCall);
    t.check(&cpManager::checkLists);
  }
  void checkLists(const ContentCheckReport& report) const;
};

}  // namespace citybus
