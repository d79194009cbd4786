/*
 * Builds objects straight into the world of the engine it is given and returns references or plain
 * pointers to them; the world keeps the objects, so these must not be used after the engine is
 * gone. One shared builder makes the shell, the rigid body and the wheels of both vehicles from
 * the sizes passed in, and the bus then adds its controller on top. No frame is run here, so a
 * test can still change settings before the first step.
 */
#pragma once
// Small scenes built in code for the physics tests and benchmark: a ground plane, loose boxes,
// a light four-wheeled car and a 12 m, 10 t bus on the vehicle controller.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace citybus::testing {

inline SceneObject& makeGround(Engine& engine) {
  SceneObject& ground = engine.world().create("Ground");
  ground.addComponent<PlaneCollider>();
  return ground;
}

inline RigidBody& makeBox(Engine& engine, std::string name, Vec3 position, Vec3 size = Vec3::one(),
                          float mass = 1) {
  SceneObject& o = engine.world().create(std::move(name));
  o.transform().setPosition(position);
  o.addComponent<BoxCollider>().setSize(size);
  auto& body = o.addComponent<RigidBody>();
  body.setMass(mass);
  return body;
}

// What makes the box static is that it has a collider and no RigidBody.
inline BoxCollider& makeStaticBox(Engine& engine, std::string name, Vec3 position, Vec3 size,
                                  bool trigger = false) {
  SceneObject& o = engine.world().create(std::move(name));
  o.transform().setPosition(position);
  auto& box = o.addComponent<BoxCollider>();
  box.setSize(size);
  box.setTrigger(trigger);
  return box;
}

// Points to the parts of one vehicle without owning them. The controller stays null for a car from
// makeLightCar.
struct Car {
  SceneObject* root = nullptr;
  RigidBody* body = nullptr;
  std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
  VehicleController* controller = nullptr;
};

// Filled by position in the calls below, so the order of the fields matters: {0.35, 0.25, 40000,
// ...} is radius, travel, spring.
struct WheelSetup {
  float radius, travel, spring, damper, forceHeight;
  FrictionCurve sideways;
};

inline Car makeCar(Engine& engine, Vec3 position, float mass, Vec3 bodySize, Vec3 bodyCenter,
                   float halfTrack, float frontZ, float rearZ, float mountY, const WheelSetup& setup) {
  Car car;
  car.root = &engine.world().create("Car");
  car.root->transform().setPosition(position);
  // The shell is a child with its own collider while the rigid body is on the root, so shell and
  // wheels move as one body.
  SceneObject& shell = engine.world().create("Body", car.root);
  shell.setTag("Player");
  shell.transform().setLocalPosition(bodyCenter);
  shell.addComponent<BoxCollider>().setSize(bodySize);
  car.body = &car.root->addComponent<RigidBody>();
  car.body->setMass(mass);
  // Half the height of the shell's centre, 0.55 for the light car and 0.95 for the bus; a lower
  // centre of mass makes a vehicle harder to roll over.
  car.body->setCenterOfMass({0, bodyCenter.y * 0.5f, 0});
  const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  Vec3 mounts[] = {{-halfTrack, mountY, frontZ}, {halfTrack, mountY, frontZ},
                   {-halfTrack, mountY, rearZ}, {halfTrack, mountY, rearZ}};
  // Names and mounts are read with the same index, which also fixes the order of car.wheels that
  // makeBus relies on.
  for (int i = 0; i < 4; ++i) {
    SceneObject& o = engine.world().create(names[i], car.root);
    o.transform().setLocalPosition(mounts[i]);
    auto& w = o.addComponent<WheelCollider>();
    w.radius = setup.radius;
    w.suspensionDistance = setup.travel;
    w.suspensionSpring = setup.spring;
    w.suspensionDamper = setup.damper;
    w.forceHeight = setup.forceHeight;
    w.setSidewaysFriction(setup.sideways);
    car.wheels.push_back(&w);
  }
  return car;
}

// A car of 1 t on four wheel colliders, with nothing driving them.
inline Car makeLightCar(Engine& engine, Vec3 position = {0, 0.2f, 0}) {
  return makeCar(engine, position, 1000, {1.8f, 1.2f, 4.2f}, {0, 1.1f, 0}, 0.8f, 1.3f, -1.3f,
                 0.6f, {0.35f, 0.25f, 40000, 4000, 0.2f, FrictionCurve{0.2f, 1, 0.5f, 0.75f, 1}});
}

// A city bus: 12 m long, 10 t, on the vehicle controller, front wheels steering, rear driven.
inline Car makeBus(Engine& engine, Vec3 position = {}, float yaw = 0) {
  Car bus = makeCar(engine, position, 10000, {2.5f, 2.8f, 12}, {0, 1.9f, 0}, 1.05f, 3.6f, -2.6f,
                    0.95f, {0.5f, 0.35f, 250000, 25000, 0.6f, FrictionCurve{1, 1, 2, 0.8f, 1}});
  bus.root->setName("Bus");
  // The wheels and the shell are placed relative to the root, so turning it now takes them along.
  bus.root->transform().setEulerAngles({0, yaw, 0});
  auto& c = bus.root->addComponent<VehicleController>();
  // Indices 0 and 1 are the front wheels, 2 and 3 the rear.
  c.steeredWheels = {bus.wheels[0], bus.wheels[1]};
  c.drivenWheels = {bus.wheels[2], bus.wheels[3]};
  c.semiAutomaticGearbox = true;
  bus.controller = &c;
  return bus;
}

}  // namespace citybus::testing
