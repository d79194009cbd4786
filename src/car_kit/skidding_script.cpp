#include "car_kit/skidding_script.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene_file.h"
#include "vehicle_extras/destroy_timer_script.h"

namespace citybus {

void SkiddingScript::onStart() {
  wheel_ = Ref<WheelCollider>(getComponent<WheelCollider>());
  input_ = &engine().service<Input>();
  vertical_ = input_->axisHandle("Vertical");
  if (skidSmoke) skidSmoke->transform().setPosition(transform().position() - Vec3{0, smokeDepth, 0});
}

void SkiddingScript::onFrame() {
  if (!wheel_) return;
  float dt = clock().deltaTime();
  WheelHit hit;
  if (!wheel_->getGroundHit(hit)) {
    // In the air: no skid, and the strip ends here.
    skidding = 0;
    soundWait -= dt * soundEmition;
    return;
  }
  currentFrictionValue = std::abs(hit.sidewaysSlip);
  float rpm = wheel_->rpm();
  bool spinning = rpm > 10 && rpm < 300 && input_->axis(vertical_) > 0 && startSkid && hit.collider;
  bool skids = currentFrictionValue >= skidAt || spinning;
  if (soundWait <= 0 && skids) {
    if (!skidSound.empty()) engine().content().instantiate(skidSound, hit.point, Quat::identity());
    soundWait = 1;
  }
  soundWait -= dt * soundEmition;
  if (skids)
    SkidMesh(hit);
  else
    skidding = 0;
}

std::shared_ptr<Mesh> SkiddingScript::nextMesh() {
  if (!meshes_.empty() && meshes_.front().use_count() == 1) {
    meshes_.push_back(std::move(meshes_.front()));
    meshes_.pop_front();
  } else {
    meshes_.push_back(std::make_shared<Mesh>());
  }
  return meshes_.back();
}

void SkiddingScript::SkidMesh(const WheelHit& hit) {
  SceneObject& mark = world().create("Mark");
  std::shared_ptr<Mesh> mesh = nextMesh();
  const Quat r = transform().rotation();
  const Vec3 left = hit.point + r * Vec3{-markWidth, 0.01f, 0};
  const Vec3 right = hit.point + r * Vec3{markWidth, 0.01f, 0};
  mesh->vertices.resize(4);
  if (skidding == 0) {
    mesh->vertices[0] = mesh->vertices[3] = right;
    mesh->vertices[1] = mesh->vertices[2] = left;
    skidding = 1;
  } else {
    mesh->vertices[1] = lastPos[0];
    mesh->vertices[0] = lastPos[1];
    mesh->vertices[2] = left;
    mesh->vertices[3] = right;
  }
  lastPos[0] = mesh->vertices[2];
  lastPos[1] = mesh->vertices[3];
  mesh->triangles.assign({0, 1, 2, 2, 3, 0});
  mesh->recalculateNormals();
  // A piece without length (a strip's first) has no face to take a normal from: it lies on
  // the ground it was laid on.
  for (Vec3& n : mesh->normals)
    if (n.sqrLength() == 0) n = hit.normal;
  mesh->uv.assign({{1, 0}, {0, 0}, {0, 1}, {1, 1}});
  mesh->changed();
  mark.addComponent<MeshFilter>().mesh = std::move(mesh);
  mark.addComponent<MeshRenderer>().setMaterial(skidMaterial.get());
  mark.addComponent<DestroyTimerScript>();
}

void SkiddingScript::describe(TypeBuilder<SkiddingScript>& t) {
  t.name("SkiddingScript");
  t.field("skidAt", &SkiddingScript::skidAt).within(0, 1e4);
  t.field("soundEmition", &SkiddingScript::soundEmition).within(0, 1e4);
  t.field("skidSound", &SkiddingScript::skidSound);
  t.field("skidSmoke", &SkiddingScript::skidSmoke);
  t.field("smokeDepth", &SkiddingScript::smokeDepth).within(-100, 100);
  t.field("markWidth", &SkiddingScript::markWidth).within(0, 100);
  t.field("startSkid", &SkiddingScript::startSkid);
  t.field("skidMaterial", &SkiddingScript::skidMaterial);
}

}  // namespace citybus
