// The game's camera adapter: timelines drive whichever virtual camera the brain has live, and a client
// without a camera module reads neutral values.

#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/VirtualCameras.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "render/install/Install.h"
#include "scene/camera/CameraModule.h"
#include "scene/services/SceneServices.h"
#include "tracks/game/YarvTmlEnv.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

using YarvGame::CameraModule;
using YarvTimeline::YarvCameraModule;

// Tests of the adapter against a real camera module. SetUp clears the shared state and builds a
// module with a brain; Live then adds virtual cameras of chosen priority, and each test checks
// through the adapter which of them is read or written.
class CameraAdapterTest : public ::testing::Test {
protected:
    // The rendering and the camera rig are put in place before the module is asked for, because
    // the module must come up with a brain: Live calls through Brain() unchecked. A fatal
    // assertion in SetUp keeps the test body from running.
    void SetUp() override {
        Reset();
        render::Install();
        tools::BuiltInCameraRig::Register();
        module = CameraModule::Instance();
        ASSERT_NE(module->Brain(), nullptr);
    }
    void TearDown() override { Reset(); }
    // All of this is static state that outlives a test, so it is cleared on both sides of each
    // one. The module pointer of an earlier test must not be used after ResetInstance.
    static void Reset() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        CameraModule::OnChangeCameraStack.clear();
        YarvGame::SceneServices::ResetNotes();
        LuaFramework::GameManager::ClearModuleProviders();
    }
    // Each camera hangs under its own arm object, so that writes to "the parent" have a separate
    // transform to land on.
    engine::VirtualCamera* Live(const char* name, int32_t priority) {
        engine::SceneObject* arm = engine::SceneObject::Create(std::string(name) + "Arm");
        auto* vcam = engine::SceneObject::Create(name, arm->transform())->AddComponent<engine::VirtualCamera>();
        vcam->priority = priority;
        // The brain picks its live camera in LateUpdate. Running it here by hand makes the choice
        // current before the caller's next line, without a whole frame.
        module->Brain()->LateUpdate();
        return vcam;
    }
    CameraModule* module = nullptr;
};

TEST_F(CameraAdapterTest, WritesGoToTheLiveVirtualCameraAndItsParent) {
    YarvCameraModule camera(module);
    engine::VirtualCamera* first = Live("First", 100);
    ASSERT_EQ(camera.GetActiveVirtualCamera(), first);
    camera.SetFov(30);
    camera.SetPosition({1, 2, 3});
    camera.SetPositionOfParent({0, 5, 0});
    camera.SetScaleOfParent({2, 2, 2});
    EXPECT_FLOAT_EQ(first->m_Lens.FieldOfView, 30);
    EXPECT_EQ(first->transform()->parent()->position(), glm::vec3(0, 5, 0));
    EXPECT_EQ(first->transform()->parent()->localScale(), glm::vec3(2, 2, 2));
    EXPECT_EQ(camera.positionOfParent(), glm::vec3(0, 5, 0));
    EXPECT_EQ(camera.GetCamera(), module->RealCamera());

    // A camera of higher priority takes over: the adapter follows it and leaves the first alone.
    engine::VirtualCamera* second = Live("Second", 200);
    ASSERT_EQ(camera.GetActiveVirtualCamera(), second);
    EXPECT_FLOAT_EQ(camera.fov(), second->m_Lens.FieldOfView);
    camera.SetFov(45);
    EXPECT_FLOAT_EQ(second->m_Lens.FieldOfView, 45);
    EXPECT_FLOAT_EQ(first->m_Lens.FieldOfView, 30);
    // The second arm still has its unit scale, while the first was set to 2, so reading 1 shows
    // that the parent too is looked up from the live camera.
    EXPECT_EQ(camera.scaleOfParent(), glm::vec3(1));
}

// The neutral values are the identity of each quantity: zero for position and field of view, the
// unit quaternion for rotation (w comes first in glm::quat) and one for scale. The writes come
// first, so the reads also show that nothing was stored.
TEST(CameraAdapter, WithoutACameraModuleReadsNeutralValuesAndIgnoresWrites) {
    YarvCameraModule camera(nullptr);
    camera.SetFov(30);
    camera.SetPositionOfParent({1, 1, 1});
    camera.ForceUpdate();
    camera.ShowBlackCamera(true);
    EXPECT_FLOAT_EQ(camera.fov(), 0);
    EXPECT_EQ(camera.position(), glm::vec3(0));
    EXPECT_EQ(camera.rotationOfParent(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(camera.scaleOfParent(), glm::vec3(1));
    EXPECT_EQ(camera.GetCamera(), nullptr);
    EXPECT_EQ(camera.GetBrain(), nullptr);
}

}  // namespace
