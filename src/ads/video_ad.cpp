/*
 * Maps the orchestrator's `videoAds` count onto button indexes: the start opens the button at that
 * index, a press requests the video for its offer code, and `videoWatched` moves the open rung
 * along.
 */
#include "ads/video_ad.h"

#include "ads/ad_calls.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace citybus {

VideoAd* VideoAd::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<InstanceOf<VideoAd>>().ref.get() : nullptr;
}

void VideoAd::onStart() {
  engine().service<InstanceOf<VideoAd>>().ref = Ref<VideoAd>(this);
  AdCalls* ads = AdCalls::instance();
  if (!ads) return;
  // With `videoAds` at 2 the counter goes 1, 2, 3 and first exceeds it at index 2, so the third
  // button opens. Once the count reaches the number of buttons, none does. The other buttons keep
  // the state the scene gave them.
  for (size_t i = 0; i < VideoAdsBtn.size(); ++i) {
    ++watchedvideos;
    if (watchedvideos > ads->videoAds) {
      setInteractable(static_cast<int>(i), true);
      return;
    }
  }
}

void VideoAd::setInteractable(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(VideoAdsBtn.size())) return;
  if (Button* button = VideoAdsBtn[static_cast<size_t>(index)].get()) button->interactable = on;
}

// `rung` indexes `kOfferCodes` directly and must name an existing code; the five handlers below
// pass 0 to 4.
void VideoAd::offer(int rung) {
  if (AdCalls* ads = AdCalls::instance())
    ads->RewardVideo(AdCalls::kOfferCodes[rung]);
  else
    log::warning("VideoAd: no ad orchestrator, so no video for the " +
                 std::string(AdCalls::kOfferCodes[rung]) + " offer");
}

void VideoAd::RewardVideo1() { offer(0); }
void VideoAd::RewardVideo2() { offer(1); }
void VideoAd::RewardVideo3() { offer(2); }
void VideoAd::RewardVideo4() { offer(3); }
void VideoAd::RewardVideo5() { offer(4); }

void VideoAd::videoWatched() {
  AdCalls* ads = AdCalls::instance();
  if (!ads) return;
  const int n = ads->videoAds;
  // At n = 1, button 1 opens and button 0 closes. At n = 5 with five buttons, `setInteractable`
  // ignores index 5 and only button 4 closes, which ends the ladder.
  setInteractable(n, true);
  if (n >= 1 && n <= 5) setInteractable(n - 1, false);
}

void VideoAd::showReward(const std::string& code) {
  if (Reward_Panel) Reward_Panel->setActive(true);
  if (Reward_text) Reward_text->text = code;
}

}  // namespace citybus
