/*
 * Checks that the device service reports the machine's own system and memory by default, and the
 * values given in the engine options when these are set.
 */
#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/engine.h"

using namespace citybus;

namespace {

TEST(Device, ReadsTheMachineUnlessTheOptionsStandInForAPhone) {
  {
    // This engine ends with its block, before the one with the phone's options is made.
    Engine engine;
    const Device& device = engine.service<Device>();
    EXPECT_EQ(device.operatingSystem(), Device::machineOperatingSystem());
    EXPECT_NE(device.operatingSystem(), "unknown");
    EXPECT_GT(device.systemMemoryMB(), 0);
    EXPECT_EQ(device.systemMemoryMB(), Device::machineMemoryMB());
  }
  EngineOptions phone;
  phone.deviceOS = "Android OS 8.1.0 / API-27";
  phone.deviceMemoryMB = 1536;
  Engine engine(phone);
  EXPECT_EQ(engine.service<Device>().operatingSystem(), "Android OS 8.1.0 / API-27");
  EXPECT_EQ(engine.service<Device>().systemMemoryMB(), 1536);
}

}  // namespace
