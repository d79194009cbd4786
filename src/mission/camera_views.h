#pragma once
// The driving views a player cycles with C (or the view button): near chase, far chase, the
// driver's seat (looking out of the windscreen, over the dashboard) and high above the bus.
// The choice is kept in the profile, so every drive starts in the view last chosen; until a
// player chooses, in the far chase, which shows the crossings and the stops' boxes over the
// bus's roof where the near chase has the bus itself in the way.

#include "platform/input.h"
#include "platform/scene.h"

namespace citybus {

class VehicleCamera;

class CameraViews : public Component {
 public:
  enum View { NearChase, FarChase, DriverSeat, Above, kViewCount };

  // Shown in the driver's seat only: the dashboard along the bottom of the screen.
  Ref<SceneObject> dashboard;

  // The view the profile holds, within range.
  static int storedView();

  int view() const { return view_; }
  void setView(int view);
  // The next view, as C does; kept in the profile.
  void Next();

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

  static void describe(TypeBuilder<CameraViews>& t) {
    t.name("CameraViews");
    t.field("dashboard", &CameraViews::dashboard);
    t.op("Next", &CameraViews::Next);
  }

 private:
  void apply();

  // Run-time state, never read from a scene file.
  Ref<VehicleCamera> camera_;
  Input* input_ = nullptr;
  Input::Handle key_ = 0;
  int view_ = FarChase;
};

}  // namespace citybus
