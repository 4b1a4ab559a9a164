/*
 * Runs scene::Install and checks the connections it makes between otherwise separate modules: the
 * built-in camera rig, the scheduler's collection mode chosen by device memory, and the gesture
 * switch behind the interface extras. Install writes to static slots and services that outlive a
 * test, so the fixture clears them around each one. What should already be in place, such as
 * earlier extras, has to be set before Install is called. The last test checks how pan distances
 * are scaled to the design size.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/StartUpCommand.h"
#include "platform/device/DeviceTool.h"
#include "scene/input/GesturePackage.h"
#include "scene/install/Install.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui/root/UiServices.h"

namespace {

class SceneInstall : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvGame::LocalResources::Clear();
    }
    void TearDown() override {
        // Whatever is left out here stays for the next test, which could then pass on a slot or a
        // collection mode filled by this one.
        engine::Slots::ResetAll();
        YarvGame::SceneSchedulerNative::ResetStatics();
        YarvGame::Device::DeviceRating::Reset();
        YarvGame::UiServices::SetExtras(nullptr);
        YarvGame::Input::GesturePackage::ResetForTests();
        engine::Screen::Reset();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        YarvGame::LocalResources::Clear();
        engine::World::Reset();
    }
};

TEST_F(SceneInstall, TheRigIsBuiltInAndTheDeviceGradeSetsTheCollectionMode) {
    scene::Install();
    // SetUp emptied the local resources, so the rig found under this path was put there by
    // Install.
    EXPECT_NE(YarvGame::LocalResources::Load<engine::SceneObject>(tools::BuiltInCameraRig::kPath), nullptr);
    auto empty = engine::Slots::EmptyWired();
    // The list names the slots that still have nothing in them; a count of zero means that Install
    // filled this one.
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "DeviceRating.sceneGCAlways"), 0);

    // 3 GiB. The ull suffix matters, since 3 << 30 does not fit a 32-bit int. The new figure takes
    // effect only with the UpdateMemory call below.
    engine::SceneManager::Get().deviceMemory = 3ull << 30;
    YarvGame::Device::DeviceRating::UpdateMemory();
    EXPECT_EQ(YarvGame::SceneSchedulerNative::GCMode, YarvGame::SceneSchedulerGCMode::ALWAYS);
    // 8 GiB is enough for the milder mode, and the change shows that a later update replaces the
    // earlier grade.
    engine::SceneManager::Get().deviceMemory = 8ull << 30;
    YarvGame::Device::DeviceRating::UpdateMemory();
    EXPECT_EQ(YarvGame::SceneSchedulerNative::GCMode, YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD);
}

class EarlierExtras : public YarvGame::IUiExtras {
public:
    // The object's own address serves as a recognisable pointer that is not null. There is no
    // material behind it, so it may be compared but never dereferenced.
    engine::Material* OverlayMaterial() override { return reinterpret_cast<engine::Material*>(this); }
    void EnableGestureKit(bool) override {}
};

TEST_F(SceneInstall, GestureSwitchFillsTheUiExtrasKeepingTheEarlierOverlay) {
    auto earlier = std::make_shared<EarlierExtras>();
    // This has to come before Install, which takes the extras it finds and passes overlay requests
    // on to them.
    YarvGame::UiServices::SetExtras(earlier);
    scene::Install();
    YarvGame::IUiExtras* extras = YarvGame::UiServices::extras();
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->OverlayMaterial(), earlier->OverlayMaterial());
    // EarlierExtras ignores this call, so a change in the package shows that the extras in place
    // now are Install's own.
    extras->EnableGestureKit(false);
    EXPECT_FALSE(YarvGame::Input::GesturePackage::Instance().enabled());
    extras->EnableGestureKit(true);
    EXPECT_TRUE(YarvGame::Input::GesturePackage::Instance().enabled());
}

TEST_F(SceneInstall, APanMovesAsFarOnEveryScreenSize) {
    scene::Install();
    using YarvGame::Input::GesturePackage;
    // Half the screen's width, on a small and on a large screen.
    engine::Screen::SetSize(1280, 720);
    // ScaleToDesign uses the screen size at the time of the call, so each size is set just before
    // it.
    const glm::vec2 small = GesturePackage::ScaleToDesign({640, 0});
    engine::Screen::SetSize(2560, 1440);
    const glm::vec2 large = GesturePackage::ScaleToDesign({1280, 0});
    EXPECT_EQ(small, large);
    // Half the width gives 667 design units on both screens: 640 * 1334 / 1280 = 1280 * 1334 /
    // 2560 = 667.
    EXPECT_FLOAT_EQ(large.x, 667.0f);
}

}  // namespace
