/*
 * Drives the world map, character overview and dungeon camera controllers and the map object
 * triggers frame by frame, then checks where cameras and targets end up and which callbacks ran. A
 * test sets up its scene, calls Init, starts a movement or feeds a gesture, and steps frames,
 * because timed movements advance only with them; a duration of zero takes effect within the call.
 * Timed cases are checked halfway, where the curve or the arc shows, and again just past the end.
 * Touches and pointer events go through the engine's global input, while some pinches and pans are
 * handed straight to the controller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/Pointer.h"
#include "scene/camera/map/DungeonCameraCtrl.h"
#include "scene/camera/map/MapObjectTriggers.h"
#include "scene/camera/map/WorldMapCameras.h"
#include "scene/input/GestureControllers.h"
#include "tests/scene/camera/map_support.h"

namespace {

using namespace YarvGame;
using namespace maptest;
using engine::SceneObject;

// Stands in for a live recognizer by filling in just the two values set here, so no touches or
// frames are needed. A delta of 100 gives a scale change of 1, and -100 gives -1.
class PinchAt : public Input::PinchRecognizer {
public:
    // A pinch whose fingers moved `delta` pixels apart, begun a hundred pixels apart.
    explicit PinchAt(float delta) {
        deltaDistance = delta;
        deltaScale = delta / 100;
    }
};

// Puts a camera on a straight path along z whose waypoints lie 10 apart, so path position p is the
// point z = 10p, and p runs from 0 to 4. Values passed to OnPathValueChange collect in raised,
// which lets a test count the notifications.
class WorldMapTest : public MapStage {
protected:
    void SetUp() override {
        MapStage::SetUp();
        ctrl = Controller<WorldMapSceneCtrl>();
        ctrl->ZoomController =
            engine::Handle<Input::ZoomController>(ctrl->sceneObject()->AddComponent<Input::ZoomController>());
        auto* path = SceneObject::Create("Path")->AddComponent<engine::CameraPath>();
        path->m_Waypoints = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}};
        vcam = SceneObject::Create("VCam")->AddComponent<engine::VirtualCamera>();
        vcam->m_Lens.FieldOfView = 40;
        dolly = vcam->sceneObject()->AddComponent<engine::TrackedDolly>();
        dolly->m_Path = engine::Handle<engine::CameraPath>(path);
        ctrl->Init(vcam, nullptr, false);
        // Begin is what hooks the controller to ZoomController, so it has to run again now that
        // the field is set. Without this the pinch sent through the zoom controller would not
        // arrive.
        ctrl->End();
        ctrl->Begin();  // the zoom controller came after the enable
        ctrl->OnPathValueChange.AddListener([this](float p) { raised.push_back(p); });
    }
    WorldMapSceneCtrl* ctrl = nullptr;
    engine::VirtualCamera* vcam = nullptr;
    engine::TrackedDolly* dolly = nullptr;
    std::vector<float> raised;
};

TEST_F(WorldMapTest, ThePathIsTheTargetAndTheCameraSitsOnIt) {
    EXPECT_EQ(ctrl->Target(), dolly->m_Path->transform());
    EXPECT_EQ(vcam->Follow(), nullptr);  // the base set-up does not run
    dolly->m_PathPosition = 1.5f;
    EXPECT_EQ(ctrl->GetVirtualCameraPosition(), glm::vec3(0, 0, 15));
    EXPECT_EQ(ctrl->GetPositionAtPath(2.5f), glm::vec3(0, 0, 25));
    // A drag moves the whole path.
    ctrl->DragSpeed = 1;
    // A follow speed this high lets the path catch up with its goal in the single frame below. The
    // path moves against the drag: -2 in x ends as +2.
    ctrl->FollowSpeed = 1000;
    pan.At({0, 0}, {0, 0}, {-2, 0});
    ctrl->DragController()->OnGesturePan(pan);
    Frame();
    Near(dolly->m_Path->transform()->position(), {2, 0, 0}, 0.01f);
}

TEST_F(WorldMapTest, PinchesStayInTheirRangeAndAimBelowAPlacedCamera) {
    struct Case {
        float min, max, middle, start, delta, expected;
    };
    // In order: a spread from 1 stops at the maximum 1.5; a pinch inward stops at 0, although the
    // minimum is -1; with the minimum 1 above the maximum 0.5, the minimum wins; and inside a wide
    // range a delta of 2 moves the aim from 1 to 1.2.
    for (const Case& c : {Case{-1, 1.5f, 2, 1, 100, 1.5f}, Case{-1, 1.5f, 2, 1, -100, 0}, Case{1, 0.5f, 2, 0, 1, 1},
                          Case{0, 10, 2, 1, 2, 1.2f}}) {
        ctrl->SetPathRange(c.min, c.max);
        ctrl->MiddlePathValue = c.middle;
        // Cleared so that each case starts from the position placed below and not from a movement
        // the previous case left running.
        ctrl->startPinchPath = false;
        dolly->m_PathPosition = c.start;
        PinchAt pinch(c.delta);
        ctrl->OnPinchCamera(&pinch);
        EXPECT_FLOAT_EQ(ctrl->pathNewPosition, c.expected) << c.min << " " << c.max << " " << c.delta;
    }
    // The largest float serves as an upper bound that no position reaches.
    ctrl->SetPathRange(0, 3.4028235e38f);
    ctrl->startPinchPath = false;
    ctrl->SetPathPosition(3, 0);
    EXPECT_FLOAT_EQ(dolly->m_PathPosition, 3.0f);
    // Neither the placement with time 0 nor the pinches above raise the event, since no frame has
    // run; notifications come while the camera travels.
    EXPECT_TRUE(raised.empty());
    PinchAt small(0.1f);
    ctrl->ZoomController->OnPinchEvent(&small);  // through the zoom controller
    // The camera stands at 3, beyond the MiddlePathValue of 2 left by the last case, and even this
    // tiny spread aims it back at 2.
    EXPECT_FLOAT_EQ(ctrl->pathNewPosition, 2.0f);
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_FALSE(ctrl->startPinchPath);
    EXPECT_NEAR(dolly->m_PathPosition, 2.0f, 1e-4f);
    EXPECT_GT(raised.size(), 10u);
    ctrl->End();
    EXPECT_FALSE(ctrl->IsZoomOn());
    EXPECT_FALSE(ctrl->ZoomController->OnPinchEvent);
}

TEST_F(WorldMapTest, AnimatedPathFovAndOffsetFollowTheCurveUnclamped) {
    // The curve peaks at 1.5 halfway and settles at 1. At 0.5 s each value is start + 1.5 * (end -
    // start): the path gives 0 + 1.5 * 2 = 3, the field of view 40 + 1.5 * 20 = 70, and the offset
    // 1.5 * 4 = 6.
    ctrl->AnimCurve = engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
    ctrl->SetPathPosition(2, 1.0f);
    int fovDone = 0;
    ctrl->SetCemeraFov(60, 1.0f, [&] { ++fovDone; });
    ctrl->SetPathOffset({0, 4, 0}, 1.0f);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_NEAR(dolly->m_PathPosition, 3.0f, 1e-4f);  // overshoots 2
    EXPECT_NEAR(vcam->m_Lens.FieldOfView, 70.0f, 1e-3f);
    EXPECT_NEAR(dolly->m_PathOffset.y, 6.0f, 1e-4f);
    EXPECT_EQ(raised.size(), 5u);
    // Six more frames make 1.1 s, one past the duration, so that rounding in the summed steps
    // cannot leave the movement unfinished.
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_FALSE(ctrl->startSetPath);
    EXPECT_EQ(fovDone, 1);
    EXPECT_NEAR(vcam->m_Lens.FieldOfView, 60.0f, 1e-3f);
    // Time 0: at once.
    ctrl->SetCemeraFov(30, 0, [&] { ++fovDone; });
    EXPECT_EQ(fovDone, 2);
    EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, 30.0f);
}

// The depth changes by the difference between the finger distances of successive frames, so the
// first frame with two touches only records a distance and the second one moves the camera.
TEST_F(MapStage, OverviewTwoFingersChangeTheDepthWithinItsRange) {
    auto* overview = Controller<CharacterOverviewCameraCtrl>();
    engine::VirtualCamera* vcam = TopDownCamera();
    overview->Init(vcam, nullptr, false);
    auto touches = [](float apart) {
        engine::Touch a, b;
        a.fingerId = 0;
        b.fingerId = 1;
        b.position = {apart, 0};
        engine::Input::SetTouches({a, b});
    };
    touches(100);
    Frame();
    touches(150);
    Frame();
    auto* config = overview->config.Get();
    ASSERT_NE(config, nullptr);
    EXPECT_NEAR(config->OffsetFromCenter.z, 0.37f, 1e-5f);
    // A lifted finger starts a new accumulation.
    engine::Input::SetTouches({});
    Frame();
    EXPECT_FLOAT_EQ(overview->current, 0.0f);
    // -1 marks that no earlier distance is known, which no real distance can equal.
    EXPECT_FLOAT_EQ(overview->last, -1.0f);
    // Each round closes the fingers by 50 pixels. Lifting them in between matters: otherwise going
    // back from 50 to 100 would count as a spread and undo the round. Forty rounds are enough to
    // run into the lower limit.
    for (int round = 0; round < 40; ++round) {
        touches(100);
        Frame();
        touches(50);
        Frame();
        engine::Input::SetTouches({});
        Frame();
    }
    EXPECT_FLOAT_EQ(config->OffsetFromCenter.z, CharacterOverviewCameraCtrl::POSZMIN);
    engine::Input::Reset();
}

// Clicks inside a drag are reported by default, so the first sequence yields one 7. With
// DisableClickWhenDrag the second yields none, and the click after EndDrag yields the other, which
// shows that the suppression ends with the drag.
TEST_F(MapStage, TriggersSwallowClicksAfterADragOnlyWhenAsked) {
    auto* object = SceneObject::Create("Tower");
    auto* trigger = object->AddComponent<MapObjectTrigger>();
    trigger->index = 7;
    std::vector<int> clicks;
    trigger->OnMapClickEvent = [&](SceneObject* o, int32_t index) {
        EXPECT_EQ(o, object);
        clicks.push_back(index);
    };
    Frame();
    EXPECT_NE(object->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_FALSE(trigger->collider);  // added, not kept
    auto dragThenClick = [&] {
        engine::Pointer::BeginDrag(object);
        engine::Pointer::Click(object);
        engine::Pointer::EndDrag(object);
    };
    dragThenClick();
    trigger->DisableClickWhenDrag = true;
    dragThenClick();
    engine::Pointer::Click(object);
    EXPECT_EQ(clicks, (std::vector<int>{7, 7}));

    auto* plain = SceneObject::Create("Rock")->AddComponent<ThreeDObjectTrigger>();
    SceneObject* clicked = nullptr;
    plain->OnClickEvent = [&](SceneObject* o) { clicked = o; };
    engine::Pointer::Click(plain->sceneObject());
    EXPECT_EQ(clicked, plain->sceneObject());
}

class DungeonTest : public MapStage {
protected:
    void SetUp() override {
        MapStage::SetUp();
        ctrl = Controller<DungeonCameraCtrl>("Dungeon");
        vcam = TopDownCamera();
        // Three different angles, so a test can tell which axes a revolve changed and which it
        // left alone.
        vcam->transform()->SetEulerAngles({30, 10, 5});
    }
    DungeonCameraCtrl* ctrl = nullptr;
    engine::VirtualCamera* vcam = nullptr;
};

// The target is looked up by name again while it is missing, so an object created after Init is
// still found. The calls before that must leave the scene unchanged and share a single warning.
TEST_F(DungeonTest, WaitsForAVirtualTargetWithOneWarningAndNeverMakesOne) {
    engine::ScopedLogCapture log;
    ctrl = SceneObject::Create("Second")->AddComponent<DungeonCameraCtrl>();
    ctrl->Init(vcam, nullptr);
    EXPECT_EQ(ctrl->Target(), nullptr);
    ctrl->MoveCameraToTarget({1, 0, 0}, 0, false, nullptr);
    Frame();
    EXPECT_EQ(SceneObject::Find("VirtualTarget"), nullptr);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 1u);
    EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, 60.0f);  // the lens is never touched
    auto* target = SceneObject::Create("VirtualTarget")->transform();
    EXPECT_EQ(ctrl->Target(), target);
}

TEST_F(DungeonTest, RevolveTurnsOnlyTheYawAndPositionsSwingAlongAnArc) {
    SceneObject::Create("VirtualTarget")->transform()->SetPosition({10, 0, 0});
    ctrl->Init(vcam, nullptr);
    const glm::quat wanted = engine::Transform::EulerToQuat({70, 200, 40});
    ctrl->MoveCameraToTargetWithRevolve({0, 0, 10}, wanted, 1.0f);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    // A straight line would pass (5, 0, 5) at the halfway point, only about 7.07 from the origin;
    // the arc stays at 10.
    EXPECT_NEAR(glm::length(ctrl->Target()->position()), 10.0f, 1e-3f);  // equal radii keep the radius
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    Near(ctrl->Target()->position(), {0, 0, 10}, 1e-3f);
    const glm::vec3 e = vcam->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 30.0f, 1e-2f);
    EXPECT_NEAR(e.y, 200.0f, 1e-2f);
    EXPECT_NEAR(e.z, 5.0f, 1e-2f);
    EXPECT_FALSE(ctrl->NeedRevolve);
}

// With time 0 the position is set inside the call but the turn stays pending in NeedRevolve. An
// idle frame does not apply it; the next timed move does, even though that move asks for no
// revolve itself.
TEST_F(DungeonTest, ARevolveOfTimeZeroTurnsAtTheNextAnimatedStep) {
    SceneObject::Create("VirtualTarget");
    ctrl->Init(vcam, nullptr);
    ctrl->MoveCameraToTargetWithRevolve({3, 0, 0}, engine::Transform::EulerToQuat({0, 90, 0}), 0);
    Near(ctrl->Target()->position(), {3, 0, 0});
    EXPECT_TRUE(ctrl->NeedRevolve);
    Frame();
    EXPECT_NEAR(vcam->transform()->eulerAngles().y, 10.0f, 1e-2f);  // unturned
    ctrl->MoveCameraToTarget({3, 0, 4}, 0.1f, false, nullptr);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_NEAR(vcam->transform()->eulerAngles().y, 90.0f, 1e-2f);
    EXPECT_FALSE(ctrl->NeedRevolve);
}

TEST_F(DungeonTest, OnlyTheUpperBoundActsWithoutALowerOneAndTheOverlayOnlyStores) {
    SceneObject::Create("VirtualTarget");
    ctrl->boundRT = engine::Handle<engine::Transform>(At("RT", {5, 0, 5})->transform());
    ctrl->Init(vcam, nullptr);
    EXPECT_EQ(ctrl->maxPoint, glm::vec3(5, 0, 5));
    EXPECT_TRUE(std::isinf(ctrl->minPoint.x));
    // The missing lower bound leaves x at -1000, while z is cut from 9 to 5.
    ctrl->MoveCameraToTarget({-1000, 0, 9}, 0, true, nullptr);
    Near(ctrl->Target()->position(), {-1000, 0, 5});
    // The spherical move between opposite points never leaves the numbers.
    ctrl->MoveCameraToTarget({1000, 0, -5}, 0.1f, false, nullptr);
    Frame(0.05f);
    const glm::vec3 p = ctrl->Target()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (int i = 0; i < 3; ++i) Frame(0.05f);

    ctrl->DebugMode = true;
    engine::Gui::RunPass();
    EXPECT_TRUE(ctrl->debug_DragSpeed.empty());  // not filled on its own
    engine::Gui::Hold("读取");
    engine::Gui::RunPass();
    EXPECT_EQ(ctrl->debug_viewSize, "0");
    // Moved before the values are applied, so the final check can tell stored bounds (5) from
    // recomputed ones (8).
    ctrl->boundRT->SetPosition({8, 0, 8});
    engine::Gui::Type(4, "3");
    engine::Gui::Hold("应用");
    engine::Gui::RunPass();
    EXPECT_FLOAT_EQ(ctrl->viewSize, 3.0f);
    EXPECT_EQ(ctrl->maxPoint, glm::vec3(5, 0, 5));  // the bounds are not recomputed
}

}  // namespace
