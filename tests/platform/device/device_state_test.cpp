/*
 * Checks that the device switches, which are static and shared by the whole process, have their
 * expected defaults after a reset, and that a second reset restores them once some have been
 * changed.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/wiring/Slot.h"
#include "platform/device/DeviceTool.h"

namespace {

using YarvGame::Device::AntiAliasingLevel;
using YarvGame::Device::DeviceLevel;
using YarvGame::Device::DeviceTool;

TEST(DeviceStateTest, SwitchesStartWithTheirDefaultsAndResetBringsThemBack) {
    // Another test in the same process may have changed the switches, so the defaults are checked
    // from a reset state.
    DeviceTool::Reset();
    const auto check = [] {
        EXPECT_EQ(DeviceTool::globalMaximumLOD, 300);
        EXPECT_EQ(DeviceTool::ShadowFlag, -1);
        EXPECT_EQ(DeviceTool::VolumetricLightingFlag, -1);
        EXPECT_EQ(DeviceTool::SSAOFlag, -1);
        EXPECT_EQ(DeviceTool::DOFFlag, -1);
        EXPECT_TRUE(DeviceTool::UseCharacterShadow);
        EXPECT_TRUE(DeviceTool::lua_enableMainShadow);
        EXPECT_EQ(DeviceTool::CharacterShadowMapSize, 1024);
        EXPECT_EQ(DeviceTool::GPULevel(), DeviceLevel::High);
        EXPECT_EQ(DeviceTool::eAALevel(), AntiAliasingLevel::Low);
        EXPECT_EQ(DeviceTool::baseResolution, glm::vec2(1920, 1080));
        EXPECT_EQ(DeviceTool::_scaledWidth, 0);
        EXPECT_EQ(DeviceTool::_scaledHeight, 0);
        EXPECT_FLOAT_EQ(DeviceTool::DialogRTScale, 1.0f);
        EXPECT_FLOAT_EQ(DeviceTool::luaMemory, 0.0f);
        EXPECT_EQ(DeviceTool::OnLightBeamEnabled.listenerCount(), 0u);
    };
    check();

    // Changes a sample of the switches of different kinds: plain fields, a level behind a setter
    // and an event. A new switch needs its default added to the check above.
    DeviceTool::globalMaximumLOD = 150;
    DeviceTool::ShadowFlag = YarvGame::Device::kSwitchOff;
    DeviceTool::SSAOFlag = 4;
    DeviceTool::UseCharacterShadow = false;
    DeviceTool::SetGPULevel(DeviceLevel::Low);
    DeviceTool::_scaledWidth = 1600;
    // Gives the event a listener, so the count of zero afterwards shows that Reset drops
    // subscribers as well as values.
    DeviceTool::OnLightBeamEnabled.AddListener([](bool) {});
    DeviceTool::Reset();
    check();
}

}  // namespace
