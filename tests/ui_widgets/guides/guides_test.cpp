/*
 * Tests two guide components. EventPass sits on a front layer and re-sends pointer events to what
 * lies under it, which the tests see through receivers that note each event and whether it was a
 * passed one. RedMarker tells the scripts when a marker is shown, hidden or clicked, which they
 * see through a small Lua table that records the calls. The marker's first report waits one frame
 * after activation, so those tests step the player by hand. A last test looks up the guide
 * components by name in a registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/Widgets.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "scene/escape/EscapeModule.h"
#include "tests/support/ManualClock.h"
#include "ui/root/UITools.h"
#include "ui_widgets/guides/EventPass.h"
#include "ui_widgets/guides/GuideComponents.h"
#include "ui_widgets/guides/RedMarker.h"

namespace {

using engine::PointerEventData;
using engine::SceneObject;
using namespace YarvGame::UI;

PointerEventData At(float x, float y) {
    PointerEventData data;
    data.position = {x, y};
    return data;
}

// Records each event it receives and whether it came as a passed one.
class Receiver : public engine::Component,
                 public engine::IPointerClickHandler,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerExitHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
public:
    std::vector<std::string> got;
    // The star is taken from a global flag at the moment of delivery, so it shows whether the
    // event arrived while a re-send was running.
    void Note(const char* kind) { got.push_back(std::string(kind) + (YarvGame::UITools::IsPassedEvent() ? "*" : "")); }
    void OnPointerClick(const PointerEventData&) override { Note("click"); }
    void OnPointerDown(const PointerEventData&) override { Note("down"); }
    void OnPointerUp(const PointerEventData&) override { Note("up"); }
    void OnPointerExit(const PointerEventData&) override { Note("exit"); }
    void OnBeginDrag(const PointerEventData&) override { Note("begin"); }
    void OnDrag(const PointerEventData&) override { Note("drag"); }
    void OnEndDrag(const PointerEventData&) override { Note("end"); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Receiver>(*this); }
};

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += (s.empty() ? "" : ",") + e;
    return s;
}

// A canvas over the whole 1000 × 500 screen, hit through its raycaster; elements added later lie in front.
class EventPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RegisterUiComponents();
        engine::Screen::SetSize(1000, 500);
        auto* camGo = SceneObject::Create("UICamera");
        camGo->SetTag("GuiCamera");
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        // Half of the 500 pixel height. With the camera centred at (500, 250), one world unit is
        // one pixel and the lower left of the screen is the origin, so screen points and element
        // positions use the same numbers.
        cam->orthographicSize = 250;
        camGo->transform()->SetPosition({500, 250, -100});
        SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>()->Set(glm::vec2(0), glm::vec2(0), glm::vec2(0), glm::vec2(0),
                                                           glm::vec2(1000, 500));
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvas->SetLayer(5);
        InstallEventPassSlots();
    }
    void TearDown() override { engine::World::Reset(); }

    // A 200 × 200 element centred at (100, 100), hit through its image.
    SceneObject* Element(const std::string& name, SceneObject* parent = nullptr) {
        auto* go = SceneObject::Create(name, (parent ? parent : canvas)->transform());
        go->SetLayer(5);
        // A child is anchored to its parent's centre without an offset, so it covers the same 200
        // × 200 area. A root element is placed from the canvas corner instead.
        glm::vec2 anchor = parent ? glm::vec2(0.5f) : glm::vec2(0.0f);
        go->AddComponent<engine::RectTransform>()->Set(
            anchor, anchor, glm::vec2(0.5f), parent ? glm::vec2(0) : glm::vec2(100, 100), glm::vec2(200, 200));
        go->AddComponent<engine::UiImage>()->raycastTarget = true;
        return go;
    }
    // Two receivers behind a pass-through layer: `back`, then `front` over it.
    void Layered() {
        // The order of creation matters: later siblings lie in front, so the pass-through layer
        // has to come last to receive the pointer first.
        back = Element("Back")->AddComponent<Receiver>();
        front = Element("Front")->AddComponent<Receiver>();
        pass = Element("Layer")->AddComponent<EventPass>();
    }

    SceneObject* canvas = nullptr;
    Receiver* back = nullptr;
    Receiver* front = nullptr;
    EventPass* pass = nullptr;
    PointerEventData at = At(100, 100);
};

// Sends every kind of event to the layer with its default switches. The three drag kinds are
// missing from the result, so they have to be enabled before they are passed on.
TEST_F(EventPassTest, DefaultsPassClicksPressesReleasesAndExitsAsPassedEvents) {
    Layered();
    front->sceneObject()->GetComponent<engine::Graphic>()->raycastTarget = false;  // lets `back` be hit as well
    for (auto kind : {engine::Pointer::Kind::BeginDrag, engine::Pointer::Kind::Drag, engine::Pointer::Kind::EndDrag,
                      engine::Pointer::Kind::Click, engine::Pointer::Kind::Down, engine::Pointer::Kind::Up,
                      engine::Pointer::Kind::Exit})
        engine::Pointer::ExecuteHierarchy(kind, pass->sceneObject(), at);
    EXPECT_EQ(Joined(back->got), "click*,down*,up*,exit*");
    EXPECT_FALSE(YarvGame::UITools::IsPassedEvent()) << "the flag holds only during a re-send";
    // Straight to the receiver, the same event is not a passed one.
    engine::Pointer::Click(back->sceneObject(), at);
    EXPECT_EQ(back->got.back(), "click");
}

// The pass goes from front to back and stops after the first element that is a raycast target. An
// element in the list that is not a target still gets the event if it has a handler, but does not
// end the pass.
TEST_F(EventPassTest, OnlyTheFrontRaycastTargetReceivesUnlessItIsNotOne) {
    Layered();
    pass->enableBeginDrag = pass->enableDrag = true;
    pass->OnPointerClick(at);
    EXPECT_EQ(Joined(front->got), "click*");
    EXPECT_TRUE(back->got.empty()) << "the front image stops the pass";

    // The drag keeps the list of its start; with the front image no longer a target both get the drag.
    pass->OnBeginDrag(at);
    front->sceneObject()->GetComponent<engine::Graphic>()->raycastTarget = false;
    // The list from the drag's start holds both elements although the begin event reached only the
    // front one. The stop rule is applied anew on each send, so now `back` gets a drag without
    // having seen its beginning.
    pass->OnDrag(at);
    EXPECT_EQ(Joined(front->got), "click*,begin*,drag*");
    EXPECT_EQ(Joined(back->got), "drag*");
}

TEST_F(EventPassTest, AHandlerUpTheParentChainTakesTheEvent) {
    auto* holder = Element("Holder");
    auto* parentReceiver = holder->AddComponent<Receiver>();
    // The holder must not be hit itself, so that the click can reach it only by way of the child.
    // One entry in the result also shows that it is not delivered twice.
    holder->GetComponent<engine::Graphic>()->raycastTarget = false;
    Element("Child", holder);  // hit, without a handler of its own
    pass = Element("Layer")->AddComponent<EventPass>();
    pass->OnPointerClick(at);
    EXPECT_EQ(Joined(parentReceiver->got), "click*");
}

// Passing a drag start switches enablePointerClick off, so that the release of a drag does not
// count as a click underneath. It is a public field that changes at run time, and it comes back
// only when the drag end is passed as well.
TEST_F(EventPassTest, APassedDragSuppressesPassedClicksUntilAPassedDragEnd) {
    Layered();
    pass->enableBeginDrag = true;
    pass->OnBeginDrag(at);
    EXPECT_FALSE(pass->enablePointerClick);
    pass->OnPointerClick(at);
    // With enableEndDrag off this call returns without sending anything and without turning clicks
    // on again, so the click below is swallowed too.
    pass->OnEndDrag(at);  // drag ends not passed: clicks stay off
    pass->OnPointerClick(at);
    EXPECT_EQ(Joined(front->got), "begin*");

    pass->enableEndDrag = true;
    pass->OnEndDrag(at);
    EXPECT_TRUE(pass->enablePointerClick);
    pass->OnPointerClick(at);
    EXPECT_EQ(Joined(front->got), "begin*,end*,click*");
}

TEST_F(EventPassTest, APressAfterAFinishedDragSendsADragEndToWhatLayUnderTheDragsStart) {
    Layered();
    pass->enableEndDrag = true;
    // The drag start is not passed on, as enableBeginDrag is off, but the elements under it are
    // still remembered. Both drag ends below go by that list.
    pass->OnBeginDrag(at);
    pass->OnEndDrag(at);
    // The front element moves away: the press itself reaches `back`, the drag end still `front`.
    front->sceneObject()->GetComponent<engine::RectTransform>()->SetAnchoredPosition({800, 400});
    pass->OnPointerDown(at);
    // The first end comes from OnEndDrag and the second from the press. The element gets it
    // although it now lies at (800, 400), away from the pointer, so the remembered list is used
    // and not a new hit test.
    EXPECT_EQ(Joined(front->got), "end*,end*");
    EXPECT_EQ(Joined(back->got), "down*");
}

TEST_F(EventPassTest, NothingUnderThePointerPassesNothing) {
    Layered();
    // The elements cover 0 to 200 on both axes, so (900, 450) is on the canvas but hits none of
    // them.
    pass->OnPointerClick(At(900, 450));
    EXPECT_TRUE(front->got.empty());
    EXPECT_TRUE(back->got.empty());
}

TEST_F(EventPassTest, TheBackKeyClicksAPassThroughElementWithItsForwardingOffThenRestoresIt) {
    Layered();
    auto* layer = pass->sceneObject();
    auto* item = layer->AddComponent<YarvGame::EscItem>();
    item->ignoreRaycastCheck = true;
    // The pointer data is static and shared by the items. It is placed over the receivers, so that
    // a forwarded click would reach `front` and make the test fail.
    YarvGame::EscItem::pointerData.position = {100, 100};
    item->SendPointerClickMessage();
    EXPECT_TRUE(front->got.empty()) << "the back key's click is not forwarded";
    // The switch is off just for the duration of the back key's click. If it stayed off, later
    // real clicks would no longer pass through the layer.
    EXPECT_TRUE(pass->enablePointerClick);
    pass->OnPointerClick(at);
    EXPECT_EQ(Joined(front->got), "click*");
}

// A running Lua state whose RedHintMgr records the calls it gets, with the marker's ids.
class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        // Any other module name is answered as not found, so the state runs with this one script.
        if (name != "Main") return std::nullopt;
        return std::string(
            "function Main() end\n"
            "calls = ''\n"
            "local function note(kind) return function(m) calls = calls .. kind .. ':' .. m.markID .. ':' .. "
            "tostring(m.extID) .. ';' end end\n"
            "RedHintMgr = { EnableMark = note('on'), DisableMark = note('off'), OnClick = note('click') }\n");
    }
};

// The script source and the manager registry are static, so TearDown puts both back after the
// world, and the markers in it, have gone.
class RedMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // The source has to be set before InitStart, which loads the main script through it.
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        SceneObject::Create("GameManager");
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
        // use the Lua state without checking it again.
        ASSERT_NE(lua->Lua(), nullptr);
    }
    void TearDown() override {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
    }
    // Drains the recorded calls.
    std::string Calls() {
        // Emptying the string after each read makes every expectation cover just the calls since
        // the previous one. A missing extension id is recorded as "nil" and an empty one as
        // nothing, so "on:5:nil;" and "on:7:;" are different cases.
        std::string s = lua->Lua()->GetPath("calls").AsString();
        lua->Lua()->DoString("calls = ''");
        return s;
    }
    static void Frame() { engine::Player::Step(1.0f / 60.0f); }
    // A marker on an inactive object, so that the test sets its fields before it wakes.
    RedMarker* Marker(int id, bool withExt = false, std::optional<std::string> ext = std::nullopt) {
        auto* go = SceneObject::Create("Dot");
        go->SetActive(false);
        auto* m = go->AddComponent<RedMarker>();
        m->markID = id;
        m->withExtID = withExt;
        m->extID = ext;
        return m;
    }

    testsupport::ScopedManualClock clock;
    LuaFramework::LuaManager* lua = nullptr;
};

TEST_F(RedMarkerTest, TellsTheScriptsOneFrameAfterItIsEnabledAndWhenDisabled) {
    // An authored extension id is dropped when the marker wakes; one set by a call stays.
    RedMarker* m = Marker(7, true, "authored");
    m->sceneObject()->SetActive(true);
    EXPECT_FALSE(m->extID.has_value());
    m->sceneObject()->SetActive(false);
    // An empty string is still an extension id: the marker counts as valid and reports it. Only an
    // id that was never set keeps it silent, as in the activation above, which left no call
    // behind.
    m->SetExtID("");
    m->sceneObject()->SetActive(true);
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "on:7:;");
    // Clicks and disabling are reported at once, with no frame in between; the delay applies to
    // the report after activation.
    m->Click();
    m->sceneObject()->SetActive(false);
    EXPECT_EQ(Calls(), "click:7:;off:7:;");
    EXPECT_EQ(m->markID, 7) << "disabling keeps the ids";
    EXPECT_EQ(m->extID, "");
}

// Two ways to be invalid: a mark id of 0, and an extension id that is required but absent.
// Activation, click and Clear must all stay silent, because the scripts would be given ids they
// cannot match to a mark.
TEST_F(RedMarkerTest, AnInvalidMarkerNeverCallsTheScripts) {
    RedMarker* none = Marker(0);
    RedMarker* noExt = Marker(3, true);
    for (RedMarker* m : {none, noExt}) {
        m->sceneObject()->SetActive(true);
        Frame();
        m->Click();
        m->Clear();
    }
    EXPECT_EQ(Calls(), "");
    // The marker is active and becomes valid with this call, so it reports without waiting for a
    // frame. Its fixed id 3 has survived the Clear above.
    noExt->SetExtID("a");
    EXPECT_EQ(Calls(), "on:3:a;");
}

TEST_F(RedMarkerTest, IdsSetWhileInactiveAreToldOneFrameAfterActivation) {
    RedMarker* m = Marker(0);
    m->SetMarkID(5);
    EXPECT_EQ(Calls(), "");
    m->sceneObject()->SetActive(true);
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "on:5:nil;");
    // Changing both ids on an active marker reports the new pair at once. No "off" is sent for the
    // old id 5.
    m->SetExtID(6, "x");
    EXPECT_EQ(Calls(), "on:6:x;");
}

// The delayed report is dropped when the marker is disabled before its frame comes. Two frames are
// run to show that it does not arrive late, which would leave the scripts with a mark switched on
// for a hidden object.
TEST_F(RedMarkerTest, EnabledAndDisabledInOneFrameOnlyDisables) {
    RedMarker* m = Marker(4);
    m->sceneObject()->SetActive(true);
    m->sceneObject()->SetActive(false);
    Frame();
    Frame();
    EXPECT_EQ(Calls(), "off:4:nil;");
}

TEST_F(RedMarkerTest, ClearAndDestructionDropADynamicIdAndTheExtensionId) {
    RedMarker* m = Marker(9, true, "k");
    m->dynamicMarkID = true;
    m->sceneObject()->SetActive(true);
    // Woken without ids set by a call: the authored dynamic id and extension id are reset.
    EXPECT_EQ(m->markID, 0);
    EXPECT_FALSE(m->extID.has_value());
    m->SetExtID(9, "k");
    EXPECT_EQ(Calls(), "on:9:k;");
    // The scripts are told first and the ids are reset afterwards; in the other order the call
    // would carry 0 and nil, and the scripts could not tell which mark to switch off.
    m->Clear();
    EXPECT_EQ(Calls(), "off:9:k;");
    EXPECT_EQ(m->markID, 0);
    EXPECT_FALSE(m->extID.has_value());

    m->SetExtID(2, "q");
    // Destroying an active marker sends the same "off" call, with the ids still in place. This
    // requires the Lua state to be alive while markers are being destroyed.
    engine::DestroyImmediate(m->sceneObject());
    EXPECT_EQ(Calls(), "on:2:q;off:2:q;");

    // A fixed id stays through Clear.
    RedMarker* fixed = Marker(8);
    fixed->Clear();
    // Without dynamicMarkID the number is part of the authored data, so Clear leaves it for the
    // next activation.
    EXPECT_EQ(fixed->markID, 8);
}

TEST(GuideComponents, TemplatesCarryTheAuthoredFields) {
    // A local registry starts empty, so each name found was put there by RegisterGuideComponents
    // and not by another test.
    engine::ComponentRegistry registry;
    RegisterGuideComponents(registry);
    for (const char* name : {"EventPass", "RedMarker", "EventForward", "TutorialCircle", "TutorialHelper"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
}

}  // namespace
