/*
 * Checks small camera helpers one at a time in an emptied engine world: the adaptive field of
 * view, the property follower, the damping setter, pose saving, near-plane projection and the
 * depth camera. Helpers that work per frame are driven with Player::Step, after which the camera
 * fields are read back; the others are called directly. The device resolution outlives a world
 * reset, so TearDown puts it back to 0 by 0 separately.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "scene/camera/helpers/CameraHelpers.h"
#include "ui/root/ScalerAdjust.h"

namespace {

using namespace YarvGame;
using engine::SceneObject;
using engine::VirtualCamera;

class CameraHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::World::Reset();
        engine::DeviceFacts::SetRelTimeResolution({0, 0});
    }
    // Stores the size before raising the two events, so that a listener which reads the resolution
    // finds the new one.
    static void Resolution(float w, float h) {
        engine::DeviceFacts::SetRelTimeResolution({w, h});
        ScalerAdjust::OnResolutionChanged().Invoke();
        ScalerAdjust::OnResolutionChangedAfter().Invoke();
    }
    // The camera with the highest priority becomes the active one, so a test switches cameras by
    // adding one with a larger number.
    static VirtualCamera* Vcam(const char* name, float fov, int priority) {
        auto* v = SceneObject::Create(name)->AddComponent<VirtualCamera>();
        v->m_Lens.FieldOfView = fov;
        v->priority = priority;
        return v;
    }
};

TEST_F(CameraHelpersTest, AdaptiveFovFollowsTheLongSideOverTheShortSide) {
    struct Case {
        float f, w, h, expected;
    };
    // The reference shape is 2:1. For 1920x1080 the ratio is 1.778 and the factor 2 / 1.778 =
    // 1.125, so 40 degrees become 2 * atan(tan(20) * 1.125) = 44.53. For 1024x768 the factor is
    // 1.5, which gives 57.27. The 1500x750 and 2340x1080 cases are 2:1 or wider and keep their
    // angle, and 1080x1920 equals 1920x1080 because the long side is divided by the short one.
    for (const Case& c : {Case{40, 1920, 1080, 44.53f}, Case{40, 2340, 1080, 40.0f}, Case{40, 1024, 768, 57.27f},
                          Case{40, 1080, 1920, 44.53f}, Case{60, 1920, 1080, 66.01f}, Case{60, 1500, 750, 60.0f}}) {
        engine::DeviceFacts::SetRelTimeResolution({c.w, c.h});
        EXPECT_NEAR(AdjustCameraFovCtrl::CalculateAdaptiveFov(c.f), c.expected, 0.01f) << c.w << "x" << c.h;
    }
    engine::DeviceFacts::SetRelTimeResolution({0, 0});
    EXPECT_FLOAT_EQ(AdjustCameraFovCtrl::CalculateAdaptiveFov(40), 40.0f);  // no resolution yet: no NaN
}

TEST_F(CameraHelpersTest, PlainCameraAdaptsFromTheFirstRecordedFovOnEveryResolutionChange) {
    auto* go = SceneObject::Create("Cam");
    auto* camera = go->AddComponent<engine::Camera>();
    camera->fieldOfView = 40;
    go->AddComponent<AdjustCameraFovCtrl>();
    int raised = 0;
    // For a plain camera the event carries a null virtual camera and the camera's object, so a
    // listener has to expect the null.
    AdjustCameraFovCtrl::OnFOVUpdate().AddListener([&](VirtualCamera* v, SceneObject* o) {
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(o, go);
        ++raised;
    });
    Resolution(1920, 1080);
    EXPECT_NEAR(camera->fieldOfView, 44.53f, 0.01f);
    // Computed from the recorded 40 and not from the current 44.53; widening that again by 1.5
    // would give about 63.1.
    Resolution(1024, 768);
    EXPECT_NEAR(camera->fieldOfView, 57.27f, 0.01f);
    camera->fieldOfView = 50;  // authored later: the first record stays
    Resolution(2340, 1080);
    EXPECT_NEAR(camera->fieldOfView, 40.0f, 0.01f);
    // Each Resolution() call raises two events but must lead to one update, so three calls give 3.
    EXPECT_EQ(raised, 3);
    // The test did not add this component: it appears with the controller's work and keeps the
    // first angle.
    EXPECT_FLOAT_EQ(go->GetComponent<AdjustCamFovCfg>()->InitialFov(), 40.0f);

    engine::ScopedLogCapture log;
    SceneObject::Create("Empty")->AddComponent<AdjustCameraFovCtrl>()->OnCameraVisible(SceneObject::Find("Empty"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "_kCamera == null"));
}

TEST_F(CameraHelpersTest, ActivationAdaptsAtOnceAndRestoresTheOldCameraAfterTheBlend) {
    // Set without raising the resolution events, so the changes below come from camera activation.
    engine::DeviceFacts::SetRelTimeResolution({1920, 1080});
    auto* rig = SceneObject::Create("Brain");
    auto* brain = rig->AddComponent<engine::CameraBrain>();
    auto* ctrl = rig->AddComponent<AdjustCameraFovCtrl>();
    VirtualCamera* a = Vcam("A", 40, 10);
    engine::Player::Step(0.02f);
    EXPECT_NEAR(a->m_Lens.FieldOfView, 44.53f, 0.01f);
    EXPECT_EQ(ctrl->currentVirtualCamera.Get(), a);
    EXPECT_GE(a->stateUpdates(), 2);  // placed at once, then by the brain

    // The test plays the blend by hand: it lasts as long as this flag is set.
    brain->isBlending = true;
    VirtualCamera* b = Vcam("B", 30, 20);
    engine::Player::Step(0.02f);
    // Half of 30 degrees is 15, and 1.125 is the factor for 1920x1080. 57.29578 turns radians into
    // degrees, so the expected angle is about 33.55.
    EXPECT_NEAR(b->m_Lens.FieldOfView, 2 * std::atan(std::tan(glm::radians(15.0f)) * 1.125f) * 57.29578f, 0.01f);
    a->m_Lens.FieldOfView = 99;  // changed during the blend
    engine::Player::Step(0.02f);
    EXPECT_FLOAT_EQ(a->m_Lens.FieldOfView, 99.0f);  // still blending: pending

    // A third camera while the second activation is pending settles the older one first.
    VirtualCamera* c = Vcam("C", 40, 30);
    engine::Player::Step(0.02f);
    // A is restored although the blend still runs, because the controller holds one old camera at
    // a time and that place now goes to B.
    EXPECT_NEAR(a->m_Lens.FieldOfView, 44.53f, 0.01f);
    EXPECT_EQ(ctrl->oldVirtualCamera.Get(), b);
    // A marker value: the end of the blend must replace it with the angle kept in lastVCMFov.
    b->m_Lens.FieldOfView = 1;
    brain->isBlending = false;
    engine::Player::Step(0.02f);
    EXPECT_NEAR(b->m_Lens.FieldOfView, ctrl->lastVCMFov, 1e-5f);
    EXPECT_FALSE(ctrl->isChange);
    EXPECT_NEAR(c->m_Lens.FieldOfView, 44.53f, 0.01f);

    engine::ScopedLogCapture log;
    // The mixing camera wins by priority but is no VirtualCamera, so there is no angle to adapt.
    // The current camera becomes null, and the message comes at Normal level where an object
    // without a camera logged an error.
    SceneObject::Create("Mix")->AddComponent<engine::MixingCamera>()->priority = 40;
    engine::Player::Step(0.02f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "_kCamera == null"));
    EXPECT_EQ(ctrl->currentVirtualCamera.Get(), nullptr);
}

TEST_F(CameraHelpersTest, FollowerCopiesOnlyTheChosenProperties) {
    auto* from = SceneObject::Create("From")->AddComponent<engine::Camera>();
    auto* to = SceneObject::Create("To")->AddComponent<engine::Camera>();
    from->transform()->SetPosition({1, 2, 3});
    from->transform()->SetEulerAngles({0, 90, 0});
    from->fieldOfView = 20;
    from->nearClipPlane = 5;
    from->depth = 7;
    auto* f = SceneObject::Create("F")->AddComponent<CameraPropertyFollower>();
    // The choice is a bit mask passed as an integer. Two flags are joined here; rotation, near
    // plane and depth are left out and must not follow.
    f->SetTargetProperty(static_cast<int32_t>(TargetProperty::Position | TargetProperty::FieldOfView));
    f->follower = engine::Handle<engine::Camera>(to);
    engine::Player::Step(0.02f);  // no source: nothing
    EXPECT_EQ(to->transform()->position(), glm::vec3(0.0f));
    f->source = engine::Handle<engine::Camera>(from);
    engine::Player::Step(0.02f);
    EXPECT_EQ(to->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(to->fieldOfView, 20.0f);
    // 0.3 and 0 are the follower's own untouched values, while the source has 5 and 7.
    EXPECT_FLOAT_EQ(to->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(to->depth, 0.0f);
    EXPECT_NEAR(to->transform()->eulerAngles().y, 0.0f, 1e-4f);
}

TEST_F(CameraHelpersTest, DampingNeedsATransposerAndScriptsSeeTheError) {
    VirtualCamera* v = Vcam("V", 40, 1);
    v->sceneObject()->AddComponent<engine::Transposer>();
    VirtualCamExtensions::SetVCMDamping(v, 1, 2, 3);
    EXPECT_FLOAT_EQ(v->GetBody<engine::Transposer>()->m_ZDamping, 3.0f);
    VirtualCamera* onPath = Vcam("P", 40, 1);
    onPath->sceneObject()->AddComponent<engine::TrackedDolly>();
    // With a TrackedDolly as its body the camera has no transposer to take the values, and the
    // call throws instead of dropping them.
    EXPECT_THROW(VirtualCamExtensions::SetVCMDamping(onPath, 1, 2, 3), engine::InvalidOperationException);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("vcam", engine::LuaObject(onPath));
    // pcall turns the C++ exception into a false result and an error value; tostring makes that
    // value text whatever its type.
    lua.DoString("ok, err = pcall(function() vcam:SetVCMDamping(1, 2, 3) end) err = tostring(err)");
    EXPECT_FALSE(lua.GetPath("ok").AsBool());
    EXPECT_NE(lua.GetPath("err").AsString().find("not a transposer"), std::string::npos);
}

TEST_F(CameraHelpersTest, ResetRestoresAParentOnlyIfOneWasSaved) {
    auto* cameraObject = SceneObject::Create("Cam");
    cameraObject->AddComponent<engine::Camera>();
    auto* reset = cameraObject->AddComponent<ResetCameraTransform>();
    reset->Reset();  // nothing saved yet: the pose stays a pose
    EXPECT_EQ(cameraObject->transform()->localRotation(), glm::quat(1, 0, 0, 0));
    cameraObject->transform()->SetLocalPosition({1, 1, 1});
    // Saved while the object has no parent, so this record holds the camera's pose alone.
    reset->Save();
    auto* parent = SceneObject::Create("Parent")->transform();
    parent->SetLocalPosition({9, 9, 9});
    cameraObject->transform()->SetParent(parent, false);
    cameraObject->transform()->SetLocalPosition({5, 5, 5});
    // Brings the camera back to (1,1,1) but leaves the parent at (9,9,9), because the record was
    // taken before there was a parent.
    reset->Reset();
    EXPECT_EQ(cameraObject->transform()->localPosition(), glm::vec3(1, 1, 1));
    EXPECT_EQ(parent->localPosition(), glm::vec3(9, 9, 9));
    EXPECT_EQ(parent->localScale(), glm::vec3(1, 1, 1));
    // This second record includes the parent's pose, so the next Reset() also moves the parent
    // from 0 back to 9.
    reset->Save();
    parent->SetLocalPosition({0, 0, 0});
    reset->Reset();
    EXPECT_EQ(parent->localPosition(), glm::vec3(9, 9, 9));
}

TEST_F(CameraHelpersTest, NearPlaneProjectsPointsInFrontOfItOnly) {
    auto* camera = SceneObject::Create("Cam")->AddComponent<engine::Camera>();
    camera->nearClipPlane = 1;
    CameraNearPlane plane(camera);
    // Filled with 7 so that the zeros written on failure can be seen.
    glm::vec3 out(7.0f);
    // The plane lies at z = 1. A point with a smaller z is accepted and moved along z, (2,3,-4) to
    // (2,3,1); one beyond the plane or exactly on it is refused and the output set to zero.
    EXPECT_TRUE(plane.ProjectPoint({2, 3, -4}, out));
    EXPECT_EQ(out, glm::vec3(2, 3, 1));
    for (glm::vec3 p : {glm::vec3(2, 3, 5), glm::vec3(0, 0, 1)}) {
        out = glm::vec3(7.0f);
        EXPECT_FALSE(plane.ProjectPoint(p, out));
        EXPECT_EQ(out, glm::vec3(0.0f));
    }
}

TEST_F(CameraHelpersTest, DepthCameraRendersDepthUntilDestroyed) {
    auto* go = SceneObject::Create("Cam");
    auto* camera = go->AddComponent<engine::Camera>();
    auto* depth = go->AddComponent<RenderDepthCamera>();
    engine::Player::Step(0.02f);
    EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::Depth);
    EXPECT_EQ(camera->replacementShader(), nullptr);
    // Destroys the component and not its object, so the camera is still there to show that its
    // mode went back to None.
    engine::DestroyImmediate(depth);
    EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::None);
}

}  // namespace
