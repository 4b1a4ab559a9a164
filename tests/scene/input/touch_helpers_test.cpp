/*
 * Drives the scene click table, TouchActionCtrl and WorldMapButton through simulated touches and
 * pointer events. Scene clicks take the full path: a tap goes through the gesture package, a ray
 * is cast from the camera into the scene, and the named callback receives the object that was hit.
 * The other two components are driven by direct pointer calls, and their callbacks record what got
 * through. The click table and the package hold matching entries, so tests that add or remove
 * clicks look at both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "scene/input/TouchHelpers.h"
#include "tests/scene/input/gesture_support.h"

using namespace YarvGame::Input;
using namespace gesturetest;

namespace {

class TouchHelpersTest : public Stage {
protected:
    void Tap(glm::vec2 at) {
        Frame({T(0, at, TouchPhase::Began)});
        Frame({T(0, at, TouchPhase::Ended)});
    }
    // A camera at the origin and a box 10 units along the ray through `screen`.
    engine::SceneObject* BoxOnRay(const char* name, glm::vec2 screen, float distance, int layer = 0) {
        // AddCamera has to be called first, as `camera` is null until then. The direction is
        // normalized, so `distance` is in world units and is measured to the middle of the box,
        // not to its near face.
        engine::Ray ray = camera->ScreenPointToRay(screen);
        auto* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(ray.origin + glm::normalize(ray.direction) * distance);
        o->AddComponent<engine::BoxCollider>();
        o->SetLayer(layer);
        return o;
    }
    void AddCamera() {
        auto* o = engine::SceneObject::Create("MainCamera");
        camera = o->AddComponent<engine::Camera>();
        // The helper is given the object that carries the camera, while the fixture keeps the
        // component to compute rays with.
        GestureKitForLua::SetMainCamera(o);
    }
    engine::Camera* camera = nullptr;
};

TEST_F(TouchHelpersTest, SceneTapReportsTheNearestColliderNotOnTheInterface) {
    BuildInterface();
    AddCamera();
    std::vector<std::string> hits;
    GestureKitForLua::AddClick("map", [&](engine::SceneObject* o) { hits.push_back(o->name()); });
    // The nearest box of the three on this ray, but on layer 2, which the tap passes over. House
    // at 10 is then reported before Behind at 20.
    BoxOnRay("Ignored", {50, 50}, 5, 2);
    BoxOnRay("House", {50, 50}, 10);
    BoxOnRay("Behind", {50, 50}, 20);
    BoxOnRay("UnderButton", {500, 250}, 10);
    Tap({50, 50});
    Tap({500, 250});  // over the "UI" button
    Tap({900, 50});   // open sky
    // Three taps give one entry: the button blocks the second although a box lies behind it, and
    // the third meets no box, which does not call the callback with null.
    EXPECT_EQ(hits, (std::vector<std::string>{"House"}));
}

TEST_F(TouchHelpersTest, SphereCollidersAreHitToo) {
    AddCamera();
    auto* o = engine::SceneObject::Create("Ball");
    o->transform()->SetPosition({0, 0, 10});
    o->AddComponent<engine::SphereCollider>()->radius = 1.0f;
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
    // The centre is 10 away and the radius is 1, so the ray meets the surface at 10 - 1 = 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    // A limit of 8 ends the ray before the surface at 9. The next line allows the distance but
    // leaves layer 0 out of the mask, and that is where the ball sits.
    EXPECT_FALSE(engine::Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit, 8.0f));
    EXPECT_FALSE(engine::Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit, 100.0f, ~(1 << 0)));
}

TEST_F(TouchHelpersTest, TapWithoutCameraWarnsOnceAndDoesNothing) {
    engine::ScopedLogCapture capture;
    int calls = 0;
    GestureKitForLua::AddClick("map", [&](engine::SceneObject*) { ++calls; });
    Tap({50, 50});
    Tap({50, 50});
    EXPECT_EQ(calls, 0);
    // Both taps find no camera, yet the second adds no further warning.
    EXPECT_EQ(capture->Count(engine::LogLevel::Warning), 1u);
}

TEST_F(TouchHelpersTest, DuplicateNameFailsAndAddsNothing) {
    GestureKitForLua::AddClick("map", [](engine::SceneObject*) {});
    const size_t before = GesturePackage::Instance().recognizers().size();
    EXPECT_THROW(GestureKitForLua::AddClick("map", [](engine::SceneObject*) {}), engine::DuplicateKeyException);
    // The name must be refused before a recognizer is registered. Otherwise one would stay in the
    // package with no table entry to remove it by.
    EXPECT_EQ(GesturePackage::Instance().recognizers().size(), before);
    EXPECT_EQ(GestureKitForLua::mTouches.size(), 1u);
}

TEST_F(TouchHelpersTest, RemoveClickOfUnknownNameOnlyLogs) {
    GestureKitForLua::AddClick("map", [](engine::SceneObject*) {});
    // Capturing starts after the valid add, so the single error counted comes from the removal.
    engine::ScopedLogCapture capture;
    GestureKitForLua::RemoveClick("nothing");
    EXPECT_EQ(capture->Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(capture->Contains("Trying to remove gesture recognizer that has not been added: "));
    EXPECT_EQ(GestureKitForLua::mTouches.size(), 1u);
    // A known name leaves both the table and the package; either one alone would keep a stale
    // click behind.
    GestureKitForLua::RemoveClick("map");
    EXPECT_TRUE(GestureKitForLua::mTouches.empty());
    EXPECT_TRUE(GesturePackage::Instance().recognizers().empty());
}

TEST_F(TouchHelpersTest, TouchActionCtrlIgnoresMultiTouchAndDoubleClicks) {
    auto* o = engine::SceneObject::Create("Act");
    auto* ctrl = o->AddComponent<TouchActionCtrl>();
    std::string log;
    ctrl->OnTouchEnter = [&] { log += "enter,"; };
    ctrl->OnTouchExit = [&] { log += "exit,"; };
    ctrl->OnTouchUp = [&] { log += "up,"; };
    EXPECT_EQ(ctrl->recognizer()->requiredTouchesCount, -1);
    EXPECT_FLOAT_EQ(ctrl->recognizer()->minimumPressDuration, 1.0f);
    // Two fingers are down, so entering and leaving are ignored; the release below also carries a
    // click count of 2.
    engine::Input::SetTouches({T(0, {1, 1}, TouchPhase::Stationary), T(1, {2, 2}, TouchPhase::Stationary)});
    engine::Pointer::Enter(o);
    engine::Pointer::Exit(o);
    engine::PointerEventData twice;
    twice.clickCount = 2;
    engine::Pointer::Up(o, twice);
    EXPECT_EQ(log, "");
    // With one finger and default event data the same three calls all get through, in the order
    // they were made.
    engine::Input::SetTouches({T(0, {1, 1}, TouchPhase::Stationary)});
    engine::Pointer::Enter(o);
    engine::Pointer::Exit(o);
    engine::Pointer::Up(o);
    EXPECT_EQ(log, "enter,exit,up,");
    ctrl->SetEnabled(false);
    // Disabling the component takes its recognizer out of the package, so no touches reach it
    // while it is off.
    EXPECT_TRUE(GesturePackage::Instance().recognizers().empty());
}

TEST_F(TouchHelpersTest, WorldMapButtonSwallowsOnlyTheClickOfItsOwnDrag) {
    auto* o = engine::SceneObject::Create("MapButton");
    auto* button = o->AddComponent<WorldMapButton>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // A drag that ends on the button: no click, and the next click works.
    engine::Pointer::Down(o);
    // The drag marks the button, and the click that follows the release uses the mark up: the
    // count stays 0 here and the next tap makes it 1.
    engine::Pointer::BeginDrag(o);
    engine::Pointer::Drag(o);
    engine::Pointer::Up(o);
    engine::Pointer::Click(o);
    EXPECT_EQ(clicks, 0);
    engine::Pointer::Tap(o);
    EXPECT_EQ(clicks, 1);
    // A drag released elsewhere leaves no click behind to be swallowed.
    engine::Pointer::Down(o);
    engine::Pointer::BeginDrag(o);
    // No click came to use up the mark of this drag, so the new press has to drop it; otherwise
    // this tap would be lost and the count would stay at 1.
    engine::Pointer::Tap(o);
    EXPECT_EQ(clicks, 2);
    engine::PointerEventData right;
    right.button = engine::PointerEventData::Button::Right;
    // Only the left button clicks: the count stays at 2.
    engine::Pointer::Click(o, right);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
