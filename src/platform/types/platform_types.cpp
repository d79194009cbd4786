/*
 * Fills an engine's type registry with the platform's component types, so that scene files can
 * name them. The constructor here first lets the tagged one build the engine, then calls
 * `registerPlatformTypes`; a type without a line there is not registered by it.
 */
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/click_sound.h"
#include "platform/engine.h"
#include "platform/engine_sound.h"
#include "platform/event_system.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene_loader.h"
#include "platform/show_hide.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace citybus {

// The delegated constructor has finished before this body runs, so `types_` is already built when
// it is filled. An engine made with `WithoutKinds` directly skips this body and gets no types from
// it.
Engine::Engine(EngineOptions options) : Engine(std::move(options), WithoutKinds{}) {
  registerPlatformTypes(types_);
}

// Every platform component type that scene files may name, one line each.
void registerPlatformTypes(TypeRegistry& types) {
  types.add<Material>();
  types.add<MeshRenderer>();
  types.add<MeshFilter>();
  types.add<Camera>();
  types.add<Headlight>();
  types.add<LensDirt>();
  types.add<Lighting>();
  types.add<Canvas>();
  types.add<RectLayout>();
  types.add<Text>();
  types.add<Image>();
  types.add<RawImage>();
  types.add<Button>();
  types.add<Toggle>();
  types.add<EventSystem>();
  types.add<StandaloneInputModule>();
  types.add<ShowHide>();
  types.add<SceneLoader>();
  types.add<ClickSound>();
  types.add<Animator>();
  types.add<AnimatorPoses>();
  types.add<IkArm>();
  types.add<AudioSource>();
  types.add<EngineSound>();
  types.add<Analytics>();
  types.add<RigidBody>();
  types.add<BoxCollider>();
  types.add<PlaneCollider>();
  types.add<BoxSetCollider>();
  types.add<WheelCollider>();
  types.add<VehicleController>();
  types.add<SteeringWheel>();
  types.add<VehicleCamera>();
}

}  // namespace citybus
