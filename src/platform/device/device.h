#pragma once
// The device the game runs on (`engine.service<Device>()`): its operating-system description and
// its system memory in MB. Both are read from the machine unless the engine's options give them
// (`EngineOptions::deviceOS`, `deviceMemoryMB`), so that a run can stand in for a phone
// ("Android OS 8.1.0 / API-27" with 1536 MB) and each device class can be played and tested.

#include <string>

namespace citybus {

class Engine;

class Device {
 public:
  explicit Device(Engine& engine);

  const std::string& operatingSystem() const { return operatingSystem_; }
  int systemMemoryMB() const { return systemMemoryMB_; }

  // The machine's own: the kernel and the release ("Linux 6.1.0-18-amd64 / Debian GNU/Linux 12
  // (bookworm)"), and its memory rounded down to whole MB (0 when it cannot be read).
  static std::string machineOperatingSystem();
  static int machineMemoryMB();

 private:
  std::string operatingSystem_;
  int systemMemoryMB_ = 0;
};

}  // namespace citybus
