#pragma once
// A promotion button: the raw image `YourRawImage` (on the button's own object) shows the
// picture of its game, entry `CpID` of the manager's `_links`, and a press opens the game's
// store address. The button stays hidden and does nothing until its picture is known; when
// the manager has not got the entry yet, the button downloads the picture and the address
// itself, once each.

#include "ads/cp_manager.h"
#include "platform/scheduler.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class LoadCp : public Component {
 public:
  int CpID = 0;
  Ref<RawImage> YourRawImage;

  void onStart() override;
  Routine GetTextureOnline();
  Routine GetTextOnline();
  // Opens the entry's store address when the application's opener accepts it (https or the
  // store's scheme, no control characters, not too long), and reports it to the analytics.
  void OpenLink();

  static void describe(TypeBuilder<LoadCp>& t) {
    t.name("LoadCp");
    t.field("CpID", &LoadCp::CpID);
    t.field("YourRawImage", &LoadCp::YourRawImage);
    t.op("OpenLink", &LoadCp::OpenLink);
  }

 private:
  // The manager's entry of this button, or null (with a warning) when there is none.
  cpManager::Links* entry() const;
  // Puts the picture on the raw image and shows the button with its first child.
  void show(const std::shared_ptr<const Texture>& picture);
};

}  // namespace citybus
