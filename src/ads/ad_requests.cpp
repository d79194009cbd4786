#include "ads/ad_requests.h"

namespace citybus {

namespace {
AdRequests* g_ads = nullptr;
}

AdRequests* AdRequests::instance() { return g_ads; }
void AdRequests::setInstance(AdRequests* ads) { g_ads = ads; }

RecordingAds::RecordingAds() : previous_(g_ads) { g_ads = this; }
RecordingAds::~RecordingAds() {
  if (g_ads == this) g_ads = previous_;
}

}  // namespace citybus
