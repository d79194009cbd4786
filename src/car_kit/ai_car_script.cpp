/*
 * Runs a computer-driven car from waypoints gathered at start: each frame steers first, then reads
 * the speed off the rear left wheel and chooses drive or brake from it, and last updates light and
 * pitch. Brake zones share the state, writing `inSector` and `isBreaking` and reading
 * `currentSpeed`.
 */
#include "car_kit/ai_car_script.h"

#include "car_kit/car_readings.h"

namespace citybus {

namespace {
// The group and its descendants, each object before its children.
void collect(SceneObject& o, std::vector<Ref<SceneObject>>& out) {
  // Entry 0 is therefore the group itself, whose own position is a waypoint like the others.
  out.emplace_back(&o);
  for (size_t i = 0; i < o.childCount(); ++i) collect(o.child(i), out);
}
}  // namespace

void AICarScript::onStart() {
  if (auto* body = getComponent<RigidBody>()) body->setCenterOfMass(centerOfMass);
  engine_ = Ref<AudioSource>(getComponent<AudioSource>());
  GetPath();
}

void AICarScript::GetPath() {
  path.clear();
  if (pathGroup) collect(*pathGroup, path);
}

void AICarScript::onFrame() {
  // Without waypoints the car neither steers nor drives; its lights and sound stay.
  if (path.empty()) return;
  GetSteer();
  if (isControll) Move();
  BreakingEffect();
  EngineSound();
}

void AICarScript::GetSteer() {
  // The index may come from the scene and exceed the path; it then restarts at 0.
  if (currentPathObj < 0 || currentPathObj >= static_cast<int>(path.size())) currentPathObj = 0;
  const Ref<SceneObject>& waypoint = path[currentPathObj];
  if (!waypoint) return;
  // In the car's own space x is the sideways offset: 30 aside and 40 ahead give length 50, so a
  // `maxSteer` of 15 steers 9 degrees.
  Vec3 v = transform().inverseTransformPoint(waypoint->transform().position());
  float length = v.length();
  // A waypoint where the car stands gives no direction: straight on.
  float steer = length > 0 ? maxSteer * (v.x / length) : 0.0f;
  if (wheelFL) wheelFL->steerAngle = steer;
  if (wheelFR) wheelFR->steerAngle = steer;
  if (length <= distFromPath && ++currentPathObj >= static_cast<int>(path.size())) currentPathObj = 0;
}

void AICarScript::brakeRear(float torque) {
  if (wheelRL) wheelRL->brakeTorque = torque;
  if (wheelRR) wheelRR->brakeTorque = torque;
}

void AICarScript::Move() {
  if (wheelRL) currentSpeed = wheelSpeed(*wheelRL);
  driveRearWheels();
}

void AICarScript::driveRearWheels() {
  // The zone sets the rear brakes itself; going on would overwrite its torque.
  if (inSector) return;
  bool tooFast = currentSpeed > topSpeed;
  for (WheelCollider* w : {wheelRL.get(), wheelRR.get()})
    if (w) w->motorTorque = tooFast ? 0 : maxTorque;
  brakeRear(tooFast ? decellarationSpeed : 0);
}

void AICarScript::BreakingEffect() {
  if (breakingMesh) breakingMesh->setMaterial((isBreaking ? activeBreakLight : idleBreakLight).get());
}

void AICarScript::EngineSound() {
  if (!engine_) return;
  if (auto pitch = gearPitch(gearRatio, currentSpeed)) engine_->pitch = *pitch;
}

}  // namespace citybus
