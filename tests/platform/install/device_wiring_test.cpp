/*
 * Checks that the device layer, the interface adapters, the game manager and the Lua scripts reach
 * one another once the two install calls have run. The fixture empties the slots and the device
 * state, gives the screen a size and then installs, so every test starts from the same wiring. A
 * test then acts on one side, such as a display change, a resume or a script call, and reads the
 * result on another. Effects that belong to a frame are read only after a frame has been stepped.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "platform/device/DeviceTool.h"
#include "platform/display/DynamicResolution.h"
#include "platform/display/ScreenOrientationControl.h"
#include "platform/install/Install.h"
#include "platform/profiler/DMProfiler.h"
#include "startup/controller/ControllerServices.h"
#include "tests/support/ScriptSurface.h"
#include "tests/ui/UiFixture.h"
#include "ui/install/InstallUi.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"

namespace {

using engine::Screen;
using YarvGame::ScalerAdjust;
using YarvGame::Device::DeviceTool;
using YarvGame::Device::DynamicResolution;

class DeviceWiringTest : public uitest::UiTest {
protected:
    // The order matters: the slots are emptied before the two install calls, because clearing them
    // afterwards would undo the wiring under test. The screen gets its size before anything is
    // installed, so code that reads it during installation meets 2400x1080.
    void SetUp() override {
        UiTest::SetUp();
        engine::Slots::ResetAll();
        DeviceTool::Reset();
        Screen::SetSize(2400, 1080);
        Screen::SetSystemSize(2400, 1080);
        YarvGame::UI::InstallUi();
        platform::Install();
    }
    // The slots and DeviceTool hold static state that outlives the fixture object, so they are
    // cleared here as well as in SetUp. Otherwise a later test in the same binary would inherit
    // this wiring.
    void TearDown() override {
        engine::Slots::ResetAll();
        DeviceTool::Reset();
        UiTest::TearDown();
    }
    static DynamicResolution* MakeController() {
        return engine::SceneObject::Create("DynamicResolution")->AddComponent<DynamicResolution>();
    }
};

TEST_F(DeviceWiringTest, ResolutionLevelsFollowTheDisplayThroughTheScreenAdapter) {
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    // The reference height is kept and the width follows the display's shape: 2400 / 1080 * 720 =
    // 1600, hence 1600x720 rather than the requested 1280x720.
    DeviceTool::ResolutionLevel(1280, 720);
    EXPECT_EQ(ScalerAdjust::referenceWidth(), 1280);
    EXPECT_EQ(ScalerAdjust::referenceHeight(), 720);
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));

    // The display changes (a fold opens): the adapter stores the new raw size and fits the reference again.
    Screen::SetSystemSize(2160, 1080);
    // Without this frame the adapter would have had no update in which to meet the new size. The
    // display is now 2:1, so the fitted width becomes 2160 / 1080 * 720 = 1440 while the height
    // stays 720.
    Frame();
    EXPECT_EQ(DeviceTool::RawResolution(), (engine::Resolution{2160, 1080, 0}));
    EXPECT_EQ(DeviceTool::_scaledWidth, 1440);
    EXPECT_EQ(DeviceTool::_scaledHeight, 720);
    EXPECT_EQ(Screen::resolutionSwitches().back(), (engine::ResolutionSwitch{1440, 720, true}));
}

TEST_F(DeviceWiringTest, AResumeRestoresTheScaledResolutionThroughTheGameManager) {
    engine::SceneObject::Create("GameManager");
    LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    Frame();
    DeviceTool::SetResolution(1600, 720);
    // Overwrites the current size with the full one, so that finding 1600x720 after the resume
    // proves it was put back and not merely left alone.
    DeviceTool::SetRelTimeResolution(glm::vec2(2400, 1080));
    engine::Player::SetPaused(true);
    engine::Player::SetPaused(false);
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));
    // Two switches in all: one for SetResolution and one for the resume. A third would mean that
    // pausing, or an ordinary frame, also switches.
    EXPECT_EQ(Screen::resolutionSwitches().size(), 2u);
}

// The profiler module is the game manager's last, so it measures the frame after everything else ran.
TEST_F(DeviceWiringTest, TheProfilerIsTheGameManagersLastModule) {
    YarvGame::Device::DMProfiler::Reset();
    engine::SceneObject::Create("GameManager");
    auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    // Must be fatal, since std::prev on the end of an empty list is undefined.
    ASSERT_FALSE(gm->GameModuleList().empty());
    const auto& [name, module] = *std::prev(gm->GameModuleList().end());
    EXPECT_EQ(name, "ZqProfiler");
    EXPECT_EQ(module.get(), YarvGame::Device::DMProfiler::Instance());
    Frame();
    Frame();
    // The sum holds whether or not a measuring interval has just closed: before that the frame
    // count is above zero, and on closing the count may return to 0 but the rate is then set.
    EXPECT_GT(YarvGame::Device::DMProfiler::m_nFrameCount + YarvGame::Device::DMProfiler::FPS(), 0);
    YarvGame::Device::DMProfiler::Reset();
}

// The game manager's start keeps the screen lit: the device fills the frame's slot for it.
TEST_F(DeviceWiringTest, TheGameManagersStartKeepsTheScreenAwake) {
    // Pins the starting value, so the later NeverSleep can't be a leftover from an earlier test.
    EXPECT_EQ(Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
    engine::SceneObject::Create("GameManager");
    LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager")->Init();
    EXPECT_EQ(Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST_F(DeviceWiringTest, TheSafeAreaNoticeReachesTheAdapters) {
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    DynamicResolution* controller = MakeController();
    engine::SceneObject* panel = engine::SceneObject::Create("Panel", ScalerAdjust::Inst()->UIRoot()->transform());
    // The panel stays inactive until the mode is set, so the adapter is activated with
    // SafeAreaAdjust already chosen. The controller exists by then, which gives the adapter
    // something to subscribe to; the listener count of 1 confirms it.
    panel->SetActive(false);
    panel->AddComponent<engine::RectTransform>();
    auto* adapter = panel->AddComponent<YarvGame::UIAdapter>();
    adapter->_mode = YarvGame::UIAdapter::Mode::SafeAreaAdjust;
    panel->SetActive(true);
    EXPECT_EQ(controller->OnAdapterSafeAreaChange.listenerCount(), 1u);

    // The notice carries no value, so the offset has to be in the preferences before it is raised.
    engine::PlayerPrefs::SetFloat("AdapterOffset", 30.0f);
    controller->OnAdapterOffsetChangeEvent();
    EXPECT_EQ(adapter->_leftOffset, 30.0f);
}

TEST_F(DeviceWiringTest, ScriptsReadTheDeviceAndDriveTheController) {
    StartLua();
    // Memory is given in bytes; 6144 MB needs more than 32 bits, hence the 64-bit literal.
    engine::SceneManager::Get().deviceMemory = 6144ull << 20;
    DeviceTool::SetRelTimeResolution(glm::vec2(1600, 720));
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution* controller = MakeController();
    Frame();
    lua->Lua()->DoString(R"lua(
        level = DeviceTool.MemoryLevel
        local size = DeviceTool.relTimeResolution
        width, height = size.x, size.y
        DynamicResolution.ScaleRatio = 0.7
        local c = DynamicResolution.Inst
        c.InvokeRecursively = -1
        c.StartingRatioOverride = 0.9
        c:ReStart()
        c:SceneChange()
        gpu = DeviceTool.SetGpuType
    )lua",
                         "device fixture");
    EXPECT_EQ(lua->Lua()->GetPath("level").AsNumber(), 2.0);
    EXPECT_EQ(lua->Lua()->GetPath("width").AsNumber(), 1600.0);
    EXPECT_EQ(lua->Lua()->GetPath("height").AsNumber(), 720.0);
    // An unpublished member reads as nil instead of raising an error, so the script runs to its
    // end.
    EXPECT_TRUE(lua->Lua()->GetPath("gpu").IsNil());
    EXPECT_FLOAT_EQ(DynamicResolution::ScaleRatio, 0.7f);
    EXPECT_TRUE(controller->scheduledRefresh());
    // The scale follows StartingRatioOverride, 0.9, and not the ScaleRatio of 0.7 that the script
    // also wrote.
    EXPECT_FLOAT_EQ(engine::RenderPipelineAsset::Current().renderScale, 0.9f);
}

TEST_F(DeviceWiringTest, ScriptsConfigureTheOrientationControlTheStartUpControllerMade) {
    YarvGame::StartUp::ControllerServices::CreateScreenOrientationControl();
    engine::SceneObject* made = engine::SceneObject::Find("ScreenOrientationControl");
    ASSERT_NE(made, nullptr);
    StartLua();
    // Moves the clock off zero, so the time stamp checked at the end can't match a field that was
    // never written.
    clock->Advance(5);
    lua->Lua()->DoString("LuaFramework.LuaHelper.SetScreenOrientationConfig(false, 3, 0.8)", "orientation fixture");
    auto* control = YarvGame::Device::ScreenOrientationControl::GetInst();
    // The script call must configure the object made at start-up, not create a second one.
    EXPECT_EQ(control->sceneObject(), made);
    EXPECT_FALSE(control->m_iEnable);
    EXPECT_FLOAT_EQ(control->m_fLastCheckOffsetTime, 3.0f);
    EXPECT_FLOAT_EQ(control->m_fAaccelerationSensitivity, 0.8f);
    EXPECT_FLOAT_EQ(control->m_fLastCheckTime, float(engine::Time::realtimeSinceStartup()));
}

// The check asks whether the listed names are present, not whether the list is complete: the
// quality tests pass with a different list for DeviceTool. Names that must stay out of the
// scripts' reach therefore need the separate loop below.
TEST_F(DeviceWiringTest, ScriptSurface) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"DeviceTool", {"luaMemory", "relTimeResolution", "baseResolution", "DialogRTScale", "isLowMemoryLevel",
                        "curLowMemoryLevel", "MemoryThreshold", "CharacterShadowMapSize", "lua_enableMainShadow",
                        "GPULevel", "eAALevel", "MemoryLevel", "SetLowMemoryLevel", "DeviceMemory", "Is32Bit",
                        "IsLowAndroidLevel", "IP", "iOSGeneration", "DeviceModel", "GPUName", "BatteryLevel",
                        "SocName", "RelResolution", "RealWidth", "RealHeight", "RawResolution", "ResolutionLevel",
                        "SetResolution", "KeepResolution"}},
        {"DeviceRating", {"DelayRemoveTime", "CacheAllAssetsForResident", "EnableDelayRemove", "UpdateMemory",
                          "UsingDelayRemoveTime"}},
        {"MemoryHelper", {"RATIO", "TotalAllocMemory", "TotalUsedMemory", "MonoAllocMemory", "MonoUsedMemory",
                          "GetDeviceMemory"}},
        {"DynamicResolution", {"EnableText", "DisableResolutionChangesAndEvaluation", "StartingRatioOverride",
                               "StaticResolution", "BasedOnSceneAvg", "InvokeRecursively",
                               "DefaultInvokeRecursively", "OnlyOnSceneChange", "InferiorFpsLimit",
                               "SuperiorFpsLimit", "PrintLog", "RegimePeriod", "AvgFpsStartPeriod",
                               "fpsMeasurePeriod", "ScaleRatio", "OnAdapterSafeAreaChange", "resized", "Inst",
                               "SceneChange", "ReStart", "Stop", "Destroy", "OnAdapterOffsetChangeEvent"}},
        {"ScreenOrientationControl", {"GetInst", "SetConfig"}},
    })lua"),
              "");
    for (const char* hidden : {"SetGpuType", "platformLevel", "ResolutionLevel_PCChange", "UseCharacterShadow",
                               "SetCharacterShadow", "OnLightBeamEnabled", "globalMaximumLOD", "ShadowFlag"})
        EXPECT_FALSE(testsupport::IsPublished("DeviceTool", hidden)) << hidden;
}

}  // namespace
