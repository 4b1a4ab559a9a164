/*
 * Drives the map camera controller with scripted pans, timed moves and stepped frames, and checks
 * three things that change at different moments: the goal NewPos, the target that follows the
 * goal, and the virtual camera that follows the target. A pan changes the goal within the call,
 * while the target usually needs frames to catch up, so tests read the goal straight away and step
 * frames before reading the target. The fixture sets up one initialised controller and camera per
 * test, and bounds come from two marker objects. Later tests add the offset components, which
 * shift the target on top of its moves, and copy a whole map scene from a template.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "scene/camera/map/MapCameraOffset.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "tests/scene/camera/map_support.h"
#include "ui/root/ScalerAdjust.h"

namespace {

using namespace YarvGame;
using namespace maptest;
using engine::SceneObject;

// Stands for a side without a limit; with both corners infinite, even a point at 1e6 has no
// overshoot.
constexpr float kInf = std::numeric_limits<float>::infinity();

// InternalCalculateOffset returns how far a point lies outside the box, signed per axis, and
// RubberDelta turns an overshoot into the smaller distance shown on screen.
TEST(MapCameraMathTest, OvershootCountsInFullOnlyBeyondTheMargin) {
    struct Case {
        MovementType type;
        glm::vec3 min, max, point, expected;
    };
    const glm::vec3 lo(0, 0, 0), hi(10, 0, 10);
    // An overshoot of 0.0005 counts as none, but 0.002 is returned whole, without the margin taken
    // off. In the Elastic row x gives -3 - 0 = -3 and z gives 12 - 10 = 2, while y stays 0
    // although 7 is above the box: height is not bounded. Unrestricted gives zero for the same
    // point.
    for (const Case& c : {
             Case{MovementType::Elastic, glm::vec3(-kInf), glm::vec3(kInf), {1e6f, 0, -1e6f}, {0, 0, 0}},
             Case{MovementType::Clamped, lo, hi, {10.0005f, 5, 5}, {0, 0, 0}},
             Case{MovementType::Clamped, lo, hi, {10.002f, 5, 5}, {0.002f, 0, 0}},
             Case{MovementType::Elastic, lo, hi, {-3, 7, 12}, {-3, 0, 2}},
             Case{MovementType::Unrestricted, lo, hi, {-3, 7, 12}, {0, 0, 0}},
         }) {
        Near(MapCameraDriver::InternalCalculateOffset(c.type, glm::vec3(0), c.min, c.max, c.point), c.expected, 1e-5f);
    }
    // The sign of the overshoot is kept, and the result stays below the band size of 10 however
    // far the finger goes. A band of 0 must give 0 even for a zero overshoot, where a plain
    // division would be 0 / 0.
    EXPECT_NEAR(MapCameraDriver::RubberDelta(1, 10), 0.5213f, 1e-4f);
    EXPECT_NEAR(MapCameraDriver::RubberDelta(-1, 10), -0.5213f, 1e-4f);
    EXPECT_LT(MapCameraDriver::RubberDelta(1e4f, 10), 10.0f);
    EXPECT_EQ(MapCameraDriver::RubberDelta(0, 0), 0.0f);
    EXPECT_EQ(MapCameraDriver::RubberDelta(5, 0), 0.0f);
}

// Prepares a controller with DragSpeed 1 and FollowSpeed 10, so that expected goals can be read
// directly from the pan deltas. Tests that need bounds, ground or another configuration add them
// on top.
class MapCameraTest : public MapStage {
protected:
    void SetUp() override {
        // The base set-up resets the world, so it has to run before any object of this test is
        // created.
        MapStage::SetUp();
        ctrl = Controller<VirtualCamMapSceneCtrl>();
        vcam = TopDownCamera();
        ctrl->DragSpeed = 1;
        ctrl->FollowSpeed = 10;
        // Runs after both objects exist, and puts the configuration's lens of 40 over the 60 that
        // TopDownCamera sets.
        ctrl->Init(vcam, nullptr, false);
    }
    // Takes the lowest and the highest corner. The controller stays tied to these marker objects,
    // so a test can move one later through boundLB.
    void Bounds(glm::vec3 lb, glm::vec3 rt) { ctrl->SetBounds(At("LB", lb), At("RT", rt)); }
    // One accepted pan step by `delta` (screen units, DragSpeed 1).
    void Drag(glm::vec2 delta) {
        // Start and current position are the same, so the whole movement comes from the scaled
        // delta.
        pan.At({500, 250}, {500, 250}, delta);
        ctrl->OnGesturePan(pan);
    }

    // Plain pointers to components that live in the world. A test that destroys the controller
    // must not use ctrl afterwards.
    VirtualCamMapSceneCtrl* ctrl = nullptr;
    engine::VirtualCamera* vcam = nullptr;
};

TEST_F(MapCameraTest, InitConnectsTheCameraToAMadeTargetAndAppliesTheConfiguration) {
    engine::Transform* target = ctrl->Target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->sceneObject()->name(), "VirtualTarget");
    // Asking again gives the same object: the target is made once and then kept.
    EXPECT_EQ(ctrl->Target(), target);
    EXPECT_EQ(vcam->Follow(), target);
    EXPECT_EQ(vcam->LookAt(), target);
    EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, 40.0f);
    // Distance becomes the z of the follow offset and PitchAngle the x rotation of the target, so
    // the camera sits 10 units behind a target that is tilted by 45 degrees.
    EXPECT_EQ(vcam->GetBody<engine::Transposer>()->m_FollowOffset, glm::vec3(0, 0, -10));
    EXPECT_NEAR(target->eulerAngles().x, 45.0f, 1e-3f);
    EXPECT_NE(vcam->sceneObject()->GetComponent<engine::CameraOffsetExtension>(), nullptr);
    // The lens is kept after the first set-up when asked.
    ctrl->MapConfig()->Fov = 70;
    ctrl->MapConfig()->Distance = -20;
    // Null arguments keep the camera from the first Init. The last argument protects only the
    // lens: Fov stays 40 although the configuration now says 70, while the new Distance of -20 is
    // applied.
    ctrl->Init(nullptr, nullptr, true);
    EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, 40.0f);
    EXPECT_EQ(vcam->GetBody<engine::Transposer>()->m_FollowOffset, glm::vec3(0, 0, -20));
    // What the controller added to the camera goes with it.
    engine::DestroyImmediate(ctrl);
    // The Transposer is looked for after a full frame, so its removal may be deferred; the camera
    // object itself must survive the controller.
    Frame();
    EXPECT_EQ(vcam->sceneObject()->GetComponent<engine::Transposer>(), nullptr);
}

TEST_F(MapCameraTest, DragMovesTheGoalByTheTurnedDeltaAndTheTargetFollows) {
    vcam->transform()->SetEulerAngles({45, 90, 0});
    Drag({1, 0});
    EXPECT_EQ(ctrl->CameraState(), MapCameraState::Drag);
    // Yaw 90 turns screen x into world -z; the goal moves against the finger.
    Near(ctrl->NewPos, {0, 0, 1});
    // 100 frames of 0.02 are 2 seconds, long enough at FollowSpeed 10 for the smoothed target to
    // come within 0.001 of the goal.
    for (int i = 0; i < 100; ++i) Frame();
    Near(ctrl->Target()->position(), {0, 0, 1}, 1e-3f);
    ctrl->FollowSpeed = 0;  // an infinite smoothing time: still
    Drag({1, 0});
    Frame();
    Near(ctrl->Target()->position(), {0, 0, 1}, 1e-3f);
}

TEST_F(MapCameraTest, PansOverTheUiOrDuringAMoveAreIgnoredEventByEvent) {
    pan.At({500, 250}, {500, 250}, {1, 0});
    // Set after At, because At resets the recognizer.
    pan.isOnUI = true;
    ctrl->OnGesturePan(pan);
    EXPECT_FALSE(ctrl->isDragging);
    pan.isOnUI = false;

    int finished = 0;
    ctrl->MoveCameraToTarget({4, 0, 0}, 0.1f, false, [&] { ++finished; });
    ctrl->OnGesturePan(pan);
    ctrl->OnGesturePanComplete(pan);  // a pan it never took does not stop the move
    EXPECT_FALSE(ctrl->isDragging);
    // Five frames of 0.02 make up the 0.1 seconds of the move; the sixth leaves room for rounding.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(finished, 1);
    Near(ctrl->Target()->position(), {4, 0, 0});
    // The same pan, once the move is over, drags from where the target is now.
    ctrl->OnGesturePan(pan);
    EXPECT_TRUE(ctrl->isDragging);
    Near(ctrl->targetStartPos, {4, 0, 0});
    // The start is the target's position after the move, so the goal is 4 - 1 = 3.
    Near(ctrl->NewPos, {3, 0, 0});
}

// While dragging, the goal may pass the bound by the damped overshoot; on release it is the goal
// that gets corrected, and the target is not made to jump.
TEST_F(MapCameraTest, ReleaseLeavesTheTargetOutsideAndCorrectsTheGoal) {
    Bounds({-1, 0, -1}, {1, 0, 1});
    ctrl->viewSize = 10;
    Drag({-3, 0});  // 2 beyond +x
    Near(ctrl->NewPos, {1 + MapCameraDriver::RubberDelta(2, 10), 0, 0});
    // Fast enough for a single frame to carry the target clearly outside the bound.
    ctrl->FollowSpeed = 1000;
    Frame();
    const glm::vec3 outside = ctrl->Target()->position();
    EXPECT_GT(outside.x, 1.001f);
    ctrl->OnGesturePanComplete(pan);
    EXPECT_EQ(ctrl->CameraState(), MapCameraState::None);
    EXPECT_EQ(ctrl->Target()->position(), outside);
    // The goal is lowered by the target's own overshoot, outside.x - 1, and not simply set to the
    // bound.
    Near(ctrl->NewPos, {1 + MapCameraDriver::RubberDelta(2, 10) - (outside.x - 1), 0, 0});
    // Set to Drag from outside: the spring-back takes the elasticity time.
    ctrl->Elasticity = 0;
    ctrl->SetCameraState(MapCameraState::Drag);
    Frame();
    Near(ctrl->Target()->position(), ctrl->NewPos);
}

TEST_F(MapCameraTest, WithoutABandElasticActsAsClamped) {
    Bounds({-1, 0, -1}, {1, 0, 1});
    ctrl->viewSize = 0;
    // The raw goal is 3, and with no band to stretch into it stops exactly at the bound of 1.
    Drag({-3, 0});
    Near(ctrl->NewPos, {1, 0, 0});
    ctrl->movementType = MovementType::Unrestricted;
    Drag({-3, 0});
    // The goal is 6 and not 1 + 3 = 4, because the drag adds up its raw movement, 3 + 3, and
    // limits only the resulting goal. Clamping the sum itself would lose what the finger did
    // beyond the bound.
    Near(ctrl->NewPos, {6, 0, 0});
}

TEST_F(MapCameraTest, AutoSpeedDragsByGroundHitsThroughTheAssistCamera) {
    Ground();
    ctrl->AutoSpeed = true;
    // No delta is passed, so the movement can come only from the two ground hits.
    pan.At({500, 250}, {600, 250});
    ctrl->OnGesturePan(pan);
    SceneObject* assist = ctrl->sceneObject()->transform()->Find("AssistCamera")->sceneObject();
    auto* cam = assist->GetComponent<engine::Camera>();
    // The assist camera exists to cast rays: it is disabled and its culling mask is empty, so it
    // adds nothing to the picture.
    EXPECT_FALSE(cam->enabled());
    EXPECT_EQ(cam->cullingMask, 0);
    EXPECT_FLOAT_EQ(cam->depth, -100.0f);
    EXPECT_EQ(assist->GetComponent<engine::CameraRenderSettings>()->renderType, engine::CameraRenderType::Overlay);
    // No frame has run since the pan, so the virtual camera still has the pose it had when the
    // drag began, and the probe measures the same ground points.
    const glm::vec3 begin = GroundUnder(vcam, {500, 250});
    const float x = GroundUnder(vcam, {600, 250}).x - begin.x;
    ASSERT_GT(x, 1.0f);
    Near(ctrl->beginHitPos, begin, 1e-3f);
    // The finger moved x units to the right over the ground, so the goal moves x units to the left
    // and the ground stays under the finger.
    Near(ctrl->NewPos, {-x, 0, 0}, 1e-3f);
    // The assist camera moved with the goal: the finger standing still adds nothing.
    ctrl->OnGesturePan(pan);
    Near(ctrl->NewPos, {-x, 0, 0}, 1e-3f);
    Near(ctrl->totalOffset, {x, 0, 0}, 1e-3f);
}

// There is no ground here, so the rays hit nothing and each event falls back to its delta times
// DragSpeed: -2, then -4. The finger positions 600 and 700 play no part in the result.
TEST_F(MapCameraTest, AMissedGroundHitIsLoggedAndTheDragUsesDragSpeed) {
    engine::ScopedLogCapture log;
    ctrl->AutoSpeed = true;
    pan.At({500, 250}, {600, 250}, {2, 0});
    ctrl->OnGesturePan(pan);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "[VirtualCamMapSceneCtrl] 未检测到碰撞点"));
    Near(ctrl->NewPos, {-2, 0, 0});
    pan.At({500, 250}, {700, 250}, {2, 0});
    ctrl->OnGesturePan(pan);
    Near(ctrl->NewPos, {-4, 0, 0});
}

TEST_F(MapCameraTest, TimedMovesReportProgressOnTheFirstDifferingAxisAndCallBackOnce) {
    ctrl->AnimCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    int first = 0;
    int second = 0;
    ctrl->MoveCameraToTarget({0, 0, 4}, 1.0f, false, [&] { ++first; });
    // Starting a second move replaces the first one, whose callback is then never run.
    ctrl->MoveCameraToTarget({0, 4, 8}, 1.0f, false, [&] { ++second; });
    EXPECT_EQ(ctrl->CameraState(), MapCameraState::Anim);
    EXPECT_FLOAT_EQ(ctrl->Progress(), 0.0f);
    for (int i = 0; i < 25; ++i) Frame(0.01f);
    EXPECT_NEAR(ctrl->Progress(), 0.25f, 1e-3f);  // measured on y, the first axis that differs
    // 25 + 80 frames of 0.01 pass the duration of 1 second by five frames.
    for (int i = 0; i < 80; ++i) Frame(0.01f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(ctrl->CameraState(), MapCameraState::None);
    // Time 0 moves the target, not the goal, and calls back at once.
    int now = 0;
    // The offset counts from the target's current place, (0, 4, 8), and the callback has already
    // run when the call returns.
    ctrl->MoveCameraOffset({1, 0, 0}, 0, false, [&] { ++now; });
    EXPECT_EQ(now, 1);
    Near(ctrl->Target()->position(), {1, 4, 8});
    Near(ctrl->NewPos, {0, 4, 8});
    // Clamped moves stop at the bounds.
    Bounds({-2, 0, -2}, {2, 0, 2});
    // Clamping works on x and z; the height of 3 is taken as given. A null callback is allowed.
    ctrl->MoveCameraToTarget({9, 3, -9}, 0, true, nullptr);
    Near(ctrl->Target()->position(), {2, 3, -2});
}

TEST_F(MapCameraTest, FieldOfViewWidensTheBoundsAndAWideScreenRestoresThem) {
    engine::DeviceFacts::SetRelTimeResolution({1920, 1080});
    // Switched on before the bounds are set, so that they are adjusted for the screen as soon as
    // they are computed.
    ctrl->AutoCheckFOV = true;
    Bounds({-5, 0, -5}, {5, 0, 5});
    // Half the view height at distance 10 is tan(fov / 2) * 10. The difference between 44.5264
    // degrees and the configured 40 is about 0.455, and both z limits move inward by it while x
    // keeps its limits.
    const float d = (std::tan(glm::radians(44.5264f / 2)) - std::tan(glm::radians(20.0f))) * 10;
    EXPECT_NEAR(d, 0.455f, 1e-3f);
    Near(ctrl->minPoint, {-5, 0, -5 + d}, 1e-3f);
    Near(ctrl->maxPoint, {5, 0, 5 - d}, 1e-3f);
    // The move is not clamped, so the target ends at z = 5, outside the limit of about 4.545.
    ctrl->MoveCameraToTarget({0, 0, 5}, 0.1f, false, nullptr);  // beyond the narrowed bound
    for (int i = 0; i < 6; ++i) Frame();
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    ctrl->OnFOVUpdate(vcam, nullptr);
    Near(ctrl->maxPoint, {5, 0, 5}, 1e-4f);
    // Back at 16:9 the target outside is pulled in at once.
    engine::DeviceFacts::SetRelTimeResolution({1920, 1080});
    ctrl->OnFOVUpdate(vcam, nullptr);
    Near(ctrl->Target()->position(), {0, 0, 5 - d}, 1e-3f);
    Near(ctrl->NewPos, {0, 0, 5 - d}, 1e-3f);
    ctrl->OnFOVUpdate(nullptr, nullptr);  // another camera's update: ignored
    // The event of the field-of-view controller reaches an enabled controller.
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    // Goes through the shared event instead of a direct call, which checks that the controller is
    // subscribed.
    AdjustCameraFovCtrl::OnFOVUpdate().Invoke(vcam, nullptr);
    Near(ctrl->maxPoint, {5, 0, 5}, 1e-4f);
}

TEST_F(MapCameraTest, DebugModeMarksTheBoundsWithCubes) {
    Bounds({-5, 0, -5}, {5, 0, 5});
    // The second argument is the edge length of the cubes. They hang under the bound objects and
    // so move with them.
    ctrl->SetDebugMode(true, 3);
    ASSERT_TRUE(ctrl->DebugBorderLeft);
    EXPECT_EQ(ctrl->DebugBorderLeft->transform()->parent(), ctrl->boundLB.Get());
    EXPECT_EQ(ctrl->DebugBorderRight->transform()->localScale(), glm::vec3(3));
    ctrl->SetDebugMode(false, 3);
    EXPECT_FALSE(ctrl->DebugBorderLeft);
}

TEST_F(MapCameraTest, TuningOverlayFillsReadsAndAppliesWithNewBounds) {
    Bounds({-5, 0, -5}, {5, 0, 5});
    ctrl->SetDebugMode(true, 1);
    // The first pass copies the controller's values into the text fields; typing before it would
    // be pointless for this check.
    engine::Gui::RunPass();
    EXPECT_EQ(ctrl->debug_DragSpeed, "1");
    // Read before the next RunPass, which draws the overlay again.
    const auto& drawn = engine::Gui::Drawn();
    ASSERT_EQ(drawn.size(), 14u);
    EXPECT_EQ(drawn[0].text, "最小拖拽距离:");
    EXPECT_EQ(drawn[0].style.fontSize, 30);
    EXPECT_EQ(drawn[0].style.margin.left, 10);
    EXPECT_FALSE(drawn[0].style.wordWrap);
    // Moving the marker alone is not enough: minPoint is checked after the held button has applied
    // the new bounds.
    ctrl->boundLB->SetPosition({-9, 0, -9});
    engine::Gui::Type(1, "2.5");
    engine::Gui::Type(2, "abc");
    engine::Gui::Hold("应用");
    engine::ScopedLogCapture log;
    // Typed text and the held button take effect in this pass. Each field is parsed on its own, so
    // "abc" leaves FollowSpeed at 10 without stopping DragSpeed from becoming 2.5.
    engine::Gui::RunPass();
    EXPECT_FLOAT_EQ(ctrl->DragSpeed, 2.5f);
    EXPECT_FLOAT_EQ(ctrl->FollowSpeed, 10.0f);  // not a number: kept, and said
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "FollowSpeed"));
    Near(ctrl->minPoint, {-9, 0, -9});
}

TEST_F(MapCameraTest, OffsetConfigurationsEaseTheOffsetInAndOut) {
    engine::ScopedLogCapture log;
    auto* root = SceneObject::Create("WorldMap_Root");
    auto* offset = root->AddComponent<MapCameraOffsetComponent>();
    auto* holder = SceneObject::Create("Spot");
    // The holder is inactive while the configuration is added, so the lookup of the offset
    // component happens on activation, when its fields are final.
    holder->SetActive(false);
    auto* cfg = holder->AddComponent<MapCameraOffsetConfig>();
    holder->SetActive(true);
    ASSERT_EQ(cfg->comp.Get(), offset);
    // Five frames of 0.05 are half of the 0.5 second ease, hence 25 of 50. Six more frames pass
    // the end by one, and the value must stop at 50.
    for (int i = 0; i < 5; ++i) Frame(0.05f);
    EXPECT_NEAR(offset->Offset().x, 25.0f, 1e-3f);
    for (int i = 0; i < 6; ++i) Frame(0.05f);
    EXPECT_FLOAT_EQ(offset->Offset().x, 50.0f);
    EXPECT_TRUE(offset->Complete());
    holder->SetActive(false);
    for (int i = 0; i < 11; ++i) Frame(0.05f);
    EXPECT_FLOAT_EQ(offset->Offset().x, 0.0f);

    struct Case {
        const char* path;
        bool makeObject;
        std::string error;
    };
    // An empty path, a path without an object and an object without the component each log their
    // own error and leave comp empty. The texts differ, so an earlier case cannot satisfy a later
    // check in the shared log.
    for (const Case& c : {Case{"", false, "path不能为空"}, Case{"Nowhere", false, "未找到指定路径下Nowhere的物体"},
                          Case{"Bare", true, "Bare物体上没有MapCameraOffsetComponent组件"}}) {
        if (c.makeObject) SceneObject::Create(c.path);
        auto* o = SceneObject::Create("C");
        o->SetActive(false);
        auto* bad = o->AddComponent<MapCameraOffsetConfig>();
        // Has to be set before activation, which is when the path is resolved.
        bad->path = c.path;
        o->SetActive(true);
        EXPECT_FALSE(bad->comp);
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, c.error)) << c.error;
    }
}

TEST_F(MapCameraTest, AnOffsetOnTheControllersObjectDrivesTheTarget) {
    auto* go = SceneObject::Create("WorldMap_Root");
    go->AddComponent<VirtualCamMapConfig>()->Distance = -10;
    auto* offset = go->AddComponent<MapCameraOffsetComponent>();
    // Shares its object with the offset component, and that is how the offset reaches this
    // controller's target.
    auto* map = go->AddComponent<VirtualCamMapSceneCtrl>();
    map->Init(vcam, nullptr, false);
    auto* holder = SceneObject::Create("Spot");
    holder->SetActive(false);
    holder->AddComponent<MapCameraOffsetConfig>()->offset_y = 10;
    holder->SetActive(true);
    Frame(0.25f);
    EXPECT_EQ(map->CameraState(), MapCameraState::Anim);
    Frame(0.25f);
    // Two frames of 0.25 complete the ease, and the whole offset lands on the target, x and height
    // together.
    Near(map->Target()->position(), {50, 10, 0});
    EXPECT_EQ(map->CameraState(), MapCameraState::None);
    // Tied to timed moves, the offset stops where it is when a move ends and waits for the next.
    map->AutoUseCameraOffset = true;
    map->MoveCameraToTarget({0, 0, 1}, 0.1f, false, nullptr);
    for (int i = 0; i < 3; ++i) Frame(0.05f);
    EXPECT_TRUE(offset->OffsetOver);
    // Normally this would ease the offset back to 0, but with AutoUseCameraOffset on and no move
    // running it stays at 50.
    holder->SetActive(false);
    for (int i = 0; i < 4; ++i) Frame(0.05f);
    EXPECT_FLOAT_EQ(offset->Offset().x, 50.0f);
    // The offset adds to the position of the move: (0, 0, 1) + (50, 10, 0).
    Near(map->Target()->position(), {50, 10, 1});
    map->MoveCameraOffset({0, 0, 1}, 1.0f, false, nullptr);
    // The new move lets the waiting ease-out run: 0.25 of its 0.5 seconds brings 50 down to 25.
    Frame(0.25f);
    EXPECT_NEAR(offset->Offset().x, 25.0f, 1e-3f);
}

}  // namespace

namespace {

using namespace YarvGame;
using namespace maptest;

// Handles that point inside the template must point to the matching objects inside the copy;
// otherwise two map scenes would share one camera and one set of bounds.
TEST_F(MapStage, ACopiedMapSceneCameraPointsAtItsOwnBoundsAndCamera) {
    auto* root = engine::SceneObject::CreateTemplate("MapScene");
    auto* lb = engine::SceneObject::Create("LB", root->transform());
    auto* vcam = engine::SceneObject::Create("VCam", root->transform())->AddComponent<engine::VirtualCamera>();
    auto* ctrl = root->AddComponent<VirtualCamMapSceneCtrl>();
    ctrl->boundLB = engine::Handle<engine::Transform>(lb->transform());
    ctrl->VirtualCamera = engine::Handle<engine::VirtualCamera>(vcam);
    engine::SceneObject* copy = engine::Instantiate(root);
    auto* copied = copy->GetComponent<VirtualCamMapSceneCtrl>();
    EXPECT_EQ(copied->boundLB.Get(), copy->transform()->Find("LB"));
    EXPECT_EQ(copied->VirtualCamera.Get(),
              copy->transform()->Find("VCam")->sceneObject()->GetComponent<engine::VirtualCamera>());
    // The copy has begun without a call to Begin.
    EXPECT_TRUE(copied->IsBegin());
}

}  // namespace
