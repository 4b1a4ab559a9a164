/*
 * Checks how a LuaBehaviour view ties a scene object to a Lua table and routes widget events to
 * bound functions, and then how SoundID picks a button's sound. A typical test builds a view,
 * binds a Lua or native function to a widget under it, triggers the widget and compares the
 * journal. Lua functions add to that journal through note, next to the entries for the click
 * events and the sound script, so one string shows both what ran and in which order. Reading the
 * journal empties it, so an expectation covers just what happened since the previous read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Widgets.h"
#include "host/views/SoundID.h"
#include "scene/input/LongPressEventTrigger.h"
#include "tests/host/views/ViewFixture.h"

using namespace LuaFramework;
using YarvGame::Input::LongPressEventTrigger;

namespace {

using engine::SceneObject;
using LuaFramework::LuaBehaviour;
using LuaFramework::LuaFieldPair;
using LuaFramework::LuaFieldType;
using viewtest::ViewTest;

// Takes the place of the audio manager once it is added as "AudioMgr", and keeps the requested ids
// in order. A sound that arrives here leaves no "sound" entry in the journal.
class FakeAudio : public Manager, public LuaFramework::ISoundPlayer {
public:
    void PlaySound(int id) override { played.push_back(id); }
    std::vector<int> played;
};

class LuaBehaviourTest : public ViewTest {
protected:
    // A view on an object named `name`, with `setup` run before it wakes (as authored fields are).
    template <class F>
    LuaBehaviour* MakeView(const std::string& name, F&& setup) {
        SceneObject* go = SceneObject::Create(name);
        // The object is switched off first because on an active one AddComponent would wake the
        // view at once, before setup could set AutoInject or Fields. Switching it on again at the
        // end is what runs the awake step.
        go->SetActive(false);
        auto* view = go->AddComponent<LuaBehaviour>();
        setup(*view);
        go->SetActive(true);
        return view;
    }
    LuaBehaviour* MakeView(const std::string& name) {
        return MakeView(name, [](LuaBehaviour&) {});
    }
    template <class W>
    W* Widget(const std::string& name, LuaBehaviour* parent) {
        return SceneObject::Create(name, parent->transform())->AddComponent<W>();
    }
    void Publish(const std::string& name, LuaBehaviour* view) { lua_->Lua()->SetGlobal(name, engine::LuaObject(view)); }
};

TEST_F(LuaBehaviourTest, TableNamesComeFromTheObjectName) {
    // The name is kept up to and including its last "Panel", which drops "Item" or "(Clone)" after
    // it. "PanelAPanelB" therefore gives "PanelAPanel" and not "Panel", and a name without "Panel"
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"ShopPanelItem", "ShopPanel"}, {"BagPanel(Clone)", "BagPanel"}, {"Item", "Item"},
        {"ShopPanel", "ShopPanel"},     {"PanelAPanelB", "PanelAPanel"}, {"", ""},
    };
    for (const auto& [object, table] : cases) EXPECT_EQ(LuaBehaviour::TableNameFor(object), table) << object;
    EXPECT_EQ(MakeView("BagPanel(Clone)")->LuaTableName(), "BagPanel");
}

TEST_F(LuaBehaviourTest, FieldsAreInjectedByKind) {
    SceneObject* icon = SceneObject::Create("Icon");
    LuaBehaviour* nested = MakeView("Nested", [](LuaBehaviour& v) {
        v.Fields.push_back({"nestedText", nullptr, "inner", 0, LuaFieldType::String});
    });
    LuaBehaviour* autoNested = MakeView("AutoNested", [](LuaBehaviour& v) {
        v.Fields.push_back({"autoText", nullptr, "skipped", 0, LuaFieldType::String});
    });
    autoNested->AutoInject = true;  // set after waking: its own fields stay out of other tables
    // The table has to exist before the view is made, because with AutoInject on the fields are
    // written while MakeView switches the object on.
    Run("BagPanel = {}");
    LuaBehaviour* view = MakeView("BagPanel(Clone)", [&](LuaBehaviour& v) {
        v.AutoInject = true;
        v.InjectAllLuaBehaviours = true;
        // The last column decides which of the other values is used. Booleans come from the
        // number: 0.5 gives true and 0 gives false, so the value is neither cut to an integer nor
        // compared with 1. The LuaTable row and the kinds 4 and 6 carry an object, a string and a
        // number, yet write nothing.
        v.Fields = {
            {"icon", icon, "", 0, LuaFieldType::SceneObject},
            {"title", nullptr, "标题", 0, LuaFieldType::String},
            {"count", nullptr, "", 2.5f, LuaFieldType::Number},
            {"half", nullptr, "", 0.5f, LuaFieldType::Boolean},
            {"off", nullptr, "", 0.0f, LuaFieldType::Boolean},
            {"tableKind", icon, "x", 1, LuaFieldType::LuaTable},
            {"kind4", icon, "x", 1, static_cast<LuaFieldType>(4)},
            {"kind6", icon, "x", 1, static_cast<LuaFieldType>(6)},
            {"nested", nested, "", 0, LuaFieldType::Component},
            {"autoNested", autoNested, "", 0, LuaFieldType::Component},
            {"asset", icon, "", 0, LuaFieldType::Asset},
        };
    });
    lua_->Lua()->SetGlobal("icon", engine::LuaObject(icon));
    lua_->Lua()->SetGlobal("view", engine::LuaObject(view));
    lua_->Lua()->SetGlobal("nestedView", engine::LuaObject(nested));
    // The concat call accepts only strings and numbers, so values that may be nil, booleans or
    // objects go through tostring first. nestedText arrives through the nested view, while
    // autoText stays nil because that view injects itself.
    Run(R"(
        local t = BagPanel
        got = table.concat({
            tostring(t.icon == icon), t.title, tostring(t.count), tostring(t.half), tostring(t.off),
            tostring(t.tableKind), tostring(t.kind4), tostring(t.kind6), tostring(t.nested == nestedView),
            tostring(t.nestedText), tostring(t.autoText), tostring(t.asset == icon), tostring(t.luabehaviour == view),
            tostring(t.gameObject ~= nil), tostring(t.transform ~= nil)}, ",")
    )");
    EXPECT_EQ(Get("got").AsString(), "true,标题,2.5,true,false,nil,nil,nil,true,inner,nil,true,true,true,true");
}

TEST_F(LuaBehaviourTest, ViewsThatReferToEachOtherInjectOnce) {
    Run("Loop = {}");
    LuaBehaviour* a = MakeView("A");
    LuaBehaviour* b = MakeView("B");
    a->InjectAllLuaBehaviours = true;
    // The fields form a cycle, from a to b and back to a. They are set after both views woke, so
    // the Inject call below is the first to follow them. It must come to an end, and the values of
    // both views must land in the one table given to a.
    a->Fields = {{"b", b, "", 0, LuaFieldType::Component}, {"fromA", nullptr, "a", 0, LuaFieldType::String}};
    b->Fields = {{"a", a, "", 0, LuaFieldType::Component}, {"fromB", nullptr, "b", 0, LuaFieldType::String}};
    a->Inject(Table("Loop"));
    Run("got = Loop.fromA .. Loop.fromB");
    EXPECT_EQ(Get("got").AsString(), "ab");
}

TEST_F(LuaBehaviourTest, InjectWritesATableOnlyWhenItIsNotTheLastOne) {
    // A mark left in gameObject shows whether an injection wrote the table again.
    Run("A, B = {}, {}");
    LuaBehaviour* view = MakeView("Item");
    std::string seen;
    // The view remembers just the last table. The second A is skipped and keeps its mark, B is
    // written, and the final A is written again although it was filled before, because B came in
    // between.
    for (const char* t : {"A", "A", "B", "A"}) {
        view->Inject(Table(t));
        Run(std::string("seen = (") + t + ".gameObject == 'mark') and 'kept' or 'written'; " + t +
            ".gameObject = 'mark'");
        seen += std::string(seen.empty() ? "" : ",") + t + ":" + Get("seen").AsString();
    }
    EXPECT_EQ(seen, "A:written,A:kept,B:written,A:written");
    // An empty table is refused with an argument error in native code, and the same mistake made
    // from a script surfaces as a LuaException.
    EXPECT_THROW(view->Inject(engine::LuaTable()), engine::LuaArgumentError);
    Publish("view", view);
    EXPECT_THROW(Run("view:Inject(nil)"), engine::LuaException);
    // EXPECT_THROW does not hand over the exception, so the call is repeated to read its message,
    // which has to mention the table.
    try {
        Run("view:Inject(nil)");
    } catch (const engine::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("table"), std::string::npos) << e.what();
    }
}

TEST_F(LuaBehaviourTest, AwakeStartAndOnDestroyReachTheTable) {
    Run(R"(
        ShopPanel = {
            Awake = function(go) note("Awake:" .. tostring(go == ShopPanel.gameObject)) end,
            Start = function(...) note("Start:" .. select('#', ...)) end,
            OnDestroy = function() note("OnDestroy") end,
            OnClick = function(go) note("OnClick:" .. name(go)) end,
        }
    )");
    std::vector<std::string> destroyed;
    LuaBehaviour* view = MakeView("ShopPanelItem", [&](LuaBehaviour& v) {
        v.AutoInject = true;
        v.onLuaBehavDestroy = [&](const std::string& n) { destroyed.push_back(n); };
    });
    // Awake has already run inside MakeView. Its argument equals ShopPanel.gameObject, so the
    // table was filled before the function was called.
    EXPECT_EQ(Journal(), "Awake:true");
    // Start waits for the first frame after waking and gets no arguments at all, which select('#',
    // ...) proves where a nil argument would count as one.
    engine::Player::Step(0.02f);
    EXPECT_EQ(Journal(), "Start:0");
    // OnClick passes no object to the Lua function, while OnClickEvent passes the one it is given.
    view->OnClick();
    view->OnClickEvent(view->sceneObject());
    EXPECT_EQ(Journal(), "OnClick:nil,OnClick:go");
    view->Fields.push_back({"k", nullptr, "v", 0, LuaFieldType::String});
    engine::DestroyImmediate(view->sceneObject());
    EXPECT_EQ(Journal(), "OnDestroy");
    // The native callback receives the full object name, not the table name, which would be
    // "ShopPanel".
    EXPECT_EQ(destroyed, std::vector<std::string>{"ShopPanelItem"});
}

TEST_F(LuaBehaviourTest, AutoInjectWithoutATableStopsTheAwake) {
    engine::ScopedLogCapture cap;
    Run("Orphan = nil; AwakeRan = false");
    MakeView("Orphan", [](LuaBehaviour& v) { v.AutoInject = true; });
    // The failure shows only in the log: MakeView still returns normally, and the message names
    // the object so that the view can be found.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Orphan"));
    EXPECT_EQ(Journal(), "");
    // Without AutoInject a missing table is simply skipped.
    engine::ScopedLogCapture quiet;
    MakeView("Lonely");
    EXPECT_EQ(quiet->Count(engine::LogLevel::Exception), 0u);
}

TEST_F(LuaBehaviourTest, ButtonClickRunsBeforeSoundFunctionAfter) {
    Run("function f(go) note('f:' .. name(go)) end");
    LuaBehaviour* view = MakeView("Item");
    auto* button = Widget<engine::Button>("Btn", view);
    view->AddClick(button->sceneObject(), Fn("f"));
    engine::Pointer::Tap(button->sceneObject());
    EXPECT_EQ(Journal(), "BeforeClick,sound,f:go,AfterClick");

    auto* audio = AppFacade::Instance().AddManager<FakeAudio>("AudioMgr");
    // Both the manager and the SoundID are added after AddClick, so they are looked up when the
    // button is pressed and not when the function is bound.
    button->sceneObject()->AddComponent<SoundID>()->soundID = 305;
    button->Press();
    EXPECT_EQ(Journal(), "BeforeClick,f:go,AfterClick");
    EXPECT_EQ(audio->played, std::vector<int>{305});
}

TEST_F(LuaBehaviourTest, ThrottledClicksThroughTheView) {
    Run("function f() note('f') end");
    struct Case {
        bool useInterval;
        std::string journal;
    };
    for (const Case& c : {Case{true, "BeforeClick,sound,f,AfterClick"},
                          Case{false, "BeforeClick,sound,f,AfterClick,BeforeClick,sound,f,AfterClick"}}) {
        LuaBehaviour* view = MakeView("Item");
        auto* button = Widget<engine::Button>("Btn", view);
        view->AddClick(button->sceneObject(), Fn("f"), c.useInterval, 0.5f);
        // The jump puts the first press well clear of any earlier time. The second press comes 0.3
        // s later, inside the 0.5 s interval, and is dropped together with its events and sound.
        // With useInterval false the same 0.5 has no effect.
        AdvanceTo(engine::Time::time() + 10.0f);
        button->Press();
        AdvanceTo(engine::Time::time() + 0.3f);
        button->Press();
        EXPECT_EQ(Journal(), c.journal) << c.useInterval;
    }
}

TEST_F(LuaBehaviourTest, ToggleArgumentsAndThrottledChanges) {
    Run(R"(
        Owner = {}
        function t(self, go, data, isOn) note(tostring(self == Owner) .. ':' .. name(go) .. ':' .. data .. ':' .. tostring(isOn)) end
        function s(self, go, isOn) note('s:' .. tostring(isOn)) end
    )");
    LuaBehaviour* view = MakeView("Item");
    auto* toggle = Widget<engine::Toggle>("Tgl", view);
    // The function receives the owner table first, then the object, the extra data and the new
    // toggle state.
    view->AddClick(toggle->sceneObject(), Fn("t"), Table("Owner"), engine::LuaValue("d"), true, 1.0f);
    AdvanceTo(10.0f);
    engine::Pointer::Click(toggle->sceneObject());
    // A toggle runs its function before the click steps, unlike a button, whose function runs
    // between the sound and the after-click event.
    EXPECT_EQ(Journal(), "true:go:d:true,BeforeClick,sound,AfterClick");
    // Half a second after the first change is still within the 1 s interval given to AddClick.
    AdvanceTo(10.5f);
    toggle->SetIsOn(false);
    EXPECT_EQ(Journal(), "") << "a throttled change runs neither the function nor the click steps";

    Publish("view", view);
    lua_->Lua()->SetGlobal("tgl", engine::LuaObject(toggle->sceneObject()));
    // This binding replaces the earlier one, so t no longer runs. The clock still stands at 10.5
    // s, which shows that the old binding's interval does not hold back the new one.
    Run("view:AddClick(tgl, s, Owner)");
    toggle->SetIsOn(true);
    EXPECT_EQ(Journal(), "s:true,BeforeClick,sound,AfterClick");
}

TEST_F(LuaBehaviourTest, ResetRefusesViewClicksAndToggles) {
    Run("function f() note('f') end");
    LuaBehaviour* view = MakeView("Item");
    auto* button = Widget<engine::Button>("Btn", view);
    auto* toggle = Widget<engine::Toggle>("Tgl", view);
    view->AddClick(button->sceneObject(), Fn("f"));
    view->AddClick(toggle->sceneObject(), Fn("f"));
    engine::ScopedLogCapture cap;
    // Both bindings were made while the flag was off, so the refusal is decided when the event
    // fires. The flag is static and is put back before the checks.
    LuaFramework::GameManager::m_bOnReseting = true;
    button->Press();
    toggle->SetIsOn(true);
    LuaFramework::GameManager::m_bOnReseting = false;
    EXPECT_EQ(Journal(), "");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "forbid invoke click event"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "forbid invoke click toggle event"));
}

TEST_F(LuaBehaviourTest, ASecondClickFunctionReplacesTheFirst) {
    Run("function first() note('first') end function second() note('second') end");
    LuaBehaviour* view = MakeView("Item");
    auto* button = Widget<engine::Button>("Btn", view);
    SceneObject* go = button->sceneObject();
    view->AddClick(go, Fn("first"));
    // The raw pointer serves to compare addresses: finding the same handler after the second
    // AddClick shows that it was recycled through the pool instead of a new one being made.
    DelayLuaFun* firstHandler = view->buttons().at(go->GetInstanceID()).get();
    view->AddClick(go, Fn("second"));
    EXPECT_EQ(DelayLuaFun::PoolSize(), 0u) << "the first handler went back and was taken again";
    EXPECT_EQ(view->buttons().at(go->GetInstanceID()).get(), firstHandler);
    // A second listener left on the button would make one press run the click steps twice.
    EXPECT_EQ(button->onClick.listenerCount(), 1u);
    button->Press();
    EXPECT_EQ(Journal(), "BeforeClick,sound,second,AfterClick");

    // Removing the click returns the handler to the pool and erases its entry, which is keyed by
    // the object's instance id.
    view->RemoveClick(go);
    EXPECT_EQ(DelayLuaFun::PoolSize(), 1u);
    EXPECT_TRUE(view->buttons().empty());
    button->Press();
    EXPECT_EQ(Journal(), "");
}

TEST_F(LuaBehaviourTest, ListenersLeftByClearClickDoNothing) {
    Run("function f() note('f') end function g() note('g') end");
    LuaBehaviour* view = MakeView("Item");
    auto* a = Widget<engine::Button>("A", view);
    auto* b = Widget<engine::Button>("B", view);
    view->AddClick(a->sceneObject(), Fn("f"));
    view->ClearClick();
    EXPECT_EQ(a->onClick.listenerCount(), 1u) << "listeners stay on the targets";
    // The handler that A's leftover listener was made for now serves B. Pressing A must therefore
    // not reach it, or A would run g.
    view->AddClick(b->sceneObject(), Fn("g"));  // reuses the pooled handler
    a->Press();
    EXPECT_EQ(Journal(), "");
    b->Press();
    EXPECT_EQ(Journal(), "BeforeClick,sound,g,AfterClick");

    // Long-press listeners, those without a function of their own included.
    SceneObject* area = SceneObject::Create("Area", view->transform());
    // The functions are those for the long press, the short press and the release, followed by the
    // extra data. Releasing at once makes it a short press, so f does not run, and the empty
    // release function still leads to an after-click event.
    view->AddLongClick(area, 0.5f, Fn("f"), Fn("g"), engine::LuaFunction(), engine::LuaValue());
    engine::Pointer::Down(area);
    engine::Pointer::Up(area);
    EXPECT_EQ(Journal(), "g,AfterClick,AfterClick") << "short press, then the release without a function";
    view->ClearClick();
    engine::Pointer::Down(area);
    engine::Pointer::Up(area);
    EXPECT_EQ(Journal(), "");
}

TEST_F(LuaBehaviourTest, NativeClickPlaysTheDefaultSoundAndOnlyTheAfterEvent) {
    LuaBehaviour* view = MakeView("Item");
    auto* button = Widget<engine::Button>("Btn", view);
    button->onClick.AddListener([] { FAIL() << "the native binding removes other listeners"; });
    std::vector<std::string> clicked;
    view->AddClick(button->sceneObject(), [&](SceneObject* go) { clicked.push_back(go->name()); });
    auto* audio = AppFacade::Instance().AddManager<FakeAudio>("AudioMgr");
    AdvanceTo(10.0f);
    // Both presses happen at the same instant, 10 s, so any throttle would swallow the second one.
    button->Press();
    button->Press();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Btn", "Btn"})) << "not throttled";
    // There is no SoundID on this button, so each press asks for the default id, 201.
    EXPECT_EQ(audio->played, (std::vector<int>{201, 201}));
    EXPECT_EQ(Journal(), "AfterClick,AfterClick");
    // Native bindings take no entry in buttons(), which holds the handlers of Lua click functions.
    EXPECT_TRUE(view->buttons().empty());
}

TEST_F(LuaBehaviourTest, ScriptErrorsReachTheTriggeringEvent) {
    Run("function bad() error('broken click') end");
    LuaBehaviour* view = MakeView("Item");
    auto* button = Widget<engine::Button>("Btn", view);
    view->AddClick(button->sceneObject(), Fn("bad"));
    try {
        // The exception passes through the button's event up to whoever pressed it, so a caller
        // has to expect it.
        button->Press();
        ADD_FAILURE() << "the error should leave the click";
    } catch (const engine::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("broken click"), std::string::npos);
    }
    EXPECT_EQ(Journal(), "BeforeClick,sound") << "no after-click event after a failed function";

    // Errors of the global events and the sound script are logged and the click goes on.
    Run("function f() note('f') end; EventManager.OnGlobalEvent = function() error('event broke') end");
    view->AddClick(button->sceneObject(), Fn("f"));
    engine::ScopedLogCapture cap;
    button->Press();
    // Neither BeforeClick nor AfterClick appears, because the replaced OnGlobalEvent raises an
    // error instead of noting them. The sound and f run all the same.
    EXPECT_EQ(Journal(), "sound,f");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "event broke"));
}

TEST_F(LuaBehaviourTest, LongPressFiresTheAfterEventButNoBeforeEventOrSound) {
    Run("function long(go) note('long:' .. name(go)) end");
    LuaBehaviour* view = MakeView("Item");
    SceneObject* area = SceneObject::Create("Area", view->transform());
    Publish("view", view);
    lua_->Lua()->SetGlobal("area", engine::LuaObject(area));
    Run("view:AddLongClick(area, 0.5, long)");
    // Nothing here added the trigger by hand: binding a long click puts it on the object and
    // passes the delay on.
    auto* trigger = area->GetComponent<LongPressEventTrigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_FLOAT_EQ(trigger->TimeDelay, 0.5f);
    EXPECT_FALSE(trigger->IsRepeat);
    engine::Player::Step(0.1f);
    engine::Pointer::Down(area);
    // Ten steps of 0.1 s hold for about 1 s, twice the delay. Without a repeat interval the
    // function still runs just once, and the release adds neither a short press nor another event.
    for (int i = 0; i < 10; ++i) engine::Player::Step(0.1f);
    engine::Pointer::Up(area);
    EXPECT_EQ(Journal(), "long:go,AfterClick");
}

TEST_F(LuaBehaviourTest, LongPressOverloadsPassTheirArguments) {
    // The functions made by rec note their tag and then each argument in order, with "self" for
    // Owner, so the journal shows exactly what each overload passes and in which position.
    Run(R"(
        Owner = {}
        function rec(tag) return function(...) local t = {tag}
            for i = 1, select('#', ...) do local v = select(i, ...) t[#t + 1] = (v == Owner) and "self" or name(v) end
            note(table.concat(t, ' ')) end end
        L, S, D, U = rec('long'), rec('short'), rec('down'), rec('up')
    )");
    LuaBehaviour* view = MakeView("Item");
    Publish("view", view);
    struct Case {
        const char* bind;
        const char* shortPress;  // journal of a quick tap
        const char* longPress;   // journal of a hold past the delay
    };
    // The overload follows from the argument types. A trailing 7 is data and is passed after the
    // object, a trailing true is not passed on, a table after the functions comes first as self,
    // and a second number right after the delay is the repeat interval.
    const Case cases[] = {
        {"view:AddLongClick(area, 0.5, L, S, U, 7)", "short go 7,AfterClick,up go 7,AfterClick",
         "long go 7,AfterClick,up go 7,AfterClick"},
        {"view:AddLongClick(area, 0.5, L, S, D, U, 7)", "down go 7,AfterClick,short go 7,AfterClick,up go 7,AfterClick",
         "down go 7,AfterClick,long go 7,AfterClick,up go 7,AfterClick"},
        {"view:AddLongClick(area, 0.5, L, S, D, U, true)", "down go,AfterClick,short go,AfterClick,up go,AfterClick",
         "down go,AfterClick,long go,AfterClick,up go,AfterClick"},
        {"view:AddLongClick(area, 0.5, L, S, Owner, 7)", "short self go 7,AfterClick", "long self go 7,AfterClick"},
        {"view:AddLongClick(area, 0.5, 0.2, L, S, U, 7)", "short go 7,AfterClick,up go 7,AfterClick",
         "long go 7,AfterClick,long go 7,AfterClick,up go 7,AfterClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bind);
        // Each case gets its own object, so listeners bound by the previous case cannot add to the
        // journal.
        SceneObject* area = SceneObject::Create("Area", view->transform());
        lua_->Lua()->SetGlobal("area", engine::LuaObject(area));
        Run(c.bind);
        engine::Player::Step(0.1f);
        AdvanceTo(engine::Time::time() + 10.0f);  // past any throttle
        engine::Pointer::Down(area);
        // A hold of 0.1 s is shorter than the 0.5 s delay, so the release counts as a short press.
        engine::Player::Step(0.1f);
        engine::Pointer::Up(area);
        EXPECT_EQ(Journal(), c.shortPress);
        engine::Pointer::Down(area);
        // Eight steps make 0.8 s. With the repeat interval, the long press fires at about 0.5 s
        // and 0.7 s, and the next at 0.9 s would come after the release, which gives two entries.
        // The other cases do not repeat and give one.
        for (int i = 0; i < 8; ++i) engine::Player::Step(0.1f);  // 0.5 s delay, then repeats every 0.2 s
        engine::Pointer::Up(area);
        EXPECT_EQ(Journal(), c.longPress);
    }
}

TEST_F(LuaBehaviourTest, RemoveClickEndsLongPressBindings) {
    Run("function long() note('long') end");
    LuaBehaviour* view = MakeView("Item");
    SceneObject* area = SceneObject::Create("Area", view->transform());
    view->AddLongClick(area, 0.2f, Fn("long"), Fn("long"), Fn("long"), Fn("long"), false);
    EXPECT_EQ(view->boundFunctionCount(), 3u);
    view->RemoveClick(area);
    EXPECT_EQ(view->boundFunctionCount(), 0u);
    // RemoveClick takes away the listeners but leaves the trigger component on the object, so it
    // can still be fetched and inspected here.
    auto* trigger = area->GetComponent<LongPressEventTrigger>();
    // Listener counts cannot be negative, so a sum of zero means that each of the four events is
    // empty.
    EXPECT_EQ(trigger->OnLongPress.listenerCount() + trigger->OnPress.listenerCount() +
                  trigger->OnDown.listenerCount() + trigger->OnUp.listenerCount(),
              0u);
    view->AddLongClick(area, 0.2f, engine::LuaFunction());
    EXPECT_EQ(trigger->OnLongPress.listenerCount(), 0u) << "no function at all: ignored";
}

TEST_F(LuaBehaviourTest, SliderAndEndEdit) {
    Run(R"(
        Owner = {}
        function v(go, value) note('v:' .. name(go) .. ':' .. value) end
        function vs(self, go, value) note('vs:' .. tostring(self == Owner) .. ':' .. value) end
        function e(self, go, text) note('e:' .. tostring(self == Owner) .. ':' .. text) end
    )");
    LuaBehaviour* view = MakeView("Item");
    auto* slider = Widget<engine::Slider>("Sld", view);
    auto* input = Widget<engine::RichInputField>("Inp", view);
    view->AddValueChange(slider->sceneObject(), Fn("v"));
    // Values such as 0.25 and 0.5 are exact in binary, so the float prints in Lua without extra
    // digits and can be compared as text.
    slider->SetValue(0.25f);
    EXPECT_EQ(Journal(), "BeforeClick,sound,v:go:0.25,AfterClick");
    view->AddValueChange(slider->sceneObject(), Fn("vs"), Table("Owner"));
    // Binding again replaces the earlier function, even though the new one takes an owner as well.
    EXPECT_EQ(slider->onValueChanged.listenerCount(), 1u);
    slider->SetValue(0.5f);
    EXPECT_EQ(Journal(), "BeforeClick,sound,vs:true:0.5,AfterClick");
    view->AddEndEdit(input->sceneObject(), Fn("e"), Table("Owner"));
    input->SetText("名字");
    // Setting the text alone runs nothing; the function runs on EndEdit and receives the text as
    // it stands then.
    input->EndEdit();
    EXPECT_EQ(Journal(), "BeforeClick,sound,e:true:名字,AfterClick");

    view->RemoveClick(slider->sceneObject());
    slider->SetValue(0.75f);
    EXPECT_EQ(Journal(), "BeforeClick,sound,vs:true:0.75,AfterClick") << "RemoveClick leaves slider bindings";
    // Slider and input bindings have their own remove calls, and the bound function count drops to
    // zero only after both have been made.
    view->RemoveValueChange(slider->sceneObject());
    view->RemoveEndEdit(input->sceneObject());
    slider->SetValue(1.0f);
    input->EndEdit();
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(view->boundFunctionCount(), 0u);
}

TEST_F(LuaBehaviourTest, SortingLayerListeners) {
    Run(R"(
        function onLayer(go, layer, order) note(name(go) .. ':' .. layer .. ':' .. order) end
    )");
    LuaBehaviour* view = MakeView("ShopPanel");
    Publish("view", view);
    Run("LuaFramework.LuaBehaviour.AddSortingLayerChangedListener(onLayer)");
    std::vector<std::string> native;
    LuaBehaviour::SortingLayerListener mine = [&](SceneObject* go, std::string layer, int order) {
        native.push_back(go->name() + ":" + layer + ":" + std::to_string(order));
    };
    // The listeners are shared by all views, and this one refers to the local native, so it has to
    // be removed before the test returns. Add and Remove are given the same variable so that the
    // entry can be found again.
    LuaBehaviour::AddSortingLayerChangedListener(mine);
    // One call made from a script reaches both the Lua and the native listener.
    Run("view:OnSortingLayerChanged('Top', 3)");
    EXPECT_EQ(Journal(), "go:Top:3");
    EXPECT_EQ(native, std::vector<std::string>{"ShopPanel:Top:3"});
    Run("LuaFramework.LuaBehaviour.RemoveSortingLayerChangedListener(onLayer)");
    LuaBehaviour::RemoveSortingLayerChangedListener(mine);
    view->OnSortingLayerChanged("Top", 4);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(native.size(), 1u);
}

TEST_F(LuaBehaviourTest, ScriptSeesTheStaticIntervalAndFields) {
    LuaBehaviour* view = MakeView("Item", [](LuaBehaviour& v) {
        v.Fields.push_back({"k", nullptr, "text", 1.5f, LuaFieldType::String});
    });
    Publish("view", view);
    Run(R"(
        LuaFramework.LuaBehaviour.Interval = 0.25
        local f = view.Fields
        got = #f .. ':' .. f[1].K .. ':' .. f[1].V1 .. ':' .. f[1].T .. ':' .. LuaFramework.LuaFieldType.Asset
        view.AutoInject = true
    )");
    EXPECT_FLOAT_EQ(LuaBehaviour::Interval, 0.25f);
    // The parts are the number of fields, the key, the string value, the kind String as 1, and
    // Asset as 9. Lua indexes the list from 1.
    EXPECT_EQ(Get("got").AsString(), "1:k:text:1:9");
    EXPECT_TRUE(view->AutoInject);
}

}  // namespace

namespace {

TEST_F(LuaBehaviourTest, CopiesCarryTheAuthoredFieldsPointedAtTheCopy) {
    Run("function f() end");
    SceneObject* templ = SceneObject::CreateTemplate("BagPanel");
    SceneObject* icon = SceneObject::CreateTemplate("Icon");
    // Placing the icon under the template makes it part of the tree that Instantiate copies, while
    // Outside stays apart from it.
    icon->transform()->SetParent(templ->transform());
    SceneObject* outside = SceneObject::Create("Outside");
    auto* view = templ->AddComponent<LuaBehaviour>();
    view->InjectAllLuaBehaviours = true;
    view->Fields = {{"icon", icon, "", 0, LuaFieldType::SceneObject},
                    {"outside", outside, "", 0, LuaFieldType::SceneObject}};
    Run("BagPanel = {}");
    SceneObject* copy = engine::Instantiate(templ);
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponent<LuaBehaviour>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->InjectAllLuaBehaviours);
    ASSERT_EQ(copied->Fields.size(), 2u);
    // A reference to an object inside the copied tree is moved to the copy's own child. Without
    // that, the copy would write the template's icon into its table. A reference to something
    // outside the tree stays as it was.
    EXPECT_EQ(copied->Fields[0].V.Get(), copy->transform()->Find("Icon")->sceneObject());
    EXPECT_EQ(copied->Fields[1].V.Get(), outside);
    EXPECT_EQ(copied->LuaTableName(), "BagPanel");
}

}  // namespace

namespace {

TEST(SoundIDTest, TheAuthoredIdIsTheDefaultOfEveryButtonState) {
    engine::SceneObject* authored = engine::SceneObject::CreateTemplate("Btn");
    auto* templ = authored->AddComponent<LuaFramework::SoundID>();
    templ->soundID = 305;
    templ->btnStateList = {11, 12};
    auto* sound = engine::Instantiate(authored)->GetComponent<LuaFramework::SoundID>();
    EXPECT_EQ(sound->defaultSoundID, 305);
    // States index the list from zero, so 1 gives 12 and 0 gives 11. State 2 is past the end and
    // -1 is before the start; both give the default, 305, instead of keeping the sound of the
    // previous state.
    struct Case {
        int state;
        int expected;
    } cases[] = {{1, 12}, {2, 305}, {0, 11}, {-1, 305}};
    for (const Case& c : cases) {
        sound->SetBtnState(c.state);
        EXPECT_EQ(sound->soundID, c.expected) << c.state;
    }
    // The state is set to 1 first so that soundID holds 12 and ResetState has something to undo.
    sound->SetBtnState(1);
    sound->ResetState();
    EXPECT_EQ(sound->soundID, 305);
    sound->btnStateList.clear();
    sound->SetBtnState(0);
    EXPECT_EQ(sound->soundID, 305) << "an empty list always gives the default";
    // This test uses no fixture, so it has to clear the objects it created from the world itself.
    engine::World::Reset();
}

}  // namespace
