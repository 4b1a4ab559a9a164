/*
 * Checks the parts around a camera: the weights of a mixing camera, projection to the screen and
 * back, the choice of the main camera, and the lookup of a composer. The fixture resets both the
 * World and the Screen, since objects and the screen size are shared state that would reach the
 * next test.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraComposer.h"
#include "engine/render/VirtualCameras.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"

namespace {

class CameraParts : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Screen::Reset();
        engine::Screen::SetSize(1000, 500);
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Screen::Reset();
    }
};

TEST_F(CameraParts, MixingCameraWeighsItsFirstEightChildCamerasAndRefusesStrangers) {
    auto* root = engine::SceneObject::Create("Mix");
    auto* mixing = root->AddComponent<engine::MixingCamera>();
    // A child without a camera takes no slot, so A still gets slot 0.
    engine::SceneObject::Create("Plain", root->transform());
    auto* a = engine::SceneObject::Create("A", root->transform())->AddComponent<engine::VirtualCamera>();
    auto* b = engine::SceneObject::Create("B", root->transform())->AddComponent<engine::VirtualCamera>();
    auto* stranger = engine::SceneObject::Create("S")->AddComponent<engine::VirtualCamera>();
    EXPECT_EQ(mixing->SlotOf(a), 0);
    EXPECT_EQ(mixing->SlotOf(b), 1);
    mixing->SetWeight(b, 0.25f);
    EXPECT_EQ(mixing->GetWeight(1), 0.25f);
    // A camera that is not a child has no slot: the write is dropped and reading it back gives 0.
    mixing->SetWeight(stranger, 0.9f);
    EXPECT_EQ(mixing->GetWeight(stranger), 0.0f);
    EXPECT_EQ(mixing->ChildCameras().size(), 2u);
    mixing->SetWeight(8, 1.0f);  // no ninth slot
    EXPECT_EQ(mixing->GetWeight(8), 0.0f);
    // With A and B this makes ten child cameras, of which the list keeps eight.
    for (int i = 0; i < 8; ++i)
        engine::SceneObject::Create("More", root->transform())->AddComponent<engine::VirtualCamera>();
    EXPECT_EQ(mixing->ChildCameras().size(), 8u);
}

TEST_F(CameraParts, ScreenToWorldInvertsWorldToScreen) {
    auto* o = engine::SceneObject::Create("Cam");
    o->transform()->SetPosition({1, 2, -10});
    o->transform()->SetEulerAngles({10, 20, 0});
    auto* cam = o->AddComponent<engine::Camera>();
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        const glm::vec3 world{3, -1, 4};
        const glm::vec3 screen = cam->WorldToScreenPoint(world);
        // The round trip works because the screen point carries the depth in z; x and y alone
        // would describe a whole line of world points.
        const glm::vec3 back = cam->ScreenToWorldPoint(screen);
        EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f) << ortho;
    }
}

TEST_F(CameraParts, MainCameraIsTheEnabledOneTaggedMain) {
    EXPECT_EQ(engine::Camera::main(), nullptr);
    auto* o = engine::SceneObject::Create("Main");
    o->SetTag("MainCamera");
    auto* cam = o->AddComponent<engine::Camera>();
    EXPECT_EQ(engine::Camera::main(), cam);
    // The tag stays on the object, but a disabled camera does not count as main.
    cam->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
}

TEST_F(CameraParts, ComposerOfACamera) {
    auto* cam = engine::SceneObject::Create("V")->AddComponent<engine::VirtualCamera>();
    EXPECT_EQ(engine::CameraComposer::Of(cam), nullptr);
    auto* composer = cam->sceneObject()->AddComponent<engine::CameraComposer>();
    EXPECT_EQ(engine::CameraComposer::Of(cam), composer);
}

}  // namespace
