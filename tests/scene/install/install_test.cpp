#include <algorithm>

#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/wiring/Slot.h"
#include "platform/device/DeviceTool.h"
#include "scene/install/Install.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

TEST(SceneInstall, TheRigIsBuiltInAndTheDeviceGradeSetsTheCollectionMode) {
    engine::World::Reset();
    YarvGame::LocalResources::Clear();
    scene::Install();
    EXPECT_NE(YarvGame::LocalResources::Load<engine::SceneObject>(tools::BuiltInCameraRig::kPath), nullptr);
    auto empty = engine::Slots::EmptyWired();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "DeviceRating.sceneGCAlways"), 0);

    engine::SceneManager::Get().deviceMemory = 3ull << 30;
    YarvGame::Device::DeviceRating::UpdateMemory();
    EXPECT_EQ(YarvGame::SceneSchedulerNative::GCMode, YarvGame::SceneSchedulerGCMode::ALWAYS);
    engine::SceneManager::Get().deviceMemory = 8ull << 30;
    YarvGame::Device::DeviceRating::UpdateMemory();
    EXPECT_EQ(YarvGame::SceneSchedulerNative::GCMode, YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD);

    engine::Slots::ResetAll();
    YarvGame::SceneSchedulerNative::ResetStatics();
    YarvGame::Device::DeviceRating::Reset();
    YarvGame::LocalResources::Clear();
    engine::World::Reset();
}

}  // namespace
