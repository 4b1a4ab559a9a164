// The profiler module: frame rate on the unscaled clock, MSAA, the battery readings, the debug panel and
// what the scripts see of it.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "platform/profiler/DMProfiler.h"
#include "tests/support/ScriptSurface.h"

using namespace YarvGame::Device;
using engine::android::StickyBroadcasts;
using engine::android::SystemService;

namespace {

// Android's own name for the battery service. The scripted properties are filed under it, so it
// has to match the name the profiler looks up.
constexpr const char* kBattery = "batterymanager";

// The profiler's figures and switches are static, so the fixture resets them together with the
// world on both sides of a test. Nothing here runs a game manager; the tests drive the module by
// hand.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        DMProfiler::Reset();
    }
    void TearDown() override {
        DMProfiler::Reset();
        // Drops the registered debug template before the world that owns the object is reset, so
        // the registry doesn't keep pointing at a destroyed prefab.
        YarvGame::LocalResources::Clear();
        engine::World::Reset();
    }
    // Stands in for the engine loop: the clock has to be advanced first, because OnUpdate measures
    // the frame that BeginFrame has just opened.
    static void Frame(float seconds) {
        engine::Time::BeginFrame(seconds);
        DMProfiler::Instance()->OnUpdate();
    }
    // Sets only the service's properties. The voltage comes by another route, the sticky broadcast
    // in VoltageExtra, so a test that needs both must call both.
    static void Battery(int counter, int percent, int current) {
        SystemService::ScriptIntProperty(kBattery, Power::kChargeCounter, counter);
        SystemService::ScriptIntProperty(kBattery, Power::kCapacityPercent, percent);
        SystemService::ScriptIntProperty(kBattery, Power::kCurrentNow, current);
    }
    static void VoltageExtra(int millivolts) {
        StickyBroadcasts::Script({"android.intent.action.BATTERY_CHANGED", {{"voltage", millivolts}}});
    }
};

TEST_F(ProfilerTest, TheFrameRateIsMeasuredOverASecondOfUnscaledTime) {
    // Were scaled time used, 40 frames would add up to only a third of a second, no interval would
    // close and the rate would still be 0 when the loop gives up.
    engine::Time::SetTimeScale(0.25f);  // scaled time plays no part
    int frames = 0;
    // The bound of 40 ends the loop even if no rate ever appears; the check on the frame count
    // then fails instead of the test hanging.
    while (DMProfiler::FPS() == 0 && frames < 40) {
        Frame(1.0f / 30.0f);
        ++frames;
    }
    // Thirty frames are a second, give or take the float sum's last bit.
    EXPECT_NEAR(frames, 30, 1);
    EXPECT_NEAR(DMProfiler::FPS(), 30.0f, 1.0f);
    EXPECT_EQ(DMProfiler::m_nFrameCount, 0);
    // What is left over after the interval closes must be shorter than the frame that closed it.
    EXPECT_LT(DMProfiler::m_fDeltaTime, 1.0f / 30.0f);

    // The excess is kept: the next interval starts with it.
    DMProfiler::Reset();
    // 0.75 + 0.5 = 1.25 seconds passes the one-second interval, so the rate is 2 / 1.25 = 1.6 and
    // 0.25 seconds carry over.
    Frame(0.75f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(DMProfiler::FPS(), 2.0f / 1.25f);
    EXPECT_FLOAT_EQ(DMProfiler::m_fDeltaTime, 0.25f);

    // A frame longer than the interval counts alone and leaves the interval as it was.
    Frame(0.25f);
    // The carried 0.25 and the frame before this one make 0.5 seconds and a count of 1. This frame
    // alone exceeds the interval, so the rate is 1 / 2 = 0.5, and both running values stay as they
    // were rather than being closed or added to.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(DMProfiler::FPS(), 0.5f);
    EXPECT_EQ(DMProfiler::m_nFrameCount, 1);
    EXPECT_FLOAT_EQ(DMProfiler::m_fDeltaTime, 0.5f);
}

TEST_F(ProfilerTest, TheMsaaCountIsClampedAndTheTemporalHistoryClearedOnlyOnAChange) {
    // The first four values after the name set the scene: the pipeline asset's count, the engine's
    // AA, the requested count and whether the camera uses temporal AA. The last three are the
    // expected results.
    struct Case {
        const char* name;
        int asset;
        int engineAA;
        int argument;
        bool temporalCamera;
        int assetAfter;
        int engineAfter;
        int clears;
    };
    // Requests are held within 1 to 8 but not rounded to a power of two, which is why 3 survives.
    // The history is cleared only when the asset's count changes and the main camera uses temporal
    // AA. The fourth row shows that the engine's value is still brought into line, 2 to 4, when
    // the asset already matches; the fifth that an engine value of 0 already stands for 1 and
    // isn't rewritten.
    const Case cases[] = {
        {"above 8", 1, 1, 16, true, 8, 8, 1},
        {"0 is off", 4, 4, 0, true, 1, 1, 1},
        {"3 stays 3", 1, 1, 3, true, 3, 3, 1},
        {"the asset's own count", 4, 2, 4, true, 4, 4, 0},
        {"engine AA 0 counts as 1", 1, 0, 1, true, 1, 0, 0},
        {"no temporal AA on the camera", 1, 0, 2, false, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new world, since the expected clears are totals and a second main
        // camera would make the lookup ambiguous.
        engine::World::Reset();
        auto& asset = engine::RenderPipelineAsset::Current();
        engine::ScriptableRendererData* data = asset.AddRenderer("Scene");
        asset.msaaSampleCount = c.asset;
        engine::QualitySettings::SetAntiAliasing(c.engineAA);
        engine::SceneObject* object = engine::SceneObject::Create("Main Camera");
        object->SetTag("MainCamera");
        object->AddComponent<engine::Camera>();
        auto* settings = object->AddComponent<engine::CameraRenderSettings>();
        settings->antialiasing = c.temporalCamera ? engine::AntialiasingMode::Temporal : engine::AntialiasingMode::None;

        DMProfiler::UpdateMsaaCount(c.argument);
        EXPECT_EQ(asset.msaaSampleCount, c.assetAfter);
        EXPECT_EQ(engine::QualitySettings::antiAliasing(), c.engineAfter);
        EXPECT_EQ(data->renderer().taaHistoryClears(), c.clears);
    }
    // Without a main camera there is nothing to clear.
    engine::World::Reset();
    DMProfiler::UpdateMsaaCount(4);
    EXPECT_EQ(engine::RenderPipelineAsset::Current().msaaSampleCount, 4);
}

TEST_F(ProfilerTest, TheBatteryFiguresComeFromTheBatteryService) {
    struct Case {
        const char* name;
        int counter, percent, current, voltageExtra;
        int capacity;
        float voltage, electricity, wattage;
    };
    // The full capacity is the counter scaled by the percentage: 3000 * 100 / 75 = 4000, with a
    // µAh counter first divided by 1000. The voltage goes from millivolts to volts with two
    // decimals, and the wattage is the rounded voltage times the current: 3.85 * -350 = -1347.5.
    // 0.125 and 0.375 are exact in binary, so they are true halves. At 0 percent the capacity is 0
    // instead of the result of a division by zero.
    const Case cases[] = {
        {"µAh counter", 3000000, 75, -350, 3850, 4000, 3.85f, -350, -1347.5f},
        {"mAh counter", 3000, 75, 1, 125, 4000, 0.12f, 1, 0.12f},  // 0.125 halves to even
        {"halves up to even", 3000, 75, 1, 375, 4000, 0.38f, 1, 0.38f},
        {"µA current keeps its sign", 3000, 75, -350000, 3850, 4000, 3.85f, -350, -1347.5f},
        {"an empty battery has no full charge", 3000, 0, 10, 3850, 0, 3.85f, 10, 38.5f},
        {"no counter and no percent", 0, 0, 10, 3850, 0, 3.85f, 10, 38.5f},  // 0 / 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World::Reset();
        // Required for every row: the capacity and voltage are read once and kept, so without a
        // reset the first row's figures would answer for the rest.
        DMProfiler::Reset();
        Battery(c.counter, c.percent, c.current);
        VoltageExtra(c.voltageExtra);
        DMProfiler::CalculatePower();
        EXPECT_EQ(DMProfiler::Capacity(), c.capacity);
        EXPECT_FLOAT_EQ(DMProfiler::Voltage(), c.voltage);
        EXPECT_FLOAT_EQ(DMProfiler::Electricity(), c.electricity);
        EXPECT_FLOAT_EQ(DMProfiler::Wattage(), c.wattage);
    }
}

TEST_F(ProfilerTest, TheServiceAndVoltageAreReadOnceTheCurrentAtEveryCalculation) {
    Battery(3000, 75, -350);
    VoltageExtra(3850);
    DMProfiler::CalculatePower();
    // Both readings change after the first calculation, but only the current may show it: -400 is
    // picked up while the voltage stays at 3.85.
    SystemService::ScriptIntProperty(kBattery, Power::kCurrentNow, -400);
    VoltageExtra(4000);
    DMProfiler::CalculatePower();
    EXPECT_FLOAT_EQ(DMProfiler::Electricity(), -400);
    EXPECT_FLOAT_EQ(DMProfiler::Voltage(), 3.85f);
    EXPECT_EQ(SystemService::lookups(kBattery), 1);
    // A sticky broadcast is read by registering for it, so one registration means the voltage was
    // fetched once.
    EXPECT_EQ(StickyBroadcasts::registrations(), 1);
    EXPECT_EQ(SystemService::propertyReads(kBattery, Power::kChargeCounter), 1);
    EXPECT_EQ(SystemService::propertyReads(kBattery, Power::kCurrentNow), 2);
    EXPECT_EQ(Power::PARAM_BATTERY, std::vector<int>{2});
}

TEST_F(ProfilerTest, WithoutACurrentTheRemainingTimeIsTheDivisionsInfinity) {
    Battery(3000, 75, 0);
    DMProfiler::CalculatePower();
    EXPECT_TRUE(std::isinf(DMProfiler::RemainTime()));
    // No reset is needed here, because the current is read anew at each calculation. The time is
    // the full capacity over the current, 4000 / -1000 = -4, and keeps the sign of a discharging
    // battery.
    Battery(3000, 75, -1000);
    DMProfiler::CalculatePower();
    EXPECT_FLOAT_EQ(DMProfiler::RemainTime(), -4.0f);

    // A phone without the service or the sticky intent reads 0 throughout.
    engine::World::Reset();
    DMProfiler::Reset();
    DMProfiler::CalculatePower();
    EXPECT_EQ(DMProfiler::Capacity(), 0);
    EXPECT_EQ(DMProfiler::Voltage(), 0);
    EXPECT_EQ(DMProfiler::Electricity(), 0);
}

TEST_F(ProfilerTest, TheDebugViewSelectsTheOverdrawTypeAndCameraEntries) {
    const std::pair<int, int> views[] = {{0, 0}, {1, 1}, {2, 256}, {3, 256}};
    for (auto [view, type] : views) {
        DMProfiler::checkViewType = view;
        EXPECT_EQ(DMProfiler::CheckViewToOverDrawType(), type) << view;
    }
    // The result points into the static array itself, so writing through it changes the shared
    // entry. A camera type without an entry yields null, which callers have to check.
    EXPECT_EQ(DMProfiler::GetFreeCameraProfileData(engine::CameraType::Game), &DMProfiler::cameraProfileDatas[0]);
    EXPECT_EQ(DMProfiler::GetFreeCameraProfileData(engine::CameraType::SceneView), nullptr);
}

TEST_F(ProfilerTest, TheDebugPanelIsMadeOnceAndKeptAcrossSceneLoads) {
    {
        // A build without the template says so and still switches the measurement.
        engine::ScopedLogCapture log;
        DMProfiler::OpenProfile(true);
        EXPECT_EQ(DMProfiler::debugInstance.Get(), nullptr);
        EXPECT_TRUE(DMProfiler::enableOverFeature);
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "\"Debug\""));
    }
    // The failed attempt above must not be remembered: once a template is registered, the next
    // OpenProfile(true) creates the panel.
    engine::SceneObject* prefab = engine::SceneObject::Create("Debug");
    YarvGame::LocalResources::Register("Debug", prefab);

    DMProfiler::OpenProfile(true);
    engine::SceneObject* panel = DMProfiler::debugInstance.Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel, prefab);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(DMProfiler::enableOverFeature);

    // A handle turns false when its object is destroyed, whereas the raw prefab pointer would
    // dangle. The prefab serves as the control: it was never marked to be kept, so its loss shows
    // that the load really cleared the scene.
    engine::Handle<engine::SceneObject> sceneObject = prefab;
    auto& scenes = engine::SceneManager::Get();
    scenes.RegisterSource("Next", [](engine::Scene&) {});
    ASSERT_TRUE(scenes.LoadScene("Next"));
    engine::Player::Step(0.0f);
    EXPECT_FALSE(sceneObject);  // the load did drop what was not kept
    DMProfiler::OpenProfile(false);
    // Closing hides the panel and keeps the same instance for the next opening.
    EXPECT_EQ(DMProfiler::debugInstance.Get(), panel);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(DMProfiler::enableOverFeature);
}

TEST_F(ProfilerTest, TheScriptsReadTheFiguresAndSetTheSwitches) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"DMProfiler", {"enableOverFeature", "checkViewType", "cameraProfileDatas", "visibleLightNum",
                        "RefreshInterval", "Instance", "FPS", "TotalAllocMemory", "TotalUsedMemory",
                        "MonoAllocMemory", "MonoUsedMemory", "RenderScale", "Capacity", "Voltage", "Electricity",
                        "Wattage", "RemainTime", "OpenProfile", "CheckViewToOverDrawType", "UpdateMsaaCount"}},
    })"),
              "");
    auto& scenes = engine::SceneManager::Get();
    // Set in bytes; the scripts are expected to read whole megabytes, 512 and 96.
    scenes.allocatedMemory = 512ull << 20;
    scenes.managedHeapSize = 96ull << 20;
    engine::RenderPipelineAsset::Current().renderScale = 0.75f;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"lua(
        DMProfiler.checkViewType = 2
        DMProfiler.RefreshInterval = 0.5
        DMProfiler.UpdateMsaaCount(4)
        overdraw = DMProfiler.CheckViewToOverDrawType()
        used = DMProfiler.TotalUsedMemory
        mono = DMProfiler.MonoAllocMemory
        scale = DMProfiler.RenderScale
        sameModule = DMProfiler.Instance == DMProfiler.Instance
        gameCamera = DMProfiler.cameraProfileDatas[1].cameraType
    )lua",
                 "profiler");
    EXPECT_EQ(lua.GetPath("overdraw").AsNumber(), 256);
    EXPECT_EQ(lua.GetPath("used").AsNumber(), 512);
    EXPECT_EQ(lua.GetPath("mono").AsNumber(), 96);
    EXPECT_EQ(lua.GetPath("scale").AsNumber(), 0.75);
    // Two separate reads of Instance must compare equal in Lua, so scripts can use it as an
    // identity.
    EXPECT_TRUE(lua.GetPath("sameModule").AsBool());
    EXPECT_EQ(lua.GetPath("gameCamera").AsNumber(), 1);
    EXPECT_EQ(DMProfiler::RefreshInterval, 0.5f);
    EXPECT_EQ(engine::RenderPipelineAsset::Current().msaaSampleCount, 4);
}

}  // namespace
