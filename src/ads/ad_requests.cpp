/*
 * Keeps the current ad layer as a plain pointer in an engine service, which does not own it, and
 * lets a recorder take its place for a while.
 */
#include "ads/ad_requests.h"

#include "platform/engine.h"

namespace citybus {

namespace {
// The engine service that holds the ad layer.
struct AdLayer {
  AdRequests* ads = nullptr;
};
}  // namespace

AdRequests* AdRequests::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<AdLayer>().ads : nullptr;
}

void AdRequests::setInstance(Engine& engine, AdRequests* ads) { engine.service<AdLayer>().ads = ads; }

RecordingAds::RecordingAds(Engine& engine)
    : engine_(engine), previous_(engine.service<AdLayer>().ads) {
  setInstance(engine, this);
}

RecordingAds::~RecordingAds() {
  AdLayer& layer = engine_.service<AdLayer>();
  // A layer registered after this one stays in place.
  if (layer.ads == this) layer.ads = previous_;
}

}  // namespace citybus
