/*
 * Ties one button to one row of the manager's table. The start switches the button off, then uses
 * the row's picture or downloads it, and `show` switches the button on again. Both routines write
 * what they fetch into the shared row, so a button that starts later on the same entry finds it
 * there. The row is looked up again through `entry` after each wait, because the manager may have
 * gone meanwhile.
 */
#include "ads/load_cp.h"

#include "ads/downloaded_text.h"
#include "platform/analytics.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/web.h"

namespace citybus {

cpManager::Links* LoadCp::entry() const {
  cpManager* manager = cpManager::instance();
  if (!manager) {
    log::warning("LoadCp on \"" + object().name() + "\": no promotion manager is running");
    return nullptr;
  }
  // The sign is tested before the cast, since -1 as a `size_t` would be a huge index. With 3 rows,
  // 0 to 2 are accepted. The pointer returned leads into the vector, so it must not be held while
  // rows are added or across a wait.
  if (CpID < 0 || static_cast<size_t>(CpID) >= manager->_links.size()) {
    log::warning("LoadCp on \"" + object().name() + "\": CpID " + std::to_string(CpID) +
                 " is not one of the manager's " + std::to_string(manager->_links.size()) +
                 " promoted games");
    return nullptr;
  }
  return &manager->_links[static_cast<size_t>(CpID)];
}

void LoadCp::onStart() {
  if (!YourRawImage) {
    log::warning("LoadCp on \"" + object().name() + "\": YourRawImage is not set");
    return;
  }
  // Only the image, the press and the first child are switched off. The object itself stays
  // active, because hiding it would end the routines started below.
  YourRawImage->setEnabled(false);
  if (auto* button = YourRawImage->object().getComponent<Button>()) button->interactable = false;
  if (YourRawImage->object().childCount() > 0) YourRawImage->object().child(0).setActive(false);
  cpManager::Links* links = entry();
  if (!links) return;
  if (links->CpTexture)
    show(links->CpTexture);
  else
    engine().startRoutine(*this, GetTextureOnline());
  // Picture and address are fetched independently, so the button may appear before its address is
  // known; `OpenLink` then returns without opening anything.
  if (links->Link.empty()) engine().startRoutine(*this, GetTextOnline());
}

void LoadCp::show(const std::shared_ptr<const Texture>& picture) {
  // This also runs after a download, by which time the image may no longer exist.
  if (!YourRawImage) return;
  YourRawImage->texture = picture;
  YourRawImage->setEnabled(true);
  SceneObject& o = YourRawImage->object();
  if (auto* button = o.getComponent<Button>()) button->interactable = true;
  if (o.childCount() > 0) o.child(0).setActive(true);
}

Routine LoadCp::GetTextureOnline() {
  auto request = engine().service<Web>().getPicture(entry()->ImageUrl);
  co_await *request;
  if (request->networkError()) {
    log::info("LoadCp on \"" + object().name() + "\": no picture from \"" +
              printableForLog(request->url()) + "\": " + request->error());
    // There is no second attempt: the button stays switched off, as the start left it.
    co_return;
  }
  // The manager may have gone while the picture came.
  if (cpManager::Links* links = entry()) {
    links->CpTexture = request->texture();
    show(links->CpTexture);
  }
}

Routine LoadCp::GetTextOnline() {
  auto request = engine().service<Web>().getText(entry()->TextUrl);
  co_await *request;
  if (request->networkError()) {
    log::info("LoadCp on \"" + object().name() + "\": no store address from \"" +
              printableForLog(request->url()) + "\": " + request->error());
    co_return;
  }
  log::info("LoadCp on \"" + object().name() + "\": " + printableForLog(request->text()));
  if (cpManager::Links* links = entry()) links->Link = std::string(trimmedText(request->text()));
}

void LoadCp::OpenLink() {
  cpManager::Links* links = entry();
  if (!links) return;
  log::info("link is " + printableForLog(links->Link));
  if (links->Link.empty()) return;
  if (!engine().service<Application>().openAddress(links->Link)) return;
  // Reached only when the opener took the address, so a refused one is not reported. The event
  // name is the address cut to `kMaxEventName` characters.
  if (Analytics* analytics = Analytics::instance())
    analytics->logEvent(analyticsEventName(links->Link));
}

}  // namespace citybus
