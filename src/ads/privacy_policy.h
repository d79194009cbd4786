#pragma once
// The consent screen: it hides the game content (`Game`) until the player accepts the privacy
// policy once. Accepting reveals the content, hands the player's consent to the second ad
// network, stores "PolicyAgreed" and hides the screen; at every later start the screen does
// all of that by itself, so the network hears the consent again each run.

#include <string>

#include "platform/scene.h"

namespace citybus {

class PrivacyPolicy : public Component {
 public:
  // Where the policy can be read; a setting.
  static constexpr const char* kDefaultLink = "https://citybus.invalid/privacy";
  static constexpr const char* kAgreedKey = "PolicyAgreed";

  Ref<SceneObject> Game;
  std::string PrivacyPolicyLink = kDefaultLink;

  void onStart() override;
  void OnClickContinueButton();
  void OnClickQuitButton();
  void OnClickPrivayButton();

  static void describe(TypeBuilder<PrivacyPolicy>& t) {
    t.name("PrivacyPolicy");
    t.field("Game", &PrivacyPolicy::Game);
    t.field("PrivacyPolicyLink", &PrivacyPolicy::PrivacyPolicyLink);
    t.op("OnClickContinueButton", &PrivacyPolicy::OnClickContinueButton);
    t.op("OnClickQuitButton", &PrivacyPolicy::OnClickQuitButton);
    t.op("OnClickPrivayButton", &PrivacyPolicy::OnClickPrivayButton);
  }
};

}  // namespace citybus
