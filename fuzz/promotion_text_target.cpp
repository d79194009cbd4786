#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ads/cp_manager.h"
#include "ads/downloaded_text.h"
#include "ads/load_cp.h"
#include "fuzz_support.h"
#include "platform/analytics.h"
#include "platform/application.h"
#include "platform/network_policy.h"
#include "platform/ui.h"
#include "targets.h"

namespace citybus::fuzz {

namespace {
bool visible(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  return true;
}
}  // namespace

int promotionText(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // A status text: a number only when the whole of it is one.
  if (std::optional<float> n = wholeNumber(input); n && !std::isfinite(*n)) std::abort();
  if (!visible(printableForLog(input))) std::abort();

  // The text as a promoted game's store address, pressed on its button.
  Engine& engine = freshEngine();
  SceneObject& services = engine.world().create("Services");
  Analytics& analytics = services.addComponent<Analytics>();
  auto& manager = engine.world().create("CrossPromo").addComponent<cpManager>();
  manager._links.push_back({"game", "", "", std::string(trimmedText(input)), nullptr});
  SceneObject& button = engine.world().create("Promo");
  button.addComponent<Button>();
  auto& raw = button.addComponent<RawImage>();
  auto& promo = button.addComponent<LoadCp>();
  promo.YourRawImage = Ref<RawImage>(&raw);
  // The engine lives from input to input, and so does its record of opened addresses.
  const auto& opened = engine.service<Application>().openedAddresses();
  const size_t before = opened.size();
  promo.OpenLink();

  if (opened.size() > before + 1) std::abort();
  if (opened.size() == before + 1) {
    // Only an https or store address, whole and without spaces or control characters.
    std::string link = opened.back();
    for (char& c : link) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (link.size() > 2048 || !visible(link) || link.find(' ') != std::string::npos ||
        (link.rfind("https://", 0) != 0 && link.rfind("market://", 0) != 0))
      std::abort();
    if (analytics.events().size() != 1 || analytics.events().back().size() > kMaxEventName ||
        !visible(analytics.events().back()))
      std::abort();
  } else if (!analytics.events().empty()) {
    std::abort();
  }
  emptyWorld(engine);
  return 0;
}

}  // namespace citybus::fuzz
