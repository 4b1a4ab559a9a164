/*
 * Checks the hooks a scroll view raises for drags, clicks, leaving and coming to rest, first with
 * C++ functions and then with Lua ones. The fixture gives every hook a function that adds a word
 * to one string, so a test compares the order of the calls as text. Pointer events are sent
 * straight to the view, and frames are stepped by hand because the rest report is made during a
 * frame, not inside the event.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "ui/scrollers/ReScrollRect.h"

namespace {

using engine::PointerEventData;
using engine::RectTransform;
using engine::SceneObject;
using YarvGame::UI::ReScrollRect;

class ReScrollRectTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        view = SceneObject::Create("View");
        view->AddComponent<RectTransform>()->SetSizeDelta({400, 300});
        content = SceneObject::Create("Content", view->transform())->AddComponent<RectTransform>();
        // The content is 1000 high in a view of 300, which leaves 700 to scroll, more than the
        // drags here use.
        content->Set({0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 1000});
        scroll = view->AddComponent<ReScrollRect>();
        scroll->content = engine::Handle<RectTransform>(content);
        scroll->horizontal = false;
        scroll->onValueChanged.AddListener([this](glm::vec2) { ++changes; });
        // The returned function keeps the pointer, not a copy of the text, which works because the
        // callers pass string literals. Hooks that receive the event add "+e" to tell the two
        // kinds apart.
        auto note = [this](const char* what) {
            return [this, what] {
                log += what;
                log += ";";
            };
        };
        auto noteWith = [this](const char* what) {
            return [this, what](const PointerEventData&) {
                log += what;
                log += "+e;";
            };
        };
        scroll->onBeginDrag = note("begin");
        scroll->onBeginDragWithParam = noteWith("begin");
        scroll->onDrag = note("drag");
        scroll->onDragWithParam = noteWith("drag");
        scroll->onEndDrag = note("end");
        scroll->onEndDragWithParam = noteWith("end");
        scroll->OnExit = note("exit");
        scroll->OnExitWithParam = noteWith("exit");
        scroll->OnClick = note("click");
        scroll->OnClickWithParam = noteWith("click");
        scroll->onMoveStop = note("stop");
        // One frame before the test starts, so that the first layout is not counted as part of it.
        Frame();
    }
    void TearDown() override { engine::World::Reset(); }
    static void Frame() { engine::Player::Step(1.0f / 60.0f); }
    static PointerEventData At(float y) {
        PointerEventData d;
        d.position = {0, y};
        return d;
    }

    SceneObject* view = nullptr;
    RectTransform* content = nullptr;
    ReScrollRect* scroll = nullptr;
    std::string log;
    int changes = 0;
};

TEST_F(ReScrollRectTest, PlainHooksRunBeforeTheOnesWithTheEvent) {
    engine::Pointer::BeginDrag(view, At(0));
    engine::Pointer::Drag(view, At(40));
    engine::Pointer::EndDrag(view, At(40));
    engine::Pointer::Exit(view, At(40));
    EXPECT_EQ(log, "begin;begin+e;drag;drag+e;end;end+e;exit;exit+e;");
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 40.0f);  // the view's own handling ran
}

TEST_F(ReScrollRectTest, AClickRaisesOnlyTheClickHooksAndNoRestReport) {
    // No drag has ended, so the three frames that follow must not bring a "stop;".
    engine::Pointer::Tap(view, At(10));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(log, "click;click+e;");
}

TEST_F(ReScrollRectTest, RestIsReportedOncePerDragEnd) {
    scroll->inertia = false;
    engine::Pointer::BeginDrag(view, At(0));
    engine::Pointer::Drag(view, At(100));
    engine::Pointer::EndDrag(view, At(100));
    // Drops the words of the drag itself, so what follows holds nothing but the rest report.
    log.clear();
    Frame();  // released at rest: reported on the next frame
    EXPECT_EQ(log, "stop;");
    Frame();
    EXPECT_EQ(log, "stop;");

    // With inertia the report waits until the glide has stopped.
    scroll->inertia = true;
    engine::Pointer::BeginDrag(view, At(0));
    engine::Pointer::Drag(view, At(50));
    engine::Pointer::EndDrag(view, At(50));
    // Set after the release, so the glide has a known speed however fast the drag was.
    scroll->SetVelocity({0, 500});
    log.clear();
    Frame();
    EXPECT_EQ(log, "");
    // Ends at the first report, or after 400 frames, about 6.7 seconds, if none comes.
    for (int i = 0; i < 400 && log.empty(); ++i) Frame();
    EXPECT_EQ(log, "stop;");
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
}

TEST_F(ReScrollRectTest, WritesBelowTheToleranceMoveNothing) {
    content->SetAnchoredPosition({0, 200});
    // Lets the direct write above be reported first; otherwise its change would be counted among
    // those of the drag.
    Frame();
    const int before = changes;
    engine::Pointer::BeginDrag(view, At(0));
    // 0.005 lies below the tolerance: the content stays at 200 and no change is raised.
    engine::Pointer::Drag(view, At(0.005f));
    Frame();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.0f);
    EXPECT_EQ(changes, before);
    // The offset is taken from the start of the drag, so the small first move is not lost: 200 +
    // 0.02 = 200.02.
    engine::Pointer::Drag(view, At(0.02f));
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.02f);
    Frame();
    EXPECT_EQ(changes, before + 1);
}

TEST_F(ReScrollRectTest, ScriptsMakeEachHookFromAFunction) {
    // Without a glide the rest report arrives within the three frames run at the end.
    scroll->inertia = false;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("scroll", engine::LuaObject(scroll));
    // Every hook has a class of its own whose New wraps a Lua function. The plain ones get no
    // argument, the others the event, from which the height is logged. New raises an error for
    // anything but a function, which pcall turns into false.
    lua.DoString(R"lua(
        seen = ""
        local function note(what) return function() seen = seen .. what .. ";" end end
        local function noteWith(what) return function(e) seen = seen .. what .. "@" .. e.position.y .. ";" end end
        scroll.onBeginDrag = OnScrollBeginDrag.New(note("begin"))
        scroll.onBeginDragWithParam = OnScrollBeginDragWithParam.New(noteWith("begin"))
        scroll.onDrag = OnScrollDrag.New(note("drag"))
        scroll.onDragWithParam = OnScrollDragWithParam.New(noteWith("drag"))
        scroll.onEndDrag = OnScrollEndDrag.New(note("end"))
        scroll.onEndDragWithParam = OnScrollEndDragWithParam.New(noteWith("end"))
        scroll.OnExit = OnScrollExit.New(note("exit"))
        scroll.OnExitWithParam = OnScrollExitWithParam.New(noteWith("exit"))
        scroll.OnClick = OnScrollClick.New(note("click"))
        scroll.OnClickWithParam = OnScrollClickWithParam.New(noteWith("click"))
        scroll.onMoveStop = OnMoveStop.New(note("stop"))
        notAFunction = pcall(OnScrollClick.New, 5)
    )lua");
    EXPECT_FALSE(lua.GetPath("notAFunction").AsBool());
    engine::Pointer::BeginDrag(view, At(0));
    engine::Pointer::Drag(view, At(40));
    engine::Pointer::EndDrag(view, At(40));
    engine::Pointer::Exit(view, At(40));
    engine::Pointer::Click(view, At(40));
    for (int i = 0; i < 3; ++i) Frame();
    // "stop;" comes last because the click was sent before any frame had run after the drag.
    EXPECT_EQ(lua.GetPath("seen").AsString(),
              "begin;begin@0;drag;drag@40;end;end@40;exit;exit@40;click;click@40;stop;");
    // Assigning a Lua hook replaces the C++ one from the fixture; it is not added beside it.
    EXPECT_TRUE(log.empty());
}

}  // namespace
