#pragma once
// The menu camera's component: the three screen flags live in its animator, whose states move
// the camera between the main screen, the garage and the mission menu.

#include "platform/animation.h"
#include "platform/scene.h"

namespace citybus {

class Menu : public Component {
 public:
  // Run-time state, never read from a scene file.
  Ref<Animator> animator;  // this object's, taken at creation

  bool IsMainMenuOpen() const;
  void IsMainMenuOpen(bool value);
  bool IsGarajOpen() const;
  void IsGarajOpen(bool value);
  // The animator's parameter is "IsLevelOpen".
  bool IsLevelMenuOpen() const;
  void IsLevelMenuOpen(bool value);

  // Takes the animator of this object and, when the object is laid out as a rectangle, makes
  // it fill its parent.
  void onCreate() override;

  static void describe(TypeBuilder<Menu>& t) { t.name("Menu"); }

 private:
  bool flag(const char* parameter) const;
  void flag(const char* parameter, bool value);
};

}  // namespace citybus
