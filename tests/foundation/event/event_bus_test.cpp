/*
 * Checks the event bus, which passes an event first to the script module Events/Event, then to the
 * permanent handlers in the order they were added, then to the one-shot handlers, whose list is
 * emptied afterwards. An exception from a native handler is logged and the next one runs, but a
 * script error leaves Emit() at once. AnimationEvents sits in front of the bus and the scripts and
 * forwards what an animation reports. Bus, world, facade and script source are all static, so the
 * fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/event/AnimationEvents.h"
#include "foundation/event/EventBus.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Event;
using LuaFramework::AppFacade;

namespace {

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    // An unknown name gives nullopt instead of an exception, which is how a test can run without
    // an Events/Event module.
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> files;
};

class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Runs before and after each test. The handlers made by Recorder() hold a pointer to the
    // fixture, so the bus must be emptied before the fixture is destroyed.
    void Clean() {
        EventBus::Reset();
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        log.clear();
    }
    // Each call makes a new handler. A test that wants to take one off again has to keep it, as
    // the next test does with a.
    EventBus::Handler Recorder(const std::string& tag) {
        return [this, tag](const std::any&) { log.push_back(tag); };
    }
    // A running state whose Main.lua and Events/Event come from fixtures.
    LuaFramework::LuaManager* StartScripts(const std::string& eventModule) {
        scripts = std::make_shared<Scripts>();
        scripts->files["Main"] = "function Main() end";
        // An empty argument leaves the module out; otherwise the text is the module's whole source
        // and its return value is what the bus works with.
        if (!eventModule.empty()) scripts->files["Events/Event"] = eventModule;
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        engine::SceneObject::Create("GameManager");
        auto* m = AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        m->InitStart();
        return m;
    }

    testsupport::ScopedManualClock clock;
    std::vector<std::string> log;
    std::shared_ptr<Scripts> scripts;
};

TEST_F(EventBusTest, PermanentThenOneShotHandlers) {
    EventBus::Handler a = Recorder("a"), once = Recorder("once");
    // Added first but called last: one-shot handlers have their own list, which runs after the
    // permanent one.
    EventBus::On("hit", once, true);
    EventBus::On("hit", a);
    EventBus::On("hit", a);  // twice: called twice
    EventBus::Emit("hit");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "once"}));
    log.clear();
    EventBus::Emit("hit");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
    // After the emit the one-shot list is empty but still there, so HasList() is true while
    // Count() is 0.
    EXPECT_TRUE(EventBus::HasList("hit", true));
    EXPECT_EQ(EventBus::Count("hit", true), 0u);

    EventBus::Off("hit", a);  // removes one of the two
    log.clear();
    EventBus::Emit("hit");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(EventBusTest, OffWithNullRemovesBothListsAndBoundHandlersCompareByTarget) {
    struct Target {
        int hits = 0;
        void OnHit(const std::any&) { ++hits; }
    } t;
    // A bound handler is equal to another one with the same object and method, so the caller can
    // make a fresh one for Off() and need not store the first.
    EventBus::On("x", EventBus::Handler::Bind(&t, &Target::OnHit));
    EventBus::On("x", Recorder("once"), true);
    EventBus::Off("x", EventBus::Handler::Bind(&t, &Target::OnHit));  // an equal, separately made handler
    EventBus::Emit("x");
    EXPECT_EQ(t.hits, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"once"}));

    EventBus::On("y", Recorder("p"));
    EventBus::On("y", Recorder("o"), true);
    // A null handler removes both lists of the name, entries included. HasList() is then false,
    // unlike after an emit that merely empties the one-shot list.
    EventBus::Off("y", nullptr);
    EXPECT_FALSE(EventBus::HasList("y", false));
    EXPECT_FALSE(EventBus::HasList("y", true));
    log.clear();
    EventBus::Emit("y");
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, HandlersAddedOrRemovedDuringAnEmit) {
    // A one-shot handler adding another one-shot handler: both run in this emit, both gone after.
    EventBus::On(
        "chain",
        [this](const std::any&) {
            log.push_back("first");
            // The handler adds to the list that is being run, so the loop has to look at the
            // current size on each step to reach "second". Emptying the list afterwards removes
            // both.
            EventBus::On("chain", Recorder("second"), true);
        },
        true);
    EventBus::Emit("chain");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(EventBus::Count("chain", true), 0u);

    // A handler removing itself shifts the next one into its index: that one is skipped this time.
    log.clear();
    // Declared before it is assigned because the lambda passes self to Off(). It is captured by
    // reference, so self must live for as long as the handler is registered.
    EventBus::Handler self;
    self = [this, &self](const std::any&) {
        log.push_back("self");
        EventBus::Off("shift", self);
    };
    EventBus::On("shift", self);
    EventBus::On("shift", Recorder("next"));
    EventBus::Emit("shift");
    EXPECT_EQ(log, (std::vector<std::string>{"self"}));
    log.clear();
    // By now "self" is gone and "next" has moved to index 0, so it runs normally.
    EventBus::Emit("shift");
    EXPECT_EQ(log, (std::vector<std::string>{"next"}));

    // Removing every list of the name from inside a handler is safe; the running list finishes.
    log.clear();
    EventBus::On("wipe", [this](const std::any&) {
        log.push_back("wiper");
        EventBus::Off("wipe", nullptr);
    });
    EventBus::On("wipe", Recorder("after"));
    EventBus::Emit("wipe");
    EXPECT_EQ(log, (std::vector<std::string>{"wiper", "after"}));
}

TEST_F(EventBusTest, AThrowingHandlerIsLoggedAndTheNextRuns) {
    engine::ScopedLogCapture cap;
    EventBus::On("boom", [](const std::any&) { throw std::runtime_error("bad"); });
    // A second failure shows that each handler is caught by itself: two errors are logged, each
    // with the event name followed by the exception's text.
    EventBus::On("boom", [](const std::any&) { throw std::runtime_error("worse"); });
    EventBus::On("boom", Recorder("survivor"));
    EventBus::Emit("boom");
    EXPECT_EQ(log, (std::vector<std::string>{"survivor"}));
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "处理事件失败boom bad"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "处理事件失败boom worse"));
}

TEST_F(EventBusTest, EmittingAnUnknownNameLeavesEmptyEntries) {
    // Emitting creates both lists for a name nobody listens to, so HasList() does not tell whether
    // there is a handler; Count() does.
    EventBus::Emit("nobody");
    EXPECT_TRUE(EventBus::HasList("nobody", false));
    EXPECT_TRUE(EventBus::HasList("nobody", true));
    EXPECT_EQ(EventBus::Count("nobody", false), 0u);
}

TEST_F(EventBusTest, ScriptsHearTheEventFirst) {
    StartScripts("local M = {} function M.emit(name, arg) seen = name .. ':' .. tostring(arg) end return M");
    // The argument travels as std::any, so the cast must name the exact type that was emitted,
    // here int.
    EventBus::On("lvl",
                 [this](const std::any& a) { log.push_back("native " + std::to_string(std::any_cast<int>(a))); });
    EventBus::Emit("lvl", 5);
    EXPECT_EQ(LuaFramework::LuaManager::Find()->Lua()->GetPath("seen").AsString(), "lvl:5");
    EXPECT_EQ(log, (std::vector<std::string>{"native 5"}));
}

TEST_F(EventBusTest, AScriptErrorEndsTheEmitBeforeNativeHandlers) {
    StartScripts("return { emit = function() error('script side') end }");
    EventBus::On("e", Recorder("native"));
    // Unlike a native handler's exception, the script error reaches the caller, and the empty log
    // proves that the script step comes before the native one.
    EXPECT_THROW(EventBus::Emit("e"), engine::LuaException);
    EXPECT_TRUE(log.empty());

    // A module that is not a table skips the script step.
    engine::World::Reset();
    // The facade goes together with the world so that StartScripts() can build a new manager with
    // another module. The bus is not reset, so the "native" handler added above is still
    // registered for the next emit.
    AppFacade::ResetInstance();
    StartScripts("return 42");
    EventBus::Emit("e");
    EXPECT_EQ(log, (std::vector<std::string>{"native"}));
}

TEST_F(EventBusTest, AnimationEventsReachTheBusAndTheScripts) {
    auto* m = StartScripts("return { emit = function(name, obj) emitted = name .. ':' .. type(obj) end }");
    // The two global handlers are looked up in the EventManager table, apart from the bus module.
    // They write their arguments into globals that the test reads back.
    m->DoString(R"(
        EventManager = {
            OnGlobalEvent = function(s, i, f, o) global = s .. ',' .. i .. ',' .. f .. ',' .. tostring(o == nil) end,
            OnOneOffEvent = function(s, i, f, o) oneoff = s .. ',' .. i .. ',' .. f end,
        }
    )");
    engine::SceneObject* hero = engine::SceneObject::Create("Hero");
    auto* events = hero->AddComponent<AnimationEvents>();
    engine::SceneObject* seen = nullptr;
    // The payload is the scene object that carries the AnimationEvents component. The script
    // module gets the same object as userdata.
    EventBus::On("footstep", [&](const std::any& a) { seen = std::any_cast<engine::SceneObject*>(a); });
    events->OnAnimationEvent("footstep");
    EXPECT_EQ(seen, hero);
    EXPECT_EQ(m->Lua()->GetPath("emitted").AsString(), "footstep:userdata");

    // Fields left alone arrive as 0, 0 and nil, which makes the text "Jump,0,0,true".
    AnimationEvent onlyText;
    onlyText.stringParameter = "Jump";
    events->OnGlobalEvent(onlyText);
    EXPECT_EQ(m->Lua()->GetPath("global").AsString(), "Jump,0,0,true");
    AnimationEvent full;
    full.stringParameter = "Land";
    full.intParameter = 3;
    // 0.5 is exact in binary, so the float reaches Lua without rounding and prints as 0.5.
    full.floatParameter = 0.5f;
    full.objectReferenceParameter = hero;
    events->OnOneOffEvent(full);
    EXPECT_EQ(m->Lua()->GetPath("oneoff").AsString(), "Land,3,0.5");
}

}  // namespace
