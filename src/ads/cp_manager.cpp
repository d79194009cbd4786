/*
 * Fills a shared table, `_links`, from the web. Creation builds its rows from the scene's lists,
 * and the start launches four routines that each wait on their own downloads. The picture and text
 * routines walk the table one request at a time and write each row as its answer arrives, so a
 * reader may find a row with a picture and no address, or the reverse. A failed download leaves
 * the earlier value in place.
 */
#include "ads/cp_manager.h"

#include "ads/downloaded_text.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/web.h"

namespace citybus {

cpManager* cpManager::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<InstanceOf<cpManager>>().ref.get() : nullptr;
}

void cpManager::onCreate() {
  Ref<cpManager>& current = engine().service<InstanceOf<cpManager>>().ref;
  // The test comes before the registration, so a later manager leaves the first one's reference,
  // and the rows it has downloaded, untouched.
  if (current) {
    world().destroy(*this);
    return;
  }
  current = Ref<cpManager>(this);
  world().keepAcrossLoads(object());
  // Rows already present are kept. The loop stops at the shorter link list: 3 text links with 2
  // picture links give 2 rows. A missing name becomes an empty string.
  if (_links.empty()) {
    // A file's lists, checked to be of one length when it was loaded.
    for (size_t i = 0; i < linkTextUrls.size() && i < linkImageUrls.size(); ++i)
      _links.push_back({i < linkNames.size() ? linkNames[i] : "", linkTextUrls[i],
                        linkImageUrls[i], "", nullptr});
  }
}

void cpManager::onStart() {
  engine().startRoutine(*this, GetTexture());
  engine().startRoutine(*this, GetText());
  engine().startRoutine(*this, checkIntersitialAds());
  engine().startRoutine(*this, checkBannerAds());
  // The whole version must be one number: "1.2" gives 1.2, while "1.2.3" is rejected and
  // `versionID` keeps its 0.
  if (auto version = wholeNumber(Application::version())) versionID = *version;
}

Routine cpManager::GetTexture() {
  for (size_t i = 0; i < _links.size(); ++i) {
    auto request = engine().service<Web>().getPicture(_links[i].ImageUrl);
    co_await *request;
    if (request->networkError()) {
      log::info("promoted game " + std::to_string(i) + ": no picture from \"" +
                printableForLog(request->url()) + "\": " + request->error());
      // A failure costs only this row; the loop goes on with the next game.
      continue;
    }
    _links[i].CpTexture = request->texture();
  }
}

Routine cpManager::GetText() {
  for (size_t i = 0; i < _links.size(); ++i) {
    auto request = engine().service<Web>().getText(_links[i].TextUrl);
    co_await *request;
    if (request->networkError()) {
      log::info("promoted game " + std::to_string(i) + ": no store address from \"" +
                printableForLog(request->url()) + "\": " + request->error());
      continue;
    }
    log::info("promoted game " + std::to_string(i) + ": " + printableForLog(request->text()));
    // `LoadCp` takes an empty `Link` to mean that no address is known, so an answer of nothing but
    // line breaks has to be trimmed to empty here.
    _links[i].Link = std::string(trimmedText(request->text()));
  }
}

Routine cpManager::checkIntersitialAds() {
  auto request = engine().service<Web>().getText(IntersitialAdLink);
  co_await *request;
  if (request->networkError()) {
    log::info("interstitial status kept: " + request->error());
    co_return;
  }
  log::info("interstitial status: " + printableForLog(request->text()));
  getIntersitialStatus = request->text();
  // The text is stored as received, but the number changes only when all of it parses: "2"
  // followed by a line break gives 2, while "off" leaves `IntersitialID` as it was.
  if (auto number = wholeNumber(getIntersitialStatus)) IntersitialID = *number;
}

Routine cpManager::checkBannerAds() {
  auto request = engine().service<Web>().getText(bannerAdLink);
  co_await *request;
  if (request->networkError()) {
    log::info("banner status kept: " + request->error());
    co_return;
  }
  log::info("banner status: " + printableForLog(request->text()));
  getBannerStatus = request->text();
}

// Names are optional, so an empty `linkNames` passes; 2 names for 3 text links are reported.
void cpManager::checkLists(const ContentCheckReport& report) const {
  if (linkTextUrls.size() != linkImageUrls.size())
    report(*this, "linkImageUrls",
           "gives " + std::to_string(linkImageUrls.size()) + " pictures for " +
               std::to_string(linkTextUrls.size()) + " store addresses (linkTextUrls)");
  if (!linkNames.empty() && linkNames.size() != linkTextUrls.size())
    report(*this, "linkNames",
           "names " + std::to_string(linkNames.size()) + " games of " +
               std::to_string(linkTextUrls.size()));
}

}  // namespace citybus
