#pragma once

namespace citybus {

class Engine;
class SceneObject;

// Creates the player's current bus from its template, wearing its saved finish. Null, with a
// log line, when the template cannot be loaded.
SceneObject* SpawnBus(Engine& engine);

// Switches the bus's vehicle controller on with the semi-automatic gearbox.
void StartDriving(SceneObject& bus);
// Makes the vehicle camera on `cameraRig` follow the bus.
void FollowWith(SceneObject& cameraRig, SceneObject& bus);
// Gives the player the bus's controls, or takes them away.
void SetPlayerControl(SceneObject& bus, bool on);

}  // namespace citybus
