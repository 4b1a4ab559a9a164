/*
 * Drives the tutorial helper, its circular hole and its event forwarder through a small scene,
 * stepping time by hand and checking what the callbacks reported. The shared fixture puts the
 * helper on a panel with a proxy rectangle, and the circle aims at that proxy, not at the button
 * under test. Callbacks append to a Lua list that is emptied on reading, so an assertion sees what
 * happened since the last read. Searches, waits, following and the hole's closing advance with
 * stepped frames, while forwarded clicks act within the call itself. The forwarding fixture builds
 * on the first one's set-up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Invoke.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "scene/input/LongPressEventTrigger.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/guides/TutorialHelper.h"
#include "ui_widgets/widgets/HollowOutMask.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::ElementSide;
using YarvGame::UI::EventForward;
using YarvGame::UI::HollowOutMask;
using YarvGame::UI::TutorialCircle;
using YarvGame::UI::TutorialHelper;

// A quarter second is exact in binary floating point, so four frames add up to exactly one second
// and the tests can name the very frame on which a time limit is reached.
constexpr float kFrame = 0.25f;

// A 1000 × 500 overlay canvas ("UICanvas") holding the tutorial panel, with a game manager to carry the
// searches, and a Lua state whose callbacks note what they were called with.
class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RegisterUiComponents();
        engine::Screen::SetSize(1000, 500);
        lua.PublishClasses();
        // `found` turns a nil object into 'none', which is how a timed-out search shows up in the
        // list. `note` returns a new closure, so one test can tell several callbacks apart by
        // their kind.
        lua.DoString(R"(
            calls = {}
            function found(obj) calls[#calls + 1] = obj and obj.name or 'none' end
            function note(kind) return function() calls[#calls + 1] = kind end end
        )",
                     "fixture");
        SceneObject::Create("GameManager");
        LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
        // With pivot and position both zero, the canvas and the panel inside it share the screen's
        // origin. Positions given to a button can therefore be compared directly with those of the
        // proxy.
        canvas = Rect("UICanvas", nullptr, {0, 0}, {1000, 500}, glm::vec2(0));
        canvas->AddComponent<engine::Canvas>();
        panel = Rect("Guide", canvas, {0, 0}, {1000, 500}, glm::vec2(0));
        helper = panel->AddComponent<TutorialHelper>();
        helper->m_transProxy = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(Rect("Proxy", panel)));
        helper->m_transBlock = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(Rect("Block", panel)));
        material = engine::Material::Create("circle", shader.get());
        SceneObject* layer = Rect("Circle", panel, {0, 0}, {1000, 500}, glm::vec2(0));
        layer->AddComponent<engine::UiImage>()->material = engine::Handle<engine::Material>(material.get());
        circle = layer->AddComponent<TutorialCircle>();
        // The circle measures the proxy, so a button's size reaches the hole only after SetTarget
        // has copied it to the proxy.
        circle->_targetRect = helper->m_transProxy;
        helper->Circle = engine::Handle<TutorialCircle>(circle);
    }
    // Runs before the fixture's members are destroyed, so the world is reset while the Lua state,
    // the shader and the material still exist. The facade is a singleton that would otherwise
    // carry its manager into the next test.
    void TearDown() override {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
    }

    // A rectangle anchored at its parent's lower-left corner; `pivot` 0.5 unless given.
    static SceneObject* Rect(const std::string& name, SceneObject* parent, glm::vec2 at = {0, 0},
                             glm::vec2 size = {100, 100}, glm::vec2 pivot = glm::vec2(0.5f)) {
        auto* go = SceneObject::Create(name, parent ? parent->transform() : nullptr);
        // Both anchors are zero, so the rectangle does not stretch with its parent: `size` is its
        // real size and `at` is where its pivot lands.
        go->AddComponent<engine::RectTransform>()->Set(glm::vec2(0), glm::vec2(0), pivot, at, size);
        return go;
    }
    std::string Calls() {
        // Joining and emptying happen in one script, so a second call returns an empty string
        // unless something was noted in between. Several notes come back in order, as in
        // "done;done".
        lua.DoString("joined = table.concat(calls, ';') calls = {}", "read");
        return lua.GetPath("joined").AsString();
    }
    // A script callback that notes `kind` when called.
    engine::LuaFunction Note(const char* kind) {
        // Calling the Lua `note` runs nothing yet; its first result is the closure, which is
        // wrapped here so that it can be assigned to a callback field.
        return engine::LuaFunction(lua.GetFunction("note").Call({kind})->front().AsRef());
    }
    static void Frame(float dt = kFrame) { engine::Player::Step(dt); }
    static void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // The callback is set before the search starts. A `timeout` of 0 means no limit, and
    // `waitTime` is the delay between finding the object and reporting it.
    void Search(const std::string& path, float waitTime, float timeout, bool ignoreActive = false) {
        helper->FindAction = lua.GetFunction("found");
        helper->FindSceneObject(path, waitTime, timeout, ignoreActive);
    }
    engine::RectTransform* proxy() const { return helper->m_transProxy.Get(); }

    testsupport::ScopedManualClock clock;
    engine::LuaState lua;
    // Declared before the material, which is created from a raw pointer to it. Members are
    // destroyed in reverse order, so the shader outlives the material.
    std::unique_ptr<engine::Shader> shader = [] {
        auto s = engine::Shader::Create("UI/Tutorial", {""});
        s->AddVector("_Center").AddFloat("_Radius");
        return s;
    }();
    std::unique_ptr<engine::Material> material;
    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    TutorialHelper* helper = nullptr;
    TutorialCircle* circle = nullptr;
};

// The 100 frames make 25 seconds without a report, so a time-out of 0 cannot mean "expire at
// once". Once the object exists, the next frame reports it and ends the search.
TEST_F(TutorialTest, ASearchWithoutTimeOutWaitsForeverAndAFoundObjectIsReported) {
    // Through the scripts' surface, without the optional argument.
    lua.SetGlobal("helper", engine::LuaObject(helper));
    lua.DoString("helper.FindAction = found; helper:FindSceneObject('UICanvas/Later', 0, 0)", "search");
    Frames(100);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(helper->isSearching());
    Rect("Later", canvas);
    Frame();
    EXPECT_EQ(Calls(), "Later");
    EXPECT_FALSE(helper->isSearching());
}

// The count is 7 × 0.25 = 1.75 s after the first frame, then 30 s that are left out, then 0.25 s,
// which reaches the limit of 2 s exactly.
TEST_F(TutorialTest, ATimedSearchReportsNothingAfterItsUnscaledTimeNotCountingTheFrameAfterAResume) {
    engine::Time::SetTimeScale(0.0f);  // the count runs on real time
    Search("Missing", 0.0f, 2.0f);
    Frame();  // the first frame only waits
    Frames(7);
    EXPECT_EQ(Calls(), "");
    // No frame is stepped between pausing and resuming; the resume alone makes the search leave
    // out the length of the next frame.
    engine::Player::SetPaused(true);
    engine::Player::SetPaused(false);
    Frame(30.0f);  // the long frame of the pause
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "none");
    EXPECT_FALSE(helper->isSearching());
}

TEST_F(TutorialTest, WhileScenesSwitchTheSearchNeitherLooksNorCountsDown) {
    auto* scheduler = SceneObject::Create("SceneScheduler")->AddComponent<YarvGame::SceneSchedulerNative>();
    scheduler->Scheduler().m_bIsBusy = true;
    Rect("Ready", canvas);
    Search("Ready", 0.0f, 1.0f);
    // Twenty frames are 5 s against a time-out of 1 s. If the busy time counted, the search would
    // have reported 'none' long before the flag is cleared.
    Frames(20);
    EXPECT_EQ(Calls(), "") << "neither found nor timed out while busy";
    scheduler->Scheduler().m_bIsBusy = false;
    Frame();
    EXPECT_EQ(Calls(), "Ready");
}

// With no time-out, an inactive match counts as not found yet and the search goes on. Passing true
// for `ignoreActive` accepts the same object while it is still inactive.
TEST_F(TutorialTest, AnInactiveObjectIsAwaitedUnlessActivityIsIgnored) {
    SceneObject* hidden = Rect("Hidden", canvas);
    hidden->SetActive(false);
    Search("Hidden", 0.0f, 0.0f);
    Frames(5);
    EXPECT_EQ(Calls(), "");
    hidden->SetActive(true);
    Frame();
    EXPECT_EQ(Calls(), "Hidden");

    hidden->SetActive(false);
    Search("Hidden", 0.0f, 0.0f, true);
    Frames(2);
    EXPECT_EQ(Calls(), "Hidden");
}

// The first frame finds the target and the next four make up the 1 s wait, so the report comes on
// the fifth. The panel holding the helper is inactive throughout, so the search cannot depend on
// the helper being active.
TEST_F(TutorialTest, AFoundObjectIsReportedAfterTheWaitInRealTimeAndTheSearchOutlivesThePanelsActivity) {
    Rect("Target", canvas);
    Search("Target", 1.0f, 0.0f);
    panel->SetActive(false);
    Frames(4);
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "Target");
}

// The first search would have reported 'none' within the 2.5 s stepped here, so silence proves
// that it was replaced. The second has no time-out and would go on if the helper were not
// destroyed.
TEST_F(TutorialTest, DestroyingTheHelperStopsItsSearchAndANewSearchReplacesTheOld) {
    Search("Missing", 0.0f, 0.5f);
    Search("AlsoMissing", 0.0f, 0.0f);
    Frames(10);
    EXPECT_EQ(Calls(), "") << "the replaced search never times out";
    engine::DestroyImmediate(panel);
    // Created under the canvas, outside the destroyed panel, so a search that was still running
    // would find it.
    Rect("AlsoMissing", canvas);
    Frames(2);
    EXPECT_EQ(Calls(), "");
}

// Time scale 0 shows that the wait uses real time. Unlike a search, it counts from the first
// frame: 0.75 s is silent and the fourth frame reaches 1 s.
TEST_F(TutorialTest, WaitCallsBackAfterRealSecondsFromTheScripts) {
    lua.SetGlobal("helper", engine::LuaObject(helper));
    lua.DoString("helper:Wait(1, note('waited'))", "wait");
    engine::Time::SetTimeScale(0.0f);
    Frames(3);
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "waited");
}

// The minimum applies to each axis on its own: 10 × 80 becomes 25 × 80, so a narrow target keeps
// its height. The block rectangle gets the same size and position as the proxy.
TEST_F(TutorialTest, AProxyFollowsA2DTargetAndIsNeverSmallerThan25) {
    struct Case {
        glm::vec2 size;
        glm::vec2 expected;
    };
    for (const Case& c : {Case{{10, 10}, {25, 25}}, Case{{60, 40}, {60, 40}}, Case{{10, 80}, {25, 80}}}) {
        SceneObject* button = Rect("Button", canvas, {300, 200}, c.size);
        helper->SetTarget(engine::RectTransform::Of(button), true);
        EXPECT_TRUE(helper->is2D());
        for (engine::RectTransform* t : {proxy(), helper->m_transBlock.Get()}) {
            EXPECT_EQ(t->sizeDelta(), c.expected) << c.size.x << "x" << c.size.y;
            EXPECT_EQ(t->anchoredPosition(), glm::vec2(300, 200));
        }
        // The next case creates another button under the same name, so this one has to be gone
        // first.
        engine::DestroyImmediate(button);
    }
}

TEST_F(TutorialTest, TheProxyKeepsFollowingUntilReleasedAndTellsTheScripts) {
    helper->OnProxyUpdate = Note("proxy");
    SceneObject* button = Rect("Button", canvas, {300, 200}, {50, 50});
    helper->SetTarget(engine::RectTransform::Of(button), false);
    // No frame has run yet, so this report comes from SetTarget itself, which matches the proxy at
    // once.
    EXPECT_EQ(Calls(), "proxy");
    engine::RectTransform::Of(button)->SetAnchoredPosition({400, 100});
    Frame();
    EXPECT_EQ(proxy()->anchoredPosition(), glm::vec2(400, 100));
    helper->ReleaseFollow();
    // Throws away the reports made while following, so that the last check covers the time after
    // the release alone.
    Calls();
    engine::RectTransform::Of(button)->SetAnchoredPosition({10, 10});
    // Eight frames are 2 s, long enough for the match that repeats every second to come round and
    // find nothing to follow.
    Frames(8);
    EXPECT_EQ(proxy()->anchoredPosition(), glm::vec2(400, 100));
    EXPECT_EQ(Calls(), "") << "the repeating match finds no target";
}

TEST_F(TutorialTest, TheHoleMaskIsRematchedEverySecondAndTakesThePassThroughSwitch) {
    auto* mask = Rect("Mask", panel, {0, 0}, {1000, 500}, glm::vec2(0))->AddComponent<HollowOutMask>();
    // The mask must be assigned before SetTarget, which passes the pass-through switch on to both
    // the mask and the circle.
    helper->m_hollowMask = engine::Handle<HollowOutMask>(mask);
    SceneObject* button = Rect("Button", canvas, {300, 200}, {50, 50});
    helper->SetTarget(engine::RectTransform::Of(button), true);
    EXPECT_TRUE(mask->IsHollowEvent);
    EXPECT_TRUE(circle->IsHollowEvent);
    EXPECT_TRUE(engine::Invoker::IsInvoking(*helper, "UpdateProxy"));
    helper->FocusTarget();
    EXPECT_EQ(mask->target(), proxy());
}

// The farthest corner is √(900² + 400²) ≈ 985 away, and the target radius is half the diagonal of
// a 50 × 50 square, about 35.4. radius() gives that final value at once, while the material's
// `_Radius` holds the animated one.
TEST_F(TutorialTest, TheHoleStartsBeyondTheFarthestCornerClosesInAnimTimeAndBlocksTouchesMeanwhile) {
    SceneObject* button = Rect("Button", canvas, {100, 100}, {50, 50});
    helper->SetTarget(engine::RectTransform::Of(button), true);
    helper->FocusTarget();
    // Centre (100, 100): the farthest canvas corner is (1000, 500).
    const float farthest = glm::distance(glm::vec2(100, 100), glm::vec2(1000, 500));
    EXPECT_NEAR(material->GetFloat("_Radius"), farthest, 60.0f) << "the first step has closed it a little";
    EXPECT_GT(material->GetFloat("_Radius"), 900.0f);
    EXPECT_EQ(material->GetVector("_Center"), glm::vec4(100, 100, 0, 0));
    EXPECT_NEAR(circle->radius(), glm::distance(glm::vec2(0), glm::vec2(50, 50)) * 0.5f, 1e-3f);

    const glm::vec2 inside(100, 100);
    // True means the circle catches the touch and false lets it through to what lies below, so the
    // sense is the reverse of "the hole is here".
    EXPECT_TRUE(circle->IsRaycastLocationValid(inside, nullptr)) << "blocked while the hole closes";
    // Twelve frames are 0.2 s and the hole is still closing; seven more bring it to about 0.32 s,
    // by which time it has closed.
    Frames(12, 1.0f / 60);
    EXPECT_TRUE(circle->IsRaycastLocationValid(inside, nullptr));
    Frames(7, 1.0f / 60);
    EXPECT_FALSE(circle->IsRaycastLocationValid(inside, nullptr)) << "passes through once closed";
    EXPECT_TRUE(circle->IsRaycastLocationValid({600, 400}, nullptr)) << "outside the target stays caught";
    EXPECT_EQ(material->GetFloat("_Radius"), circle->radius()) << "closed onto the target";

    circle->HideCirlce();
    EXPECT_EQ(material->GetFloat("_Radius"), 0.0f);
}

// Half the diagonal of 600 × 400 is about 360.6. A limit of 200 cuts that down, while 0 switches
// the limit off instead of shrinking the hole to nothing.
TEST_F(TutorialTest, MaxRadiusBoundsTheHoleAndZeroLeavesItFree) {
    SceneObject* big = Rect("Big", canvas, {500, 250}, {600, 400});
    helper->SetTarget(engine::RectTransform::Of(big), false);
    const float half = glm::distance(glm::vec2(0), glm::vec2(600, 400)) * 0.5f;
    for (float max : {200.0f, 0.0f}) {
        circle->MaxRadius = max;
        circle->FocusTarget();
        EXPECT_NEAR(circle->radius(), max > 0 ? 200.0f : half, 1e-3f) << max;
    }
}

TEST_F(TutorialTest, AZeroScaledTargetHidesTheHole) {
    proxy()->transform()->SetLocalScale(glm::vec3(0));
    // Starts from a value other than zero, so the 0 read afterwards must have been written by
    // FocusTarget.
    material->SetFloat("_Radius", 7.0f);
    circle->FocusTarget();
    EXPECT_EQ(material->GetFloat("_Radius"), 0.0f);
    EXPECT_EQ(circle->radius(), 0.0f);
}

// The helper compares the button between frames: neither the press nor the release is reported
// until a frame sees the button up after having been down.
TEST_F(TutorialTest, AClickAnywhereIsReportedOnReleaseAfterAPress) {
    helper->AnyClickAction = Note("any");
    engine::Input::SetMouseButton(0, false);
    Frame();
    engine::Input::SetMouseButton(0, true);
    Frame();
    engine::Input::SetMouseButton(0, false);
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "any");
    Frame();
    EXPECT_EQ(Calls(), "") << "one report per click";
}

// Left and right offsets are 10 + 1 = 11, up and down are 5 + 2 = 7, and the depth extent of 3
// plays no part. A side value outside the enum gives a zero offset.
TEST(TutorialBounds, OffsetsPointOutOfTheBoundsToTheSideOrCorner) {
    engine::Bounds b;
    b.extents = {10, 5, 3};
    struct Case {
        ElementSide side;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{ElementSide::Top, {0, 7, 0}}, Case{ElementSide::RightTop, {11, 7, 0}},
                          Case{ElementSide::Right, {11, 0, 0}}, Case{ElementSide::RightBottom, {11, -7, 0}},
                          Case{ElementSide::Bottom, {0, -7, 0}}, Case{ElementSide::LeftBottom, {-11, -7, 0}},
                          Case{ElementSide::Left, {-11, 0, 0}}, Case{ElementSide::LeftTop, {-11, 7, 0}},
                          Case{static_cast<ElementSide>(9), {0, 0, 0}}})
        EXPECT_EQ(TutorialHelper::GetBoundsOffset(b, c.side, 1, 2), c.expected) << int(c.side);
}

// ---------------------------------------------------------------- forwarding

class Clickable : public engine::Component, public engine::IPointerClickHandler, public engine::IEndDragHandler {
public:
    // The counters show which handler was reached. The class takes clicks and drag ends but no
    // presses or releases.
    int clicks = 0;
    int dragEnds = 0;
    void OnPointerClick(const engine::PointerEventData&) override { ++clicks; }
    void OnEndDrag(const engine::PointerEventData&) override { ++dragEnds; }
};

class ForwardTest : public TutorialTest {
protected:
    void SetUp() override {
        // Must come first: the panel, the helper and the Lua `note` used below are made there.
        TutorialTest::SetUp();
        catcher = Rect("Catcher", panel)->AddComponent<EventForward>();
        helper->m_forward = engine::Handle<EventForward>(catcher);
        helper->EventAction = Note("done");
    }
    EventForward* catcher = nullptr;
};

// A one-shot forward disarms itself after the first delivered click, so the second click reaches
// nothing. With `always` set, both clicks arrive and both are reported.
TEST_F(ForwardTest, OneClickPerArmingUnlessAlwaysForwarding) {
    auto* button = Rect("Button", canvas)->AddComponent<Clickable>();
    for (bool always : {false, true}) {
        button->clicks = 0;
        helper->ForwardEvent(button->sceneObject(), int(EventForward::ForwardType::Click), always);
        catcher->OnPointerClick({});
        catcher->OnPointerClick({});
        EXPECT_EQ(button->clicks, always ? 2 : 1) << always;
        EXPECT_EQ(Calls(), always ? "done;done" : "done") << always;
    }
}

// Success means that something took the event. When nothing did, there is no report and the target
// stays set, so a later event can still be delivered.
TEST_F(ForwardTest, ATargetWithoutTheHandlerDoesNotSucceedAndStaysArmed) {
    SceneObject* plain = Rect("Plain", canvas);
    helper->ForwardEvent(plain, int(EventForward::ForwardType::Click));
    catcher->OnPointerClick({});
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(catcher->Target.Get(), plain);
    // A drag end nobody takes, and a long click on something without a long-press trigger, neither.
    for (auto type : {EventForward::ForwardType::Drag, EventForward::ForwardType::LongClick}) {
        helper->ForwardEvent(plain, int(type));
        // Both events are sent for both types, so each type gets the one it listens for as well as
        // one it does not.
        catcher->OnEndDrag({});
        catcher->OnPointerClick({});
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(catcher->Target.Get(), plain);
    }
}

// The press and the release reach the trigger even when the hold is too short; the time held
// decides the report alone. A hold of 0.3 s leaves the target armed, and 0.4 s completes it and
// clears the target.
TEST_F(ForwardTest, ALongPressSucceedsOnlyWhenHeldForPressTime) {
    SceneObject* target = Rect("Hold", canvas);
    auto* trigger = target->AddComponent<YarvGame::Input::LongPressEventTrigger>();
    struct Case {
        float held;
        bool succeeds;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0.4f, true}}) {
        helper->ForwardEvent(target, int(EventForward::ForwardType::LongPress));
        catcher->OnPointerDown({});
        EXPECT_TRUE(trigger->isPointDown);
        Frame(c.held);
        catcher->OnPointerUp({});
        EXPECT_FALSE(trigger->isPointDown);
        EXPECT_EQ(Calls(), c.succeeds ? "done" : "") << c.held;
        EXPECT_EQ(catcher->Target.Get() == nullptr, c.succeeds) << c.held;
    }
}

TEST_F(ForwardTest, ClicksOnALongPressTriggerFireItsPressAndDragsReachTheTarget) {
    SceneObject* target = Rect("Hold", canvas);
    auto* trigger = target->AddComponent<YarvGame::Input::LongPressEventTrigger>();
    int presses = 0;
    trigger->OnPress.AddListener([&] { ++presses; });
    // Both click types end in the trigger's own press event, hence two presses and two reports
    // although the target has no click handler of its own here.
    for (auto type : {EventForward::ForwardType::Click, EventForward::ForwardType::LongClick}) {
        helper->ForwardEvent(target, int(type));
        catcher->OnPointerClick({});
    }
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(Calls(), "done;done");

    auto* dragged = Rect("Slider", canvas)->AddComponent<Clickable>();
    // The target does have a click handler, so a count of zero clicks shows that the forwarder's
    // type filters them out, not that nobody could take them. The ignored click also leaves the
    // drag armed.
    helper->ForwardEvent(dragged->sceneObject(), int(EventForward::ForwardType::Drag));
    catcher->OnPointerClick({});
    catcher->OnEndDrag({});
    EXPECT_EQ(dragged->clicks, 0) << "a drag forwarder sends no clicks";
    EXPECT_EQ(dragged->dragEnds, 1);
    EXPECT_EQ(Calls(), "done");
}

}  // namespace
