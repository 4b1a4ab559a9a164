#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "scene/escape/EscapeModule.h"

namespace {

using YarvGame::EscapeModule;
using YarvGame::EscItem;

class BackKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        platform::Install();  // the quit goes to the SDK, which asks the Android side to exit
        module = EscapeModule::GetInst();
        engine::Player::Step(0.1f);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::android::Activity::Reset();
        YarvGame::Platform::SDKManager::Reset();
        LuaFramework::GameManager::forbidQuitGame = false;
        LuaFramework::GameManager::initialize = false;
    }
    // Steps to the given engine time, then presses the key in one frame.
    void PressAt(float t) {
        while (engine::Time::time() + 0.05f < t) engine::Player::Step(0.05f);
        engine::Input::PressKey(engine::KeyCode::Escape);
        engine::Player::Step(0.05f);
    }

    static size_t Exits() { return engine::android::Activity::CallCount("ExitGame"); }

    EscapeModule* module = nullptr;
    std::vector<std::string> calls;
};

TEST_F(BackKeyTest, PressesWithinHalfASecondAreIgnored) {
    EscapeModule::SetEscapeClickCB(EscapeModule::Callback([this] { calls.push_back("cb"); }));
    PressAt(0.4f);  // within the first 0.5 s of engine time
    EXPECT_TRUE(calls.empty());
    PressAt(1.0f);
    PressAt(1.5f);  // exactly 0.5 s later
    PressAt(1.6f);
    EXPECT_EQ(calls, (std::vector<std::string>{"cb", "cb"}));
    EXPECT_NEAR(module->lastClickTime, 1.6f, 0.06f);
}

TEST_F(BackKeyTest, WithoutCallbackQuitsOnlyWhenAllowed) {
    PressAt(1.0f);
    EXPECT_EQ(Exits(), 0u);  // the game manager does not allow quitting yet
    LuaFramework::GameManager::initialize = true;
    PressAt(2.0f);
    EXPECT_EQ(Exits(), 1u);
    LuaFramework::GameManager::forbidQuitGame = true;
    PressAt(3.0f);
    EXPECT_EQ(Exits(), 1u);
}

TEST_F(BackKeyTest, TheScriptsCallbackAndItsStateClosing) {
    LuaFramework::GameManager::initialize = true;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("pressed = 0; EscapeModule.SetEscapeClickCB(function() pressed = pressed + 1 end)");
    PressAt(1.0f);
    EXPECT_EQ(lua.GetPath("pressed").AsNumber(), 1);
    EXPECT_EQ(Exits(), 0u);
    lua.Close();  // the function is gone: the key quits as without one
    PressAt(2.0f);
    EXPECT_EQ(Exits(), 1u);
}

class EscItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RegisterUiComponents();
        engine::Screen::SetSize(1000, 500);
        auto* camGo = engine::SceneObject::Create("UICamera");
        camGo->SetTag("GuiCamera");
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 250;
        camGo->transform()->SetPosition({500, 250, -100});
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>()->Set(glm::vec2(0), glm::vec2(0), glm::vec2(0), glm::vec2(0),
                                                           glm::vec2(1000, 500));
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvas->SetLayer(5);
    }
    void TearDown() override { engine::World::Reset(); }
    // An element at a screen point with a hit area of its own or on a child.
    engine::SceneObject* Element(const std::string& name, glm::vec2 at, engine::SceneObject* parent = nullptr) {
        auto* go = engine::SceneObject::Create(name, (parent ? parent : canvas)->transform());
        go->SetLayer(5);
        auto* rect = go->AddComponent<engine::RectTransform>();
        // On the canvas: placed from its lower-left corner; under an element: centred on it.
        glm::vec2 anchor = parent ? glm::vec2(0.5f) : glm::vec2(0.0f);
        rect->Set(anchor, anchor, glm::vec2(0.5f), parent ? glm::vec2(0.0f) : at, glm::vec2(40, 40));
        go->AddComponent<engine::UiImage>()->raycastTarget = true;
        return go;
    }
    engine::SceneObject* canvas = nullptr;
};

TEST_F(EscItemTest, ClickableOnlyWhenTheHitIsItsObjectOrADirectChild) {
    auto* button = Element("Button", {100, 100});
    auto* item = button->AddComponent<EscItem>();
    EXPECT_TRUE(item->IsClickable());

    // A grandchild on top does not count; a child does.
    auto* child = Element("Child", {100, 100}, button);
    auto* grandchild = Element("Grand", {100, 100}, child);
    EXPECT_FALSE(item->IsClickable());
    grandchild->SetActive(false);
    EXPECT_TRUE(item->IsClickable());

    button->SetActive(false);
    EXPECT_FALSE(item->IsClickable());
}

TEST_F(EscItemTest, APanelSortedAboveTheElementCoversItWhereverItStandsInTheHierarchy) {
    // Two full-screen panels with canvases of their own; the element's panel comes last in the hierarchy.
    auto panel = [&](const std::string& name) {
        auto* p = engine::SceneObject::Create(name, canvas->transform());
        p->SetLayer(5);
        p->AddComponent<engine::RectTransform>()->Set(glm::vec2(0), glm::vec2(1), glm::vec2(0.5f), glm::vec2(0),
                                                      glm::vec2(0));
        auto* c = p->AddComponent<engine::Canvas>();
        c->overrideSorting = true;
        p->AddComponent<engine::GraphicRaycaster>();
        return c;
    };
    engine::Canvas* cover = panel("Cover");
    Element("Shade", {0, 0}, cover->sceneObject())->GetComponent<engine::RectTransform>()->SetSizeDelta({2000, 1000});
    engine::Canvas* own = panel("Own");
    auto* item = Element("Button", {100, 100}, own->sceneObject())->AddComponent<EscItem>();
    struct Case {
        int coverOrder, ownOrder;
        bool clickable;
    };
    for (const Case& c : {Case{20, 10, false}, Case{10, 20, true}}) {
        SCOPED_TRACE(std::to_string(c.coverOrder) + " over " + std::to_string(c.ownOrder));
        cover->sortingOrder = c.coverOrder;
        own->sortingOrder = c.ownOrder;
        EXPECT_EQ(item->IsClickable(), c.clickable);
    }
    // A canvas that does not override sorting is hit in the order of the canvas it sits in.
    own->overrideSorting = false;
    own->sortingOrder = 99;
    cover->sortingOrder = 1;
    EXPECT_FALSE(item->IsClickable());
}

TEST_F(EscItemTest, OffsetRangeAndIgnoredRaycast) {
    struct Case {
        float x;
        float range;
        bool ignore;
        bool clickable;
    };
    const Case cases[] = {
        {-10, 0, false, false},  {-10, 10, false, true},    // raycast at the unclamped low coordinate
        {-11, 10, false, false}, {-500, 0, true, true},     // ignored raycast: active is enough
        {1010, 10, false, true}, {1011, 10, false, false},  // the high coordinate is clamped to the edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto* go = Element("E", {c.x, 100});
        auto* item = go->AddComponent<EscItem>();
        item->offsetRange = c.range;
        item->ignoreRaycastCheck = c.ignore;
        EXPECT_EQ(item->IsClickable(), c.clickable);
        engine::DestroyImmediate(go);
    }
    // Within range past the right edge, the point is clamped to the edge and meets an element there.
    auto* edge = Element("Edge", {1005, 100});
    auto* item = edge->AddComponent<EscItem>();
    item->offsetRange = 10;
    EXPECT_TRUE(item->IsClickable());
    item->offsetRange = 4;
    EXPECT_FALSE(item->IsClickable());
}

TEST_F(EscItemTest, StatesAndCollection) {
    auto* panel = Element("Panel", {100, 100});
    auto* a = panel->AddComponent<EscItem>();
    auto* inner = Element("Inner", {50, 50}, panel);
    inner->AddComponent<EscItem>();
    auto* hidden = Element("Hidden", {50, 50}, panel);
    hidden->AddComponent<EscItem>();
    hidden->SetActive(false);
    EXPECT_EQ(EscItem::GetEscItemsInChildren(panel).size(), 2u);
    EXPECT_TRUE(EscItem::GetEscItemsInChildren(nullptr).empty());
    a->SetState(3);
    EXPECT_EQ(a->GetState(), EscItem::State::Normal);
    a->SetState(0);
    EXPECT_EQ(a->GetState(), EscItem::State::Hold);
}

}  // namespace
