/*
 * Plays the first ad network on the shared simulation. An ad logs each call, takes its outcome
 * from the settings of its kind, and puts what it shows on the AdDisplay. Answers come through
 * after(), and an ad's callbacks hold it only weakly, so one that has been let go stays silent.
 * Game calls are recorded before they change anything, so a scripted fault leaves the ad's state
 * as it was. The ads keep a plain reference to the network, which must outlive them.
 */
#include "platform/simulated_first_ad_network.h"

#include "platform/rendering.h"

namespace citybus {

namespace {

// The simulated native ad's icon: a gold coin on blue.
std::shared_ptr<const Texture> makeIcon() {
  constexpr int kSize = 64;
  std::vector<uint8_t> rgba(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Measured from the pixel's centre to the middle of the image: x = 0 gives -31.5 and x = 63
      // gives 31.5, so the coin is symmetrical.
      const float dx = x - kSize / 2 + 0.5f, dy = y - kSize / 2 + 0.5f;
      const float r2 = dx * dx + dy * dy;
      uint8_t* p = &rgba[(y * kSize + x) * 4];
      // Squares are compared, which saves a root: the coin has radius 22, and its part beyond 18
      // is the darker rim.
      const bool coin = r2 < 22 * 22, rim = coin && r2 > 18 * 18;
      p[0] = coin ? (rim ? 200 : 250) : 40;
      p[1] = coin ? (rim ? 150 : 200) : 90;
      p[2] = coin ? 30 : 170;
      p[3] = 255;
    }
  return std::make_shared<const Texture>(kSize, kSize, std::move(rgba));
}

// Runs a copy of a handler, so that the handler may replace or drop the ad it belongs to.
template <class F, class... Args>
void notify(const F& handler, Args&&... args) {
  F copy = handler;
  if (copy) copy(std::forward<Args>(args)...);
}

}  // namespace

// A full-screen ad of either kind, run as a state machine: New, Loading, then Loaded or Failed;
// Loaded, Showing, then Done. A load may start again from Failed or Done, but Destroyed is final.
// Each accepted load or show, and each close by the player, raises generation_, so that a callback
// queued for an earlier round can tell it is out of date.
class SimulatedFirstAdNetwork::FullScreenAd
    : public FirstNetworkFullScreenAd,
      public std::enable_shared_from_this<SimulatedFirstAdNetwork::FullScreenAd> {
 public:
  FullScreenAd(SimulatedFirstAdNetwork& network, std::string unit, bool rewarded)
      : network_(network), unit_(std::move(unit)), rewarded_(rewarded) {}
  ~FullScreenAd() override {
    // Without this, an ad let go while showing would leave the screen covered.
    if (state_ == State::Showing) network_.display_.endFullScreen(shownId_);
  }

  void load() override {
    network_.simulation_.record(name("load"), unit_);
    if (state_ == State::Destroyed || state_ == State::Loading || state_ == State::Loaded ||
        state_ == State::Showing)
      return;
    state_ = State::Loading;
    const uint64_t generation = ++generation_;
    SimulatedAdKind& kind = settings();
    // Decided when the load starts, not when it falls due, so scripted failures go to loads in the
    // order they were called.
    const bool fills = kind.takeFill();
    network_.simulation_.after(kind.loadSeconds, [self = weak_from_this(), generation, fills] {
      std::shared_ptr<FullScreenAd> ad = self.lock();
      if (!ad || ad->generation_ != generation || ad->state_ != State::Loading) return;
      if (fills) {
        ad->state_ = State::Loaded;
        return;
      }
      // Set before the handler runs, so the handler can call load() again at once.
      ad->state_ = State::Failed;
      notify(ad->onFailedToLoad, std::string("no fill"));
    });
  }

  bool isLoaded() const override { return state_ == State::Loaded; }

  void show() override {
    network_.simulation_.record(name("show"), unit_);
    if (state_ != State::Loaded) return;
    const uint64_t generation = ++generation_;
    // Only one full-screen ad shows at a time. An ad that finds the screen taken is used up
    // without showing, pays nothing, and reports itself closed in a later frame, so a game waiting
    // for onClosed can go on.
    if (network_.display_.covered()) {
      state_ = State::Done;
      network_.simulation_.after(0, [self = weak_from_this(), generation] {
        if (std::shared_ptr<FullScreenAd> ad = self.lock(); ad && ad->generation_ == generation)
          notify(ad->onClosed);
      });
      return;
    }
    state_ = State::Showing;
    SimulatedAdKind& kind = settings();
    const AdShowEnd end = kind.showEnd;
    const double now = network_.simulation_.now();
    // The display gets the same span as the timer below: shown at 10 s for 2 s, the ad runs from
    // 10 to 12.
    AdDisplay::FullScreen shown{
        rewarded_ ? AdDisplay::FullScreen::Kind::Rewarded : AdDisplay::FullScreen::Kind::Interstitial,
        network_.simulation_.network(), unit_, now, now + kind.showSeconds};
    shownId_ = network_.display_.showFullScreen(std::move(shown), [self = weak_from_this()] {
      if (std::shared_ptr<FullScreenAd> ad = self.lock()) ad->closedByPlayer();
    });
    network_.simulation_.after(kind.showSeconds, [self = weak_from_this(), generation, end] {
      std::shared_ptr<FullScreenAd> ad = self.lock();
      // The state alone would not do: an ad closed early, loaded and shown again would be Showing
      // when the first round's timer falls due.
      if (ad && ad->generation_ == generation && ad->state_ == State::Showing) ad->end(end);
    });
  }

  void destroy() override {
    network_.simulation_.record(name("destroy"), unit_);
    if (state_ == State::Showing) network_.display_.endFullScreen(shownId_);
    state_ = State::Destroyed;
    // The queued onClosed callbacks check only the generation, which destroy() leaves alone, so it
    // is the emptied handlers that keep a destroyed ad silent.
    onFailedToLoad = nullptr;
    onClosed = nullptr;
    onEarnedReward = nullptr;
  }

 private:
  enum class State { New, Loading, Loaded, Failed, Showing, Done, Destroyed };

  std::string name(const char* call) const {
    return std::string(rewarded_ ? "rewarded." : "interstitial.") + call;
  }
  // Returns a reference so that takeFill() counts down the network's own failNextLoads, not a
  // copy's.
  SimulatedAdKind& settings() const {
    return rewarded_ ? network_.rewarded : network_.interstitials;
  }

  void end(AdShowEnd how) {
    network_.simulation_.record(name("ended"), adShowEndName(how));
    // The screen is freed and the state is Done before the handlers run, so one of them may load
    // this ad again or show another. A reward comes before the close; a skipped or failed ad
    // reports only the close.
    network_.display_.endFullScreen(shownId_);
    state_ = State::Done;
    // The caller holds the ad, so a handler may let it go; a destroyed one has no handlers.
    if (rewarded_ && how == AdShowEnd::Finished) notify(onEarnedReward, std::string("coins"), 1.0);
    notify(onClosed);
  }

  // The player closed the ad before its end (the display has already let it go).
  void closedByPlayer() {
    if (state_ != State::Showing) return;
    network_.simulation_.record(name("closed-by-player"), unit_);
    state_ = State::Done;
    const uint64_t generation = ++generation_;
    // Queued because the player's close arrives inside a display call, and notifications must not
    // run within the call that caused them.
    network_.simulation_.after(0, [self = weak_from_this(), generation] {
      if (std::shared_ptr<FullScreenAd> ad = self.lock(); ad && ad->generation_ == generation)
        notify(ad->onClosed);
    });
  }

  SimulatedFirstAdNetwork& network_;
  std::string unit_;
  bool rewarded_;
  State state_ = State::New;
  uint64_t generation_ = 0;
  uint64_t shownId_ = 0;
};

// A banner that appears by itself once its load succeeds. Display ids start at 1, so a shownId_ of
// 0 means that nothing is on the screen.
class SimulatedFirstAdNetwork::Banner : public FirstNetworkBanner,
                                        public std::enable_shared_from_this<Banner> {
 public:
  Banner(SimulatedFirstAdNetwork& network, std::string unit, BannerSize size,
         BannerPosition position)
      : network_(network), unit_(std::move(unit)), size_(size), position_(position) {}
  ~Banner() override {
    if (shownId_) network_.display_.removeBanner(shownId_);
  }

  void load() override {
    network_.simulation_.record("banner.load", unit_);
    // A banner that is loading or showing ignores another load, but after a load without a fill it
    // may try again.
    if (loading_ || shownId_ || destroyed_) return;
    loading_ = true;
    const bool fills = network_.banners.takeFill();
    network_.simulation_.after(network_.banners.loadSeconds, [self = weak_from_this(), fills] {
      std::shared_ptr<Banner> banner = self.lock();
      if (!banner || banner->destroyed_) return;
      banner->loading_ = false;
      if (fills)
        banner->shownId_ =
            banner->network_.display_.addBanner(banner->unit_, banner->size_, banner->position_);
    });
  }

  void destroy() override {
    network_.simulation_.record("banner.destroy", unit_);
    destroyed_ = true;
    if (shownId_) network_.display_.removeBanner(shownId_);
    // Tells the destructor that nothing is left to remove.
    shownId_ = 0;
  }

 private:
  SimulatedFirstAdNetwork& network_;
  std::string unit_;
  BannerSize size_;
  BannerPosition position_;
  bool loading_ = false;
  bool destroyed_ = false;
  uint64_t shownId_ = 0;
};

class SimulatedFirstAdNetwork::NativeAd : public FirstNetworkNativeAd {
 public:
  NativeAd(SimulatedFirstAdNetwork& network, std::shared_ptr<const Texture> icon)
      : network_(network), icon_(std::move(icon)) {}
  std::shared_ptr<const Texture> icon() const override { return icon_; }
  void registerIconView(SceneObject& view) override {
    network_.simulation_.record("native.register-icon-view", view.name());
    // Empty references are dropped at each registration, so they do not pile up in the list.
    std::erase_if(network_.iconViews_, [](const Ref<SceneObject>& v) { return !v; });
    network_.iconViews_.emplace_back(&view);
  }

 private:
  SimulatedFirstAdNetwork& network_;
  std::shared_ptr<const Texture> icon_;
};

class SimulatedFirstAdNetwork::NativeLoader : public FirstNetworkNativeLoader,
                                              public std::enable_shared_from_this<NativeLoader> {
 public:
  NativeLoader(SimulatedFirstAdNetwork& network, std::string unit)
      : network_(network), unit_(std::move(unit)) {}

  void load() override {
    network_.simulation_.record("native.load", unit_);
    const bool fills = network_.natives.takeFill();
    network_.simulation_.after(network_.natives.loadSeconds, [self = weak_from_this(), fills] {
      std::shared_ptr<NativeLoader> loader = self.lock();
      // A load without a fill ends in silence, as the loader has no failure notification.
      if (!loader || !fills) return;
      SimulatedFirstAdNetwork& network = loader->network_;
      // Drawn at the first filled load, then shared by all later native ads.
      if (!network.icon_) network.icon_ = makeIcon();
      notify(loader->onLoaded, std::make_shared<NativeAd>(network, network.icon_));
    });
  }

 private:
  SimulatedFirstAdNetwork& network_;
  std::string unit_;
};

SimulatedFirstAdNetwork::SimulatedFirstAdNetwork(Engine& engine)
    : simulation_(engine, "first ad network"), display_(engine.service<AdDisplay>()) {}

SimulatedFirstAdNetwork::~SimulatedFirstAdNetwork() = default;

FirstAdNetwork& FirstAdNetwork::of(Engine& engine) { return SimulatedFirstAdNetwork::of(engine); }

// Returns true, and logs a click, when the element is a registered icon view. Objects are compared
// by identity, and the first match ends the search, so a view registered twice logs one click.
bool SimulatedFirstAdNetwork::pressed(const SceneObject& element) {
  for (const Ref<SceneObject>& view : iconViews_)
    if (view.get() == &element) {
      simulation_.record("native.click", element.name());
      return true;
    }
  return false;
}

void SimulatedFirstAdNetwork::initialize(std::function<void()> onComplete) {
  simulation_.record("initialize");
  if (initialized_) {
    simulation_.after(0, [onComplete] {
      if (onComplete) onComplete();
    });
    return;
  }
  completions_.push_back(std::move(onComplete));
  // Calls made before initialisation completes share the first one's timer. An empty callback is
  // queued too, so the count stays right.
  if (completions_.size() > 1) return;
  simulation_.after(initializeSeconds, [this] {
    initialized_ = true;
    std::vector<std::function<void()>> done;
    // Swapped out first, so a callback that calls initialize() again does not change the list
    // being walked; it finds initialized_ set and gets its own answer later.
    done.swap(completions_);
    for (auto& complete : done)
      if (complete) complete();
  });
}

std::shared_ptr<FirstNetworkFullScreenAd> SimulatedFirstAdNetwork::createInterstitial(
    const std::string& unit) {
  simulation_.record("interstitial.create", unit);
  return std::make_shared<FullScreenAd>(*this, unit, false);
}

std::shared_ptr<FirstNetworkFullScreenAd> SimulatedFirstAdNetwork::createRewardedAd(
    const std::string& unit) {
  simulation_.record("rewarded.create", unit);
  // The flag selects the rewarded settings, the "rewarded." call names and the payment at the end.
  return std::make_shared<FullScreenAd>(*this, unit, true);
}

std::shared_ptr<FirstNetworkBanner> SimulatedFirstAdNetwork::createBanner(const std::string& unit,
                                                                          BannerSize size,
                                                                          BannerPosition position) {
  simulation_.record("banner.create", unit);
  return std::make_shared<Banner>(*this, unit, size, position);
}

std::shared_ptr<FirstNetworkNativeLoader> SimulatedFirstAdNetwork::createNativeLoader(
    const std::string& unit) {
  simulation_.record("native.create-loader", unit);
  return std::make_shared<NativeLoader>(*this, unit);
}

}  // namespace citybus
