/*
 * Sends both ways of accepting through one handler: a stored 1 makes the start call what the
 * continue button calls, so a returning player goes through the same steps. Quitting or opening
 * the policy leaves the stored answer unchanged.
 */
#include "ads/privacy_policy.h"

#include <stdexcept>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/second_ad_network.h"
#include "platform/store.h"

namespace citybus {

void PrivacyPolicy::onStart() {
  if (engine().service<KeyValueStore>().getInt(kAgreedKey) == 1) OnClickContinueButton();
}

void PrivacyPolicy::OnClickContinueButton() {
  if (Game)
    Game->setActive(true);
  else
    log::warning("PrivacyPolicy on \"" + object().name() + "\": Game is not set");
  SecondNetworkMetaData consent;
  consent.category = "gdpr";
  consent.set("consent", "true");
  // A network fault must not keep the player behind the consent screen.
  try {
    SecondAdNetwork::of(engine()).setMetaData(consent);
  } catch (const std::runtime_error& e) {
    log::warning(std::string("the second ad network refused the consent record: ") + e.what());
  }
  // Written after the catch, so the player's agreement is kept even when the network refused the
  // record.
  engine().service<KeyValueStore>().setInt(kAgreedKey, 1);
  // Hidden last, once the content is shown and the answer is stored.
  object().setActive(false);
}

void PrivacyPolicy::OnClickQuitButton() { engine().service<Application>().quit(); }

void PrivacyPolicy::OnClickPrivayButton() {
  engine().service<Application>().openAddress(PrivacyPolicyLink);
}

}  // namespace citybus
