#pragma once
// Prepares a city scene for what the loading screen handed over: in free mode ("Mode" 1) it
// spawns the player's bus at a random spawn point as soon as it is created, before anything in
// the scene starts; in mission mode ("Mode" 2) it switches on, at its start, only the set-up
// child named like "LoadingLevel", whose route controller then spawns the bus. A child tagged
// "Map0 (1)" serves every mission its comma-separated name lists. The free mode's own
// interface (its speed read-out) shows in free mode only.

#include <vector>

#include "platform/scene.h"

namespace citybus {

class LevelSelector : public Behaviour {
 public:
  Ref<SceneObject> camera1;
  std::vector<Ref<SceneObject>> spawnPoint;
  Ref<SceneObject> freeModeHud;

  // Run-time state, never read from a scene file.
  Ref<SceneObject> bus;  // the bus spawned here in free mode

  void onCreate() override;
  void onStart() override;
  // Free mode only: a fresh bus at a new random spawn point, in place of the present one.
  void FreeRestart();

  // A loaded scene's set-ups must be playable: the route controller of each needs a stop (a
  // free map two), or its mission could only run out of time.
  void checkSetUps(const ContentCheckReport& report) const;

  static void describe(TypeBuilder<LevelSelector>& t) {
    t.name("LevelSelector");
    t.field("camera1", &LevelSelector::camera1);
    t.field("spawnPoint", &LevelSelector::spawnPoint);
    t.field("freeModeHud", &LevelSelector::freeModeHud);
    t.op("FreeRestart", &LevelSelector::FreeRestart);
    t.check(&LevelSelector::checkSetUps);
  }

 private:
  int mode() const;
  void spawnAtRandomPoint();
  void hideOwnMesh();
};

}  // namespace citybus
