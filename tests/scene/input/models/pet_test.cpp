/*
 * Checks turning a pet by dragging and zooming its camera by pinching, with the limits, damping
 * and script events of both. For a turn, the entering touch decides whether the pet was hit, pan
 * steps then set target speeds, and each frame moves the real speeds towards them and applies the
 * rotation. For a zoom, pinch steps move the camera's depth, and the aim height follows from that
 * depth in a later frame. The zoom works with the rotate controller: it depends on its canRotate
 * and holds its rotateMulti at 0 while the fingers are down. Both send their exit event to the
 * scripts only after a delay.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/CameraComposer.h"
#include "engine/render/CameraRig.h"
#include "engine/time/Time.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/models/PetControllers.h"
#include "tests/scene/input/models/ModelsFixture.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/UIManager.h"

using namespace YarvGame::Input;
using engine::TouchPhase;
using gesturetest::T;

namespace {

// All three points lie above y 300 and so clear of the interface; only the first two have a box
// under them.
constexpr glm::vec2 kOnPet{650, 400};
constexpr glm::vec2 kOnOther{350, 400};
constexpr glm::vec2 kOnNothing{900, 450};

// A pet "Pet" whose body collider is a child, a second object "Other", and the rotate controller.
class PetRotateTest : public modelstest::ModelsStage {
protected:
    void SetUp() override {
        ModelsStage::SetUp();
        pet = engine::SceneObject::Create("Pet");
        BoxAt("Body", kOnPet, pet->transform());
        BoxAt("Other", kOnOther, engine::SceneObject::Create("OtherRoot")->transform());
        ctrl = engine::SceneObject::Create("Viewer")->AddComponent<PetRotateController>();
        ctrl->rotateSceneObject = pet;
    }
    void TearDown() override {
        YarvGame::UIManager::Reset();
        ModelsStage::TearDown();
    }
    void Enter(glm::vec2 at) {
        AnyTouchRecognizer any(engine::Rect{0, 0, 1000, 500});
        Touch(any, at);
        ctrl->OnEnteredEvent(any);
    }
    void Exit() {
        AnyTouchRecognizer any(engine::Rect{0, 0, 1000, 500});
        ctrl->OnExitedEvent(any);
    }
    // One drag step of (dx, dy) pixels.
    void Drag(float dx, float dy, bool onUi = false, bool on3d = false) {
        PanRecognizer pan;
        pan.isOnUI = onUi;
        pan.isOn3DGUI = on3d;
        pan.deltaTranslation = {dx, dy};
        ctrl->OnGesturePan(pan);
    }
    void Step(float dt = 0.02f) { Frame({}, dt); }
    // A drag step that the speed has already caught up with.
    void Hold(float dx, float dy) {
        // With speed and target equal there is no gap to smooth, so the next frame turns by
        // exactly this amount. It has to follow an accepted Enter, or the drag is ignored and the
        // target stays as it was. A long step outlasts the dead time, so the tests call this again
        // before each one.
        ctrl->deltax = dx;
        ctrl->deltay = dy;
        Drag(dx, dy);
    }
    // Brings the angle into -180 to 180, so that a turn to the left reads as -45 and not as 315.
    float Yaw() const { return PetRotateController::ConvertToAngle180(pet->transform()->localEulerAngles().y); }

    engine::SceneObject* pet = nullptr;
    PetRotateController* ctrl = nullptr;
};

TEST_F(PetRotateTest, OnlyATouchOnAChildColliderOfTheModelStartsATurn) {
    struct Case {
        const char* name;
        glm::vec2 at;
        bool uiCamera;
        bool accepted;
    } cases[] = {
        {"child collider of the model", kOnPet, false, true},
        {"another object", kOnOther, false, false},
        {"another object, UI camera allowed", kOnOther, true, false},
        {"nothing, no UI camera", kOnNothing, false, false},
    };
    for (const Case& c : cases) {
        ctrl->CanUICamera = c.uiCamera;
        ctrl->target_deltax = 0.0f;
        // Acceptance lasts from one touch to the next frame or drag, so the earlier touch is ended
        // first; otherwise the accepted first case could let the later ones through.
        Exit();
        Enter(c.at);
        Drag(30, 0);
        EXPECT_EQ(ctrl->target_deltax != 0.0f, c.accepted) << c.name;
    }
}

TEST_F(PetRotateTest, ARootColliderIsNotTheModelsChild) {
    pet->AddComponent<engine::BoxCollider>()->size = glm::vec3(2.0f);
    // Moving the pet carries its child Body along and puts the new box on the pet itself under
    // kOnNothing, so the hit is on the root and is refused.
    pet->transform()->SetPosition(mainCamera->ScreenToWorldPoint({kOnNothing.x, kOnNothing.y, 10.0f}));
    Enter(kOnNothing);
    Drag(30, 0);
    EXPECT_EQ(ctrl->target_deltax, 0.0f);
}

TEST_F(PetRotateTest, AMissThenAHitThroughTheUiCameraUnderTheRenderTextureIsAccepted) {
    auto* guiCam = engine::SceneObject::Create("UICamera");
    guiCam->SetTag("GuiCamera");
    // Far below the main camera, so that the box placed in front of this camera is out of the main
    // camera's sight and the first pick misses. The camera is tagged before the UI manager is
    // created, and the assertion below makes sure the manager found this one.
    guiCam->transform()->SetPosition({0, -200, 0});
    auto* uiCamera = guiCam->AddComponent<engine::Camera>();
    YarvGame::UI::BuiltInCanvas::Register();
    ASSERT_NE(YarvGame::UIManager::GetInst(), nullptr);
    ASSERT_EQ(YarvGame::UIManager::UICamera(), uiCamera);
    uiCamera->orthographic = false;
    auto* rt = engine::SceneObject::Create("RT");
    BoxAt("RTBody", kOnNothing, rt->transform(), uiCamera);
    ctrl->RTTextureObj = rt;

    Enter(kOnNothing);
    Drag(30, 0);
    EXPECT_EQ(ctrl->target_deltax, 0.0f) << "without CanUICamera the UI camera is not asked";
    ctrl->CanUICamera = true;
    // The drag step carries no position; the hit test belongs to Enter. The touch therefore has to
    // end and enter again for the new flag to count.
    Exit();
    Enter(kOnNothing);
    Drag(30, 0);
    EXPECT_EQ(ctrl->target_deltax, 30.0f);
}

TEST_F(PetRotateTest, DragsOverTheInterfaceOrWithTwoFingersAreIgnored) {
    Enter(kOnPet);
    Drag(30, 0, /*onUi=*/true);
    EXPECT_EQ(ctrl->target_deltax, 0.0f);
    Drag(30, 0, false, /*on3d=*/true);
    EXPECT_EQ(ctrl->target_deltax, 0.0f);
    ctrl->Though3DUI = true;
    Drag(30, 0, false, true);
    EXPECT_EQ(ctrl->target_deltax, 30.0f);
    // With two fingers down the step is dropped as a whole: the target keeps its 30 and is neither
    // set to 50 nor cleared.
    engine::Input::SetTouches({T(0, kOnPet, TouchPhase::Moved), T(1, kOnOther, TouchPhase::Moved)});
    Drag(50, 0);
    EXPECT_EQ(ctrl->target_deltax, 30.0f);
}

TEST_F(PetRotateTest, VerticalStepsAreClampedTheHorizontalNot) {
    Enter(kOnPet);
    Drag(500, 90);
    EXPECT_EQ(ctrl->target_deltax, 500.0f);
    EXPECT_EQ(ctrl->target_deltay, 60.0f);
    Drag(0, -75);
    EXPECT_EQ(ctrl->target_deltay, -60.0f);
}

TEST_F(PetRotateTest, EnterAndExitEventsOnlyAtFullRotateAndTheExitOnATimerLandingOnZero) {
    Enter(kOnPet);
    Drag(30, 0);
    Drag(30, 0);
    EXPECT_EQ(Events(), "OnPetRotateEnter;");
    Exit();
    // Steps of 0.125 s are exact in binary, so four of them bring the 0.5 s delay to exactly 0.
    // That makes the test cover the edge where the time left is zero and not below it.
    for (int i = 0; i < 3; ++i) Step(0.125f);
    EXPECT_EQ(Events(), "OnPetRotateEnter;");
    Step(0.125f);  // 0.5 s: exactly 0
    EXPECT_EQ(Events(), "OnPetRotateEnter;OnPetRotateExit;");
    Step(0.125f);
    EXPECT_EQ(Events(), "OnPetRotateEnter;OnPetRotateExit;");

    ClearEvents();
    ctrl->canRotate = 0.5f;
    Enter(kOnPet);
    Drag(30, 0);
    Exit();
    for (int i = 0; i < 5; ++i) Step(0.125f);
    EXPECT_EQ(Events(), "") << "no events unless canRotate is 1";
}

TEST_F(PetRotateTest, ATurnRestartedBeforeTheExitDelayCancelsTheExitEvent) {
    Enter(kOnPet);
    Drag(30, 0);
    Exit();
    // Half of the exit delay has passed when the new turn begins. The 0.625 s stepped afterwards
    // would be enough for the old timer to fire if it were still running.
    Step(0.25f);
    Enter(kOnPet);
    Drag(30, 0);
    for (int i = 0; i < 5; ++i) Step(0.125f);
    EXPECT_EQ(Events(), "OnPetRotateEnter;OnPetRotateEnter;");
}

TEST_F(PetRotateTest, TargetsDropAfterTheDeadTimeAndTheSpeedDecaysThenStops) {
    Enter(kOnPet);
    Drag(100, 0);
    Step(0.02f);
    EXPECT_FLOAT_EQ(ctrl->deltax, 5.0f);  // moveDamp 0.05 of the gap
    // The target holds through these frames while the speed closes 5 percent of the gap in each:
    // 5, then 9.75, then about 14.26.
    Step(0.02f);
    Step(0.02f);
    EXPECT_EQ(ctrl->target_deltax, 100.0f);
    Step(0.02f);  // 0.06 s since the step: the finger stopped
    EXPECT_EQ(ctrl->target_deltax, 0.0f);
    const float before = ctrl->deltax;
    Step(0.02f);
    EXPECT_FLOAT_EQ(ctrl->deltax, before * 0.9f);

    ctrl->deltax = 1.0f;
    Step(0.02f);
    EXPECT_EQ(ctrl->deltax, 0.0f) << "a speed of 1 or less stops at once";
    // The limit of 1 applies to the size of the speed, not its sign: -1.5 is still fast enough, so
    // it decays by a tenth to -1.35.
    ctrl->deltax = -1.5f;
    Step(0.02f);
    EXPECT_FLOAT_EQ(ctrl->deltax, -1.35f);
}

TEST_F(PetRotateTest, YawIsTurnedByTheSpeedsAndKeptWithinItsLimits) {
    ctrl->SetCmTargetPos(0, 0, 0);
    Enter(kOnPet);
    Hold(10, 0);
    Step(0.5f);  // 10 * 4 * 0.5 = 20 degrees
    EXPECT_NEAR(Yaw(), 20.0f, 1e-3f);

    ctrl->canRotate = 0.5f;
    Hold(10, 0);
    // 10 * 4 * 0.5 s * 0.5 for canRotate gives 10 more degrees, from 20 to 30.
    Step(0.5f);
    EXPECT_NEAR(Yaw(), 30.0f, 1e-3f) << "halved";

    ctrl->canRotate = 1.0f;
    // Despite their names these two fields limit the yaw. From 30 the next step would reach 70 and
    // stops at 45; the one after it would go from 45 to -75 and stops at -45.
    ctrl->maxPitchAngle = 45.0f;
    ctrl->minPitchAngle = -45.0f;
    Hold(10, 0);
    Step(1.0f);
    EXPECT_NEAR(Yaw(), 45.0f, 1e-3f);
    Hold(-30, 0);
    Step(1.0f);
    EXPECT_NEAR(Yaw(), -45.0f, 1e-3f);

    Hold(20, 0);
    // The drag is made before the second finger is set, since it would be ignored afterwards. The
    // player is stepped directly because Step passes an empty touch list. Without the check for
    // two fingers the yaw would go up by 80 degrees.
    engine::Input::SetTouches({T(0, kOnPet, TouchPhase::Stationary), T(1, kOnOther, TouchPhase::Stationary)});
    engine::Player::Step(1.0f);
    EXPECT_NEAR(Yaw(), -45.0f, 1e-3f) << "no turn under two fingers";
}

TEST_F(PetRotateTest, PitchTurnsThePivotOnlyInCameraModeWithinUpAndDownLimits) {
    auto* pivotParent = engine::SceneObject::Create("PivotParent");
    auto* pivot = engine::SceneObject::Create("Pivot", pivotParent->transform());
    ctrl->verticalRoot = pivot->transform();
    auto pitch = [&] {
        // Euler angles come back as 0 to 360, so an upward tilt of 40 degrees would read as 320
        // without this.
        const float x = pivot->transform()->localEulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    };
    Enter(kOnPet);
    ctrl->SetModelRotateSpeed();
    Hold(0, 10);
    Step(0.1f);
    EXPECT_NEAR(pitch(), 0.0f, 1e-4f) << "model mode never tilts";

    ctrl->SetCameraRotateSpeed();  // 2
    // The tilt is dy * 2 * seconds: 20 * 2 * 0.1 = 4. The next step would reach 24 and stops at
    // 10, and the last would reach -90 and stops at -40.
    Hold(0, 20);
    Step(0.1f);  // 4 degrees down
    EXPECT_NEAR(pitch(), 4.0f, 1e-3f);
    Hold(0, 20);
    Step(0.5f);
    EXPECT_NEAR(pitch(), 10.0f, 1e-3f) << "maxDownAngle";
    Hold(0, -50);
    Step(1.0f);
    EXPECT_NEAR(pitch(), -40.0f, 1e-3f) << "maxUpAngle";
}

TEST_F(PetRotateTest, UntilATargetIsSetTheModelIsPulledTowardsTheOrigin) {
    pet->transform()->SetPosition({10, 0, 0});
    // Each of these steps covers a tenth of the way to the target position: from 10 towards 0
    // gives 9, then from 9 towards 10 gives 9.1.
    Step();
    EXPECT_NEAR(pet->transform()->position().x, 9.0f, 1e-5f);
    ctrl->SetCmTargetPos(10, 0, 0);
    Step();
    EXPECT_NEAR(pet->transform()->position().x, 9.1f, 1e-5f);
}

TEST_F(PetRotateTest, RevertEasesOutAndEndsExactlyOnItsTargets) {
    auto* pivotParent = engine::SceneObject::Create("PivotParent");
    auto* pivot = engine::SceneObject::Create("Pivot", pivotParent->transform());
    pivot->transform()->SetLocalEulerAngles({30, 0, 0});
    ctrl->verticalRoot = pivot->transform();
    auto* cm = engine::SceneObject::Create("Cm")->transform();
    ctrl->SetCmTargetPos(0, 0, 0);
    ctrl->StartRevert(1.0f, cm, {0, 0, 0}, {0, 0, 4}, {0, 0, 0}, {0, 40, 0});
    // Halfway through, k is 0.75, so the depth is 0.75 * 4 = 3 and the yaw 0.75 * 40 = 30. The yaw
    // goes to the pivot's parent, while the pivot loses its own tilt of 30 degrees.
    Step(0.5f);  // k = 1 - 0.5^2
    EXPECT_NEAR(cm->localPosition().z, 3.0f, 1e-5f);
    EXPECT_NEAR(pivotParent->transform()->eulerAngles().y, 30.0f, 1e-3f);
    Step(0.6f);  // past the end
    EXPECT_EQ(cm->localPosition(), glm::vec3(0, 0, 4));
    EXPECT_NEAR(pivotParent->transform()->eulerAngles().y, 40.0f, 1e-3f);
    const glm::quat q = pivot->transform()->localRotation();
    // A quaternion and its negative are the same rotation, so only the size of w tells that the
    // pivot is back at no rotation.
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-6f);
    cm->SetLocalPosition({1, 1, 1});
    Step(0.1f);
    EXPECT_EQ(cm->localPosition(), glm::vec3(1, 1, 1)) << "the revert is over";
}

TEST(PetRotate, ConvertToAngle180) {
    struct Case {
        // Whole turns are taken off until the angle fits, for example 725 - 720 = 5. Both ends
        // belong to the range, so 180 and -180 stay as they are.
        float in, out;
    } cases[] = {{0, 0}, {180, 180}, {181, -179}, {-181, 179}, {540, 180}, {725, 5}, {-725, -5}, {-180, -180}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PetRotateController::ConvertToAngle180(c.in), c.out) << c.in;
}

TEST_F(PetRotateTest, TouchesThroughTheInputManagerTurnThePet) {
    ctrl->SetCmTargetPos(0, 0, 0);
    Frame({T(0, kOnPet, TouchPhase::Began)});
    // Here the gesture goes through the recognizers instead of direct handler calls. The finger
    // moves 40 pixels a frame, and the start position is passed along unchanged.
    for (float x : {40.0f, 80.0f, 120.0f, 160.0f}) Frame({T(0, kOnPet + glm::vec2(x, 0), TouchPhase::Moved, kOnPet)});
    EXPECT_EQ(Events(), "OnPetRotateEnter;");
    EXPECT_GT(Yaw(), 0.0f);
    Frame({T(0, kOnPet + glm::vec2(160, 0), TouchPhase::Ended, kOnPet)});
    // Enough frames to outlast the delay of the exit event.
    for (int i = 0; i < 30; ++i) Frame({});
    EXPECT_EQ(Events(), "OnPetRotateEnter;OnPetRotateExit;");
}

// ---- zoom ----

class PetZoomTest : public modelstest::ModelsStage {
protected:
    void SetUp() override {
        ModelsStage::SetUp();
        rotate = engine::SceneObject::Create("Viewer")->AddComponent<PetRotateController>();
        auto* vcamObject = engine::SceneObject::Create("VCam");
        vcam = vcamObject->AddComponent<engine::VirtualCamera>();
        composer = vcamObject->AddComponent<engine::CameraComposer>();
        cmPos = engine::SceneObject::Create("CmPos")->transform();
        cmPos->SetLocalPosition({1, 2, 5});
        auto* o = engine::SceneObject::Create("Zoom");
        // Kept inactive until the references and the dead zone are set, so the component is not
        // enabled with half of its fields empty.
        o->SetActive(false);
        zoom = o->AddComponent<PetZoomController>();
        zoom->petRotateController = rotate;
        zoom->virtualCamera = vcam;
        zoom->cm_pos = cmPos;
        zoom->deadZone = 0.05f;
        o->SetActive(true);
    }
    // A step whose fingers, 40 px apart at the start, moved `dx` pixels further apart.
    static PinchRecognizer Pinch(float dx) {
        PinchRecognizer r;
        r.deltaDistance = dx;
        // Pinch(4) gives a scale change of 0.1, Pinch(1.6) gives 0.04 and Pinch(1) gives 0.025;
        // the dead zone of 0.05 is compared with this value, not with the pixels.
        r.deltaScale = dx / 40.0f;
        return r;
    }

    PetRotateController* rotate = nullptr;
    engine::VirtualCamera* vcam = nullptr;
    engine::CameraComposer* composer = nullptr;
    engine::Transform* cmPos = nullptr;
    PetZoomController* zoom = nullptr;
};

TEST_F(PetZoomTest, TheZoomControllerIsAddedAndDrivesTheSteps) {
    ZoomController* zc = zoom->mZoomController.Get();
    ASSERT_NE(zc, nullptr);
    EXPECT_EQ(zc->sceneObject(), zoom->sceneObject());
    PinchRecognizer r = Pinch(4);
    zc->OnPinch(r);  // start, then the step
    EXPECT_FLOAT_EQ(cmPos->localPosition().z, 4.0f);
    EXPECT_EQ(rotate->rotateMulti, 0.0f);
    engine::Input::SetTouches({T(0, {1, 1}, TouchPhase::Stationary), T(1, {50, 1}, TouchPhase::Stationary)});
    // Stepped directly so that both fingers stay down; Frame with an empty list would end the
    // pinch.
    engine::Player::Step(0.02f);
    EXPECT_EQ(rotate->rotateMulti, 0.0f) << "two fingers down";
    Frame({});  // the fingers left: the pinch ends
    EXPECT_EQ(rotate->rotateMulti, 1.0f);
    EXPECT_FALSE(zoom->isZooming);

    zoom->sceneObject()->SetActive(false);
    EXPECT_FALSE(static_cast<bool>(zc->OnPinchEvent)) << "unsubscribed when disabled";
}

TEST_F(PetZoomTest, DepthMovesByTheDampedShareAndStopsAtTheLimits) {
    // The expected depths fit a goal that is kept within 3 to 5.46 and then approached by half:
    // from 5 towards 3 gives 4, from 5 towards 5.46 gives 5.23, and from 3.2 towards 5.2 gives
    // 4.2.
    struct Case {
        const char* name;
        float startZ, dx, expected;
    } cases[] = {
        {"apart: limited at minZ", 5.0f, 4.0f, 4.0f},
        {"together: limited at maxZ", 5.0f, -4.0f, 5.23f},
        {"together, free", 3.2f, -4.0f, 4.2f},
        {"within the dead zone", 5.0f, 1.6f, 5.0f},
    };
    for (const Case& c : cases) {
        cmPos->SetLocalPosition({1, 2, c.startZ});
        PinchRecognizer r = Pinch(c.dx);
        zoom->OnPinch(&r);
        EXPECT_NEAR(cmPos->localPosition().z, c.expected, 1e-5f) << c.name;
        EXPECT_EQ(cmPos->localPosition().x, 1.0f);
    }
    rotate->canRotate = 0.5f;
    cmPos->SetLocalPosition({1, 2, 5});
    PinchRecognizer r = Pinch(4);
    zoom->OnPinch(&r);
    EXPECT_EQ(cmPos->localPosition().z, 5.0f) << "only at full rotate";
}

TEST_F(PetZoomTest, APinchInTheDeadZoneStillStartsAndEndsAZoom) {
    PinchRecognizer r = Pinch(1);
    zoom->OnPinch(&r);
    EXPECT_EQ(Events(), "OnPetZoomEnter;");
    EXPECT_EQ(cmPos->localPosition().z, 5.0f);
    zoom->OnPinchComplete(&r);
    // Three frames make 0.375 s, short of the 0.5 s exit delay that the fourth completes.
    for (int i = 0; i < 3; ++i) Frame({}, 0.125f);
    EXPECT_EQ(Events(), "OnPetZoomEnter;");
    Frame({}, 0.125f);
    EXPECT_EQ(Events(), "OnPetZoomEnter;OnPetZoomExit;");
}

TEST_F(PetZoomTest, AimHeightFollowsTheDepth) {
    struct Case {
        // The height runs in a straight line between the ends: 4.23 is midway from 3 to 5.46, so
        // the height is half of -1.21.
        float z, y;
    } cases[] = {{3.0f, 0.0f}, {5.46f, -1.21f}, {4.23f, -0.605f}};
    for (const Case& c : cases) {
        cmPos->SetLocalPosition({0, 0, c.z});
        Frame({});
        EXPECT_NEAR(composer->trackedObjectOffset.y, c.y, 1e-5f) << c.z;
    }
    // With equal limits the share of the range would be a division by zero, so this pins the
    // result for that case.
    zoom->minZ = zoom->maxZ = 4.0f;
    Frame({});
    EXPECT_EQ(composer->trackedObjectOffset.y, zoom->maxY) << "an empty range keeps the near height";
}

}  // namespace
