/*
 * Checks cameras driven by components, a primitive that rays can hit, and immediate-mode controls
 * fed with scripted input. Nothing runs by itself: a test builds objects, then calls Player::Step,
 * UpdateCameraState or Gui::RunPass and looks at the result. Objects live in the shared World,
 * which is emptied around a test so that no camera or collider carries over.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Primitives.h"
#include "engine/render/CameraRig.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/ImmediateGui.h"

namespace {

using namespace engine;

class VirtualCameraTest : public ::testing::Test {
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

TEST_F(VirtualCameraTest, BrainActivatesByPriorityAndTellsNewAndOld) {
    auto* brain = SceneObject::Create("Brain")->AddComponent<CameraBrain>();
    auto* a = SceneObject::Create("A")->AddComponent<VirtualCamera>();
    std::vector<std::pair<VirtualCameraBase*, VirtualCameraBase*>> seen;
    brain->AddActivated(this, [&](VirtualCameraBase* in, VirtualCameraBase* out) { seen.emplace_back(in, out); });
    Player::Step(0.02f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, a);
    EXPECT_EQ(seen[0].second, nullptr);
    auto* mix = SceneObject::Create("Mix")->AddComponent<MixingCamera>();
    // 20 outranks the priority that A was left with, so the next step switches cameras and names A
    // as the outgoing one.
    mix->priority = 20;
    Player::Step(0.02f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, mix);
    EXPECT_EQ(seen[1].second, a);
    Player::Step(0.02f);
    EXPECT_EQ(seen.size(), 2u);  // no change, no event
    brain->RemoveActivated(this);
    EXPECT_EQ(brain->activatedHandlers(), 0u);
}

TEST_F(VirtualCameraTest, TransposerLookAtOffsetAndDollyPlaceTheCamera) {
    auto* target = SceneObject::Create("Target")->transform();
    target->SetPosition({5, 0, 5});
    auto* vcam = SceneObject::Create("V")->AddComponent<VirtualCamera>();
    vcam->m_Follow = Handle<Transform>(target);
    vcam->m_LookAt = Handle<Transform>(target);
    // The target at (5, 0, 5) plus this offset gives (5, 10, -5). Looking back at the target is
    // then the direction (0, -10, 10).
    vcam->sceneObject()->AddComponent<Transposer>()->m_FollowOffset = {0, 10, -10};
    vcam->UpdateCameraState({0, 1, 0}, 0.02f);
    EXPECT_NEAR(glm::distance(vcam->transform()->position(), glm::vec3(5, 10, -5)), 0.0f, 1e-4f);
    const glm::vec3 forward = vcam->transform()->forward();
    EXPECT_NEAR(glm::dot(forward, glm::normalize(glm::vec3(0, -10, 10))), 1.0f, 1e-4f);
    vcam->sceneObject()->AddComponent<CameraOffsetExtension>()->m_Offset = {1, 0, 0};
    vcam->UpdateCameraState({0, 1, 0}, 0.02f);
    EXPECT_NEAR(glm::distance(vcam->transform()->position(), glm::vec3(6, 10, -5)), 0.0f, 1e-4f);

    auto* pathObject = SceneObject::Create("Path");
    pathObject->transform()->SetPosition({0, 0, 100});
    auto* path = pathObject->AddComponent<CameraPath>();
    // Waypoints are relative to the path object, hence z = 100 in the results. Unit 1.5 is halfway
    // from waypoint 1 to waypoint 2: (10, 5, 0) before the object's position is added.
    path->m_Waypoints = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    EXPECT_EQ(path->EvaluatePositionAtUnit(1.5f), glm::vec3(10, 5, 100));
    EXPECT_EQ(path->EvaluatePositionAtUnit(9.0f), glm::vec3(10, 10, 100));  // clamped to the end
    auto* dollyCam = SceneObject::Create("D")->AddComponent<VirtualCamera>();
    auto* dolly = dollyCam->sceneObject()->AddComponent<TrackedDolly>();
    dolly->m_Path = Handle<CameraPath>(path);
    // Halfway along the first segment is (5, 0, 100), and the path offset raises it to y = 1.
    dolly->m_PathPosition = 0.5f;
    dolly->m_PathOffset = {0, 1, 0};
    dollyCam->UpdateCameraState({0, 1, 0}, 0.02f);
    EXPECT_EQ(dollyCam->transform()->position(), glm::vec3(5, 1, 100));
    EXPECT_EQ(dollyCam->GetBody<Transposer>(), nullptr);
    EXPECT_EQ(dollyCam->GetBody<TrackedDolly>(), dolly);
}

TEST_F(VirtualCameraTest, CubePrimitiveIsHitByRaysAndGuiRecordsScriptedInput) {
    SceneObject* cube = Primitives::CreatePrimitive(PrimitiveType::Cube);
    EXPECT_EQ(cube->name(), "Cube");
    EXPECT_NE(cube->GetComponent<MeshRenderer>(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit));
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-5f);

    struct Drawer : IGuiDrawer {
        std::string text = "a";
        bool on = false;
        bool held = false;
        void OnGUI() override {
            text = Gui::TextField({0, 0, 10, 10}, text, Gui::TextFieldStyle());
            on = Gui::Toggle({0, 20, 10, 10}, on, "", Gui::ToggleStyle());
            held = Gui::RepeatButton({0, 40, 10, 10}, "Go", Gui::ButtonStyle());
        }
    } drawer;
    Gui::AddDrawer(&drawer);
    // Input is queued before the pass that uses it: index 0 is the first text field or toggle,
    // while the button is found by its label.
    Gui::Type(0, "typed");
    Gui::ClickToggle(0);
    Gui::Hold("Go");
    Gui::RunPass();
    EXPECT_EQ(drawer.text, "typed");
    EXPECT_TRUE(drawer.on);
    EXPECT_TRUE(drawer.held);
    ASSERT_EQ(Gui::Drawn().size(), 3u);
    Gui::RunPass();  // input is used up
    // The button is up again without new input, but the toggle stays on because the drawer hands
    // its own stored value back in.
    EXPECT_FALSE(drawer.held);
    EXPECT_TRUE(drawer.on);
    // The drawer is a local, so it has to be taken off the list before it goes out of scope.
    Gui::RemoveDrawer(&drawer);
}

}  // namespace
