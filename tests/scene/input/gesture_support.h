/*
 * Feeds hand-written touches to the engine one frame at a time, so gesture code runs as it would
 * on a device but with exact positions and times. T describes one finger, and Stage::Frame
 * publishes a whole set of them and then advances the player one step. Stage clears the engine's
 * and the input code's global state around each test; the interface and the input manager are
 * built only by tests that call for them.
 */
#pragma once
// A small stage for the gesture tests: frames of scripted touches, an interface canvas with objects
// on the "UI" and "3DUI" layers and an event system, and the input manager on "GameManager".

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/layers/LayerMask.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/InputManager.h"
#include "scene/input/TouchHelpers.h"
#include "tests/support/ManualClock.h"

namespace gesturetest {

using engine::Touch;
using engine::TouchPhase;

// The start goes into rawPosition, so the later frames of a gesture should repeat the point where
// the finger went down.
inline Touch T(int id, glm::vec2 at, TouchPhase phase, glm::vec2 start) {
    Touch t;
    t.fingerId = id;
    t.position = at;
    t.rawPosition = start;
    t.phase = phase;
    return t;
}
// For a finger still at the point where it went down.
inline Touch T(int id, glm::vec2 at, TouchPhase phase) { return T(id, at, phase, at); }

constexpr int k3DUILayer = 8;

// A derived fixture that overrides SetUp has to call this one first, since the cleaning would
// remove whatever it had already built.
class Stage : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        engine::World::Reset();
        engine::Input::Reset();
        engine::Screen::Reset();
        engine::LayerMask::Reset();
        YarvGame::Input::GesturePackage::ResetForTests();
        YarvGame::Input::InputManager::ResetForTests();
        YarvGame::Input::GestureKitForLua::ResetForTests();
        LuaFramework::AppFacade::ResetInstance();
        engine::Slots::ResetAll();
    }

    // One frame with these touches on the screen.
    void Frame(std::vector<Touch> touches, float dt = 0.02f) {
        // The list replaces the previous one, so a finger left out is gone in this frame. It must
        // be set before the step, which is when the input is read.
        engine::Input::SetTouches(std::move(touches));
        engine::Player::Step(dt);
    }

    // A 1000 x 500 screen with a canvas named "Canvas": "Button" (layer "UI") over screen (450..550,
    // 200..300), "Plain" (layer 0) around (800, 250), "Model" (layer "3DUI") around (200, 250).
    void BuildInterface() {
        // Clean drops the layer names, so this one is registered again for every interface.
        engine::LayerMask::SetLayerName(k3DUILayer, "3DUI");
        engine::Screen::SetSize(1000, 500);
        canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        // One canvas unit stays one pixel, so the offsets given to Widget are screen pixels from
        // the centre.
        canvas->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        canvas->AddComponent<engine::GraphicRaycaster>();
        button = Widget("Button", {0, 0}, engine::LayerMask::NameToLayer("UI"));
        plain = Widget("Plain", {300, 0}, 0);
        model = Widget("Model", {-300, 0}, k3DUILayer);
        eventSystem = engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // A step of no length lets the new components take part in a frame without moving the
        // time.
        engine::Player::Step(0.0f);
    }
    // Needs canvas to be set already. Anchors and pivot sit in the middle, so an offset of 300 on
    // the 1000 wide screen centres the widget at x = 800, covering 750 to 850.
    engine::SceneObject* Widget(const char* name, glm::vec2 at, int layer) {
        auto* o = engine::SceneObject::Create(name, canvas->transform());
        o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {100, 100});
        o->AddComponent<engine::UiImage>();
        o->SetLayer(layer);
        return o;
    }

    YarvGame::Input::InputManager* StartInputManager() {
        // The managers are put on the object of this name, so it has to exist before one is added.
        engine::SceneObject::Create("GameManager");
        return LuaFramework::AppFacade::Instance().AddManager<YarvGame::Input::InputManager>("UserInput");
    }

    testsupport::ScopedManualClock clock;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* button = nullptr;
    engine::SceneObject* plain = nullptr;
    engine::SceneObject* model = nullptr;
    engine::EventSystem* eventSystem = nullptr;
};

}  // namespace gesturetest
