/*
 * Describes the machine from uname, an os-release file and sysinfo, unless the engine's options
 * supply the values. The system and the memory are settled separately, once, when Device is
 * constructed, so overriding one still reads the other from the machine.
 */
#include "platform/device.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>

#include "platform/engine.h"

namespace citybus {

namespace {

// PRETTY_NAME of an os-release file, its quotes taken off; empty when there is none.
std::string releaseName(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace

Device::Device(Engine& engine)
    : operatingSystem_(engine.options().deviceOS.empty() ? machineOperatingSystem()
                                                         : engine.options().deviceOS),
      systemMemoryMB_(engine.options().deviceMemoryMB > 0 ? engine.options().deviceMemoryMB
                                                          : machineMemoryMB()) {}

std::string Device::machineOperatingSystem() {
  std::string out;
  utsname names{};
  if (uname(&names) == 0) out = std::string(names.sysname) + " " + names.release;
  std::string release = releaseName("/etc/os-release");
  // Also tried when the first file exists but gives no name.
  if (release.empty()) release = releaseName("/usr/lib/os-release");
  if (!release.empty()) out += (out.empty() ? "" : " / ") + release;
  return out.empty() ? "unknown" : out;
}

int Device::machineMemoryMB() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes, and widening it first keeps the product from
  // overflowing where long has 32 bits. 262144 units of 4096 bytes make 1024 MB.
  const unsigned long long bytes =
      static_cast<unsigned long long>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
  const unsigned long long mb = bytes / (1024ull * 1024ull);
  return mb > 0x7fffffffull ? 0x7fffffff : static_cast<int>(mb);
}

}  // namespace citybus
