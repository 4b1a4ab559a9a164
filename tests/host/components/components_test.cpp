/*
 * Exercises the scene components that pass engine events on to native callbacks and Lua functions,
 * along with the helpers for components, transforms and assets. The fixture starts a real Lua
 * manager on a tiny Main script, and a test binds a component to the global "it", assigns handlers
 * from Lua, triggers an event through the engine and reads what the handlers wrote into the global
 * "log". World, facade, script source and slots are static, so they are reset around the tests.
 * The manager must have started before a script can run.
 */
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "engine/wiring/Slot.h"
#include "ui/install/InstallUi.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/wiring/Slot.h"
#include "host/components/AssetHolder.h"
#include "host/components/ColliderEventListener.h"
#include "host/components/DisableGo.h"
#include "host/components/NativeExtensions.h"
#include "host/components/ObjIsVisible.h"
#include "host/components/YarvBehaviour.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Components;
using LuaFramework::AppFacade;

namespace {

using engine::SceneObject;

// Serves the script files from memory, so the Lua manager can start without bundles. Any name
// other than Main is reported as not found.
class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        // Besides the entry function, the chunk sets log to an empty string. Handlers append to
        // it, and in Lua appending to nil is an error.
        if (name == "Main") return std::string("function Main() end log = ''");
        return std::nullopt;
    }
};

class ComponentsTest : public ::testing::Test {
protected:
    // The order matters: the script source has to be registered before InitStart, which loads Main
    // from it. Tests that append to log without setting it first rely on that chunk having run.
    void SetUp() override {
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        SceneObject::Create("GameManager");
        lua = AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        // Run and ScriptLog use the state without checking it, so a failed start has to stop the
        // test here.
        ASSERT_NE(lua->Lua(), nullptr);
    }
    // World and facade are torn down before the script source is withdrawn. The slots are cleared
    // here too, so that a test which installs the UI leaves nothing behind even if it stops early.
    void TearDown() override {
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        engine::Slots::ResetAll();
    }
    // Runs code with `it` bound to the object.
    template <class T>
    void Run(T* it, const std::string& code) {
        // The global stays bound after the call, so later chunks can still use "it" until the next
        // Run replaces it.
        lua->Lua()->SetGlobal("it", engine::LuaObject(it));
        lua->DoString(code);
    }
    std::string ScriptLog() { return lua->Lua()->GetPath("log").AsString(); }

    testsupport::ScopedManualClock clock;
    // Points to the manager made by the facade; the fixture never deletes it and must not use it
    // after TearDown.
    LuaFramework::LuaManager* lua = nullptr;
};

TEST_F(ComponentsTest, YarvBehaviourTellsNativeListenersThenTheScript) {
    SceneObject* panel = SceneObject::Create("Panel");
    auto* b = panel->AddComponent<YarvBehaviour>();
    std::vector<std::string> calls;
    OnSceneObjectDisable first = [&](SceneObject* o) { calls.push_back("first:" + o->name()); };
    OnSceneObjectDisable second = [&](SceneObject*) { calls.push_back("second"); };
    b->AddDisableListener(first);
    b->AddDisableListener(second);
    // The same listener may be added twice, giving first, second, first. Removal takes the last
    // match, which leaves first, second; taking the earliest one would leave second, first and
    // fail the check below.
    b->AddDisableListener(first);
    b->RemoveDisableListener(first);  // the last of the two
    Run(b, R"(
        it.onSceneObjectDisableLua = function(o) log = log .. "lua:" .. tostring(o ~= nil) .. ";" end
        local tbl = { tag = "T" }
        it.onSceneObjectDestroyLua = function(self, o) log = log .. "destroy:" .. self.tag .. ";" end
        it.callbackLuaTable = tbl
        keep = tbl
    )");
    // One deactivation reaches both the native list and the Lua field. The handler notes only that
    // its argument is not nil.
    panel->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:Panel", "second"}));
    EXPECT_EQ(ScriptLog(), "lua:true;");
    // The panel is inactive by now, so destroying it brings no second disable call, only the
    // destroy handler, which reads the tag from the table passed as its first argument.
    engine::DestroyImmediate(panel);  // the bound table comes first
    EXPECT_EQ(ScriptLog(), "lua:true;destroy:T;");
}

TEST_F(ComponentsTest, YarvBehaviourDestroyAndEnableCallsWithTheBoundTable) {
    SceneObject* panel = SceneObject::Create("Panel");
    auto* b = panel->AddComponent<YarvBehaviour>();
    // The table is local and nothing else in the script refers to it, so the component itself has
    // to keep it alive until the destroy call. The handlers are set after the panel became active,
    // hence only the later activation is logged.
    Run(b, R"(
        local tbl = { tag = "T" }
        it.callbackLuaTable = tbl
        it.onSceneObjectEnableLua = function(self, o) log = log .. "enable:" .. self.tag .. ";" end
        it.onSceneObjectDestroyLua = function(self, o) log = log .. "destroy:" .. self.tag .. ";" end
    )");
    panel->SetActive(false);
    panel->SetActive(true);
    engine::DestroyImmediate(panel);
    EXPECT_EQ(ScriptLog(), "enable:T;destroy:T;");
}

TEST_F(ComponentsTest, ScriptsAddAndRemoveListenersByFunction) {
    SceneObject* panel = SceneObject::Create("Panel");
    auto* b = panel->AddComponent<YarvBehaviour>();
    // Removing by function works only if passing f again leads to the listener made from it
    // earlier. As with native listeners the last match goes, so the order is f, g and not g, f.
    Run(b, R"(
        log = ''
        local function f(o) log = log .. 'f;' end
        local function g(o) log = log .. 'g;' end
        it:AddDisableListener(f); it:AddDisableListener(g); it:AddDisableListener(f)
        it:RemoveDisableListener(f)
    )");
    panel->SetActive(false);
    EXPECT_EQ(ScriptLog(), "f;g;");
}

TEST_F(ComponentsTest, YarvBehaviourSkipsScriptsWithoutAStateAndLogsScriptErrors) {
    SceneObject* panel = SceneObject::Create("Panel");
    auto* b = panel->AddComponent<YarvBehaviour>();
    int native = 0;
    // Added once the component is already enabled, so only the reactivations below are counted.
    b->AddEnableListener([&](SceneObject*) { ++native; });
    Run(b, "it.onSceneObjectEnableLua = function() error('enable failed') end");
    engine::ScopedLogCapture cap;
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(native, 1);
    // The script error ends up in the log and does not escape from SetActive; otherwise the test
    // would stop at that line.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "enable failed"));

    lua->Close();  // a logout: the script reference is gone, native listeners still run
    // Drops the exception logged above, so that the final count of 0 speaks only for the time
    // after Close.
    cap->Clear();
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(native, 2);
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 0u);
}

// Counts one pass per frame and never finishes by itself; it ends when its host stops it. The
// counter is written through a pointer and must therefore outlive the routine.
engine::Routine CountFrames(int* frames) {
    while (true) {
        ++*frames;
        co_await engine::NextFrame();
    }
}

TEST_F(ComponentsTest, NativeExtensionsRoutinesAndComponents) {
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* child = SceneObject::Create("Child", parent->transform());
    // The child's own flag stays on, but it is inactive through its parent. Starting a routine
    // must then fail with an empty handle and must not add a YarvBehaviour as host.
    parent->SetActive(false);
    int frames = 0;
    EXPECT_FALSE(NativeExtensions::StartRoutine(child, CountFrames(&frames)));
    EXPECT_EQ(child->GetComponent<YarvBehaviour>(), nullptr);
    EXPECT_FALSE(NativeExtensions::StartRoutine(nullptr, CountFrames(&frames)));

    parent->SetActive(true);
    // On an active object the helper adds the missing YarvBehaviour and runs the routine on it.
    engine::RoutineHandle h = NativeExtensions::StartRoutine(child, CountFrames(&frames));
    EXPECT_TRUE(h);
    auto* host = child->GetComponent<YarvBehaviour>();
    ASSERT_NE(host, nullptr);
    engine::Player::Step(1.0f / 60);
    // One pass ran at the start and one in the Step. The two refused routines share this counter,
    // so the value also proves that their bodies never ran.
    EXPECT_EQ(frames, 2);
    child->SetActive(false);  // the routine stops with the object
    // The handle turns false once the routine is stopped, without being assigned again.
    EXPECT_FALSE(h);
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(frames, 2);

    // The component added by StartRoutine is found and returned, so there is still exactly one.
    EXPECT_EQ(NativeExtensions::GetComponentEx<YarvBehaviour>(child), host);
    EXPECT_EQ(child->GetComponents<YarvBehaviour>().size(), 1u);
    EXPECT_EQ(NativeExtensions::GetComponentEx<YarvBehaviour>(nullptr), nullptr);
}

TEST_F(ComponentsTest, GetComponentExByRuntimeType) {
    using ShaderVariantCollector::TypeBuilder;
    using ShaderVariantCollector::TypeRegistry;
    // Registered below like a real component type, to show that being known to the registry is not
    // enough for it to be added to an object.
    struct NotAComponent {};
    TypeBuilder<YarvBehaviour>("Game", "YarvBehaviour").Register();
    TypeBuilder<NotAComponent>("Game", "NotAComponent").Register();
    const auto* behaviour = TypeRegistry::GetType("YarvBehaviour");
    ASSERT_NE(behaviour, nullptr);

    SceneObject* object = SceneObject::Create("Holder");
    // The holder has no such component yet, so this call adds it; the repeated call below must
    // find the same one.
    engine::Component* added = NativeExtensions::GetComponentEx(object, behaviour);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, object->GetComponent<YarvBehaviour>());
    EXPECT_EQ(NativeExtensions::GetComponentEx(object, behaviour), added);  // no second one
    EXPECT_EQ(object->GetComponents<YarvBehaviour>().size(), 1u);
    EXPECT_EQ(NativeExtensions::GetComponentEx<YarvBehaviour>(object), added);  // both forms agree
    // A missing object is answered with null, but a missing type throws, and a type that is no
    // component throws a different exception.
    EXPECT_EQ(NativeExtensions::GetComponentEx(nullptr, behaviour), nullptr);
    EXPECT_THROW(NativeExtensions::GetComponentEx(object, nullptr), engine::ArgumentNullException);
    EXPECT_THROW(NativeExtensions::GetComponentEx(object, TypeRegistry::GetType("NotAComponent")),
                 engine::ArgumentException);
    // The registry is shared by the whole program, so both registrations are removed again.
    TypeRegistry::Reset();
}

TEST_F(ComponentsTest, NativeExtensionsTransformsAndVectors) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    // The parent sits away from the origin so that keeping the local position can be told from
    // keeping the world position: the latter would turn (5, 5, 5) into (4, 3, 2).
    b->transform()->SetLocalPosition({1, 2, 3});
    a->transform()->SetLocalPosition({5, 5, 5});
    a->transform()->SetLocalScale({2, 2, 2});
    a->transform()->SetLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    // Scale and rotation go back to neutral while the local position survives. Clearing the
    // position as well takes the separate reset call further down.
    NativeExtensions::SetParentEx(a->transform(), b->transform(), true);
    EXPECT_EQ(a->transform()->parent(), b->transform());
    EXPECT_EQ(a->transform()->localPosition(), glm::vec3(5, 5, 5));
    EXPECT_EQ(a->transform()->localScale(), glm::vec3(1, 1, 1));
    EXPECT_NEAR(glm::length(a->transform()->localEulerAngles()), 0.0f, 1e-4f);
    NativeExtensions::ResetLocalTransfornInfo(a->transform());
    EXPECT_EQ(a->transform()->localPosition(), glm::vec3(0, 0, 0));

    // The value comes before the axis: 9 is written at index 1. The vector is passed as a
    // temporary, so the changed one is the return value.
    EXPECT_EQ(NativeExtensions::Assign(glm::vec2(1, 2), 9, 1), glm::vec2(1, 9));
    EXPECT_EQ(NativeExtensions::Assign(glm::vec3(1, 2, 3), 9, 2), glm::vec3(1, 2, 9));
    struct Bad {
        int axis;
        bool three;
        const char* message;
    };
    // The cases sit right at the limits: 2 is the first index past a two-part vector, 3 the first
    // past a three-part one, and -1 lies below the range.
    for (const Bad& c : {Bad{2, false, "Invalid Vector2 index!"}, Bad{-1, false, "Invalid Vector2 index!"},
                         Bad{3, true, "Invalid Vector3 index!"}}) {
        // The message is checked as well as the type, which is why the exception is caught by
        // hand. If nothing is thrown, ADD_FAILURE reports it.
        try {
            if (c.three) {
                NativeExtensions::Assign(glm::vec3(0), 1, c.axis);
            } else {
                NativeExtensions::Assign(glm::vec2(0), 1, c.axis);
            }
            ADD_FAILURE() << "axis " << c.axis;
        } catch (const engine::ArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Covers two ways of using the asset list: GetSceneObject creates one instance and then keeps
// returning it, while the GetAsset calls hand out the stored entries themselves.
TEST_F(ComponentsTest, AssetHolderInstantiatesOnceAndFindsAssets) {
    SceneObject* templ = SceneObject::CreateTemplate("Card");
    SceneObject* other = SceneObject::CreateTemplate("Other");
    SceneObject* parent = SceneObject::Create("List");
    SceneObject* holderObj = SceneObject::Create("Holder");
    auto* holder = holderObj->AddComponent<AssetHolder>();
    auto* texture = holderObj->AddComponent<engine::Renderer>();  // any asset that is not an object template
    // One entry of each sort: two templates at 0 and 1, an empty one at 2 and a component at 3.
    // The index 4 is the first one out of range.
    holder->Asset = {templ, other, nullptr, engine::Handle<engine::Object>(texture)};

    EXPECT_EQ(holder->GetSceneObject(parent->transform(), 4), nullptr);  // index == length
    EXPECT_EQ(holder->GetSceneObject(parent->transform(), 3), nullptr);  // not a scene object
    EXPECT_EQ(holder->GetSceneObject(parent->transform(), 2), nullptr);  // empty entry
    // The three failed calls above must not have used up the single instantiation, so this one
    // still creates the clone.
    SceneObject* made = holder->GetSceneObject(parent->transform(), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), parent->transform());
    EXPECT_EQ(made->name(), "Card(Clone)");
    // Once a clone exists the index no longer matters: asking for entry 1 returns the clone of
    // Card and not one of Other.
    EXPECT_EQ(holder->GetSceneObject(parent->transform(), 1), made);
    EXPECT_EQ(holder->GetSceneObject(0), made);

    EXPECT_EQ(holder->GetAsset(1), other);
    EXPECT_EQ(holder->GetAsset(2), nullptr);
    // Out of range throws here, whereas GetSceneObject returns null for the same index.
    EXPECT_THROW(holder->GetAsset(4), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(holder->GetAsset<engine::Renderer>(3), texture);
    // An entry of another type than the one asked for gives null and no exception.
    EXPECT_EQ(holder->GetAsset<engine::Renderer>(0), nullptr);
    EXPECT_EQ(holder->GetAssetByName("Other"), other);
    EXPECT_EQ(holder->GetAssetByName("Missing"), nullptr);

    // From the scripts, overloads by argument types.
    Run(holder, "same = it:GetSceneObject(0) == it:GetSceneObject(nil, 1); named = it:GetAssetByName('Card') ~= nil");
    EXPECT_TRUE(lua->Lua()->GetPath("same").AsBool());
    EXPECT_TRUE(lua->Lua()->GetPath("named").AsBool());
}

// The stretch itself is the UI layer's, given by its installer; without a rectangle it is reported.
TEST_F(ComponentsTest, AssetHolderFillRectParentReportsMisuse) {
    // Fills the slot through which the holder reaches the UI layer; without it FillRectParent has
    // no stretch to call.
    YarvGame::UI::InstallUi();
    SceneObject* templ = SceneObject::CreateTemplate("Card");
    auto* holder = SceneObject::Create("Holder")->AddComponent<AssetHolder>();
    holder->Asset = {templ};
    engine::ScopedLogCapture cap;
    holder->FillRectParent();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetHolder] the object is not instantiated yet"));
    // The clone now exists but has only a plain transform, which leads to the second kind of
    // error.
    SceneObject* made = holder->GetSceneObject(0);
    holder->FillRectParent();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetHolder] Card(Clone) has no rectangle transform"));

    auto* rect = made->AddComponent<engine::RectTransform>();
    // Starts from a centred rectangle with a size of its own, so that each value checked below has
    // to change.
    rect->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(10, 20), glm::vec2(30, 40));
    // The two expected errors are still in the capture and would spoil the count of 0.
    cap->Clear();
    holder->FillRectParent();
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 0u);
    // Anchors at (0, 0) and (1, 1) with no size difference mean that the rectangle covers its
    // parent exactly.
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(0.0f));
    engine::Slots::ResetAll();
}

TEST_F(ComponentsTest, ColliderEventsReachNativeCallbacksAndScripts) {
    SceneObject* hero = SceneObject::Create("Hero");
    auto* listener = hero->AddComponent<ColliderEventListener>();
    SceneObject* wall = SceneObject::Create("Wall");
    auto* wall3d = wall->AddComponent<engine::Collider>();
    auto* wall2d = wall->AddComponent<engine::Collider2D>();
    // The two records carry their speed on different axes, 1 on x and 2 on y. The script reads x
    // for one and y for the other, so each text identifies its kind of record.
    engine::Collision hit{wall3d, wall, {1, 0, 0}, {}};
    engine::Collision2D hit2d{wall2d, wall, {0, 2}};

    // Ties a Lua field to the engine report that should reach it and to the text the handler
    // should produce.
    struct Case {
        const char* field;
        std::function<void()> report;
        const char* expected;
    };
    using engine::ContactPhase;
    using engine::Physics;
    // The field names are pasted into Lua code, so they must match the published ones letter by
    // letter, "oonCollisionStayLua" included.
    const std::vector<Case> cases = {
        {"onTriggerEnterLua", [&] { Physics::ReportTrigger(hero, ContactPhase::Enter, wall3d); }, "Collider"},
        {"onTriggerStayLua", [&] { Physics::ReportTrigger(hero, ContactPhase::Stay, wall3d); }, "Collider"},
        {"onTriggerExitLua", [&] { Physics::ReportTrigger(hero, ContactPhase::Exit, wall3d); }, "Collider"},
        {"onTriggerEnter2DLua", [&] { Physics::ReportTrigger2D(hero, ContactPhase::Enter, wall2d); }, "Collider2D"},
        {"onTriggerStay2DLua", [&] { Physics::ReportTrigger2D(hero, ContactPhase::Stay, wall2d); }, "Collider2D"},
        {"onTriggerExit2DLua", [&] { Physics::ReportTrigger2D(hero, ContactPhase::Exit, wall2d); }, "Collider2D"},
        {"onCollisionEnterLua", [&] { Physics::ReportCollision(hero, ContactPhase::Enter, hit); }, "Collision:1"},
        {"oonCollisionStayLua", [&] { Physics::ReportCollision(hero, ContactPhase::Stay, hit); }, "Collision:1"},
        {"onCollisionExitLua", [&] { Physics::ReportCollision(hero, ContactPhase::Exit, hit); }, "Collision:1"},
        {"onCollisionEnter2DLua", [&] { Physics::ReportCollision2D(hero, ContactPhase::Enter, hit2d); },
         "Collision2D:2"},
        {"onCollisionStay2DLua", [&] { Physics::ReportCollision2D(hero, ContactPhase::Stay, hit2d); }, "Collision2D:2"},
        {"onCollisionExit2DLua", [&] { Physics::ReportCollision2D(hero, ContactPhase::Exit, hit2d); }, "Collision2D:2"},
    };
    // Names a contact by the __name of its metatable, or by its plain Lua type if there is none.
    // For collision records it adds one speed component, which shows that the contents arrived
    // too.
    lua->DoString(R"(
        function describe(c)
            local mt = getmetatable(c)
            local kind = mt and mt.__name or type(c)
            if kind == "Collision" then return kind .. ":" .. c.relativeVelocity.x end
            if kind == "Collision2D" then return kind .. ":" .. c.relativeVelocity.y end
            return kind
        end
    )");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Without a bound table: function(contact).
        Run(listener, std::string("log = '' it.") + c.field + " = function(a, b) log = describe(a) .. tostring(b) end");
        c.report();
        // The trailing "nil" is the second parameter: with no table bound, the contact is passed
        // alone and comes first.
        EXPECT_EQ(ScriptLog(), std::string(c.expected) + "nil");
    }
    // A collision record the script keeps outlives the report: it is the script's own copy.
    {
        // Lives only inside this block, so the speed of 7 read after it cannot come from the
        // native record.
        engine::Collision transient{wall3d, wall, {7, 0, 0}, {}};
        Run(listener, "it.onCollisionEnterLua = function(c) kept_collision = c end");
        engine::Physics::ReportCollision(hero, engine::ContactPhase::Enter, transient);
    }
    lua->DoString("kept_x = kept_collision.relativeVelocity.x");
    EXPECT_EQ(lua->Lua()->GetPath("kept_x").AsNumber(), 7);

    // With a bound table: function(self, contact); the native callback runs first.
    std::vector<std::string> order;
    // Receives the engine's own collider, so the pointers can be compared directly.
    listener->onTriggerEnter = [&](engine::Collider* other) {
        order.push_back("native");
        EXPECT_EQ(other, wall3d);
    };
    Run(listener,
        "log = '' it:BindLuaTable({ tag = 'self' }) it.onTriggerEnterLua = function(s, c) log = s.tag .. describe(c) end");
    engine::Physics::ReportTrigger(hero, engine::ContactPhase::Enter, wall3d);
    EXPECT_EQ(order, (std::vector<std::string>{"native"}));
    // The bound table is passed first and the contact second: "self" comes from the tag and
    // "Collider" from describe.
    EXPECT_EQ(ScriptLog(), "selfCollider");

    // A script error reaches the dispatch, which logs it; the native callback had run.
    Run(listener, "it.onTriggerEnterLua = function() error('contact failed') end");
    engine::ScopedLogCapture cap;
    engine::Physics::ReportTrigger(hero, engine::ContactPhase::Enter, wall3d);
    // The native callback from above is still set and runs for this report as well, adding the
    // second entry before the script fails.
    EXPECT_EQ(order.size(), 2u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "contact failed"));
}

TEST_F(ComponentsTest, ObjIsVisibleFollowsTheRenderers) {
    SceneObject* tree = SceneObject::Create("Tree");
    auto* renderer = tree->AddComponent<engine::Renderer>();
    auto* vis = tree->AddComponent<ObjIsVisible>();
    // Counts as shown before any renderer has reported.
    EXPECT_TRUE(vis->IsShow());
    // Assigning obj to itself checks that the field can be both read and written from Lua.
    Run(vis, "log = '' it.IsShowObjLua = function(v) log = log .. tostring(v) .. ';' end it.obj = it.obj");
    renderer->ReportVisibility(1, true);   // first camera: visible
    renderer->ReportVisibility(2, true);   // still visible: no call
    renderer->ReportVisibility(1, false);  // camera 2 still sees it
    renderer->ReportVisibility(2, false);  // invisible to all
    // The handler hears only of changes for the object as a whole: the first camera that sees it
    // and the last one that stops, so four reports give two calls.
    EXPECT_EQ(ScriptLog(), "true;false;");
    // Assigning IsShow calls the handler with the given value, which adds the third entry, but
    // reading it back still gives true and not the false just assigned.
    Run(vis, "it.IsShow = false; shown = it.IsShow");
    EXPECT_EQ(ScriptLog(), "true;false;false;");
    EXPECT_TRUE(lua->Lua()->GetPath("shown").AsBool());

    // The script still holds a reference in "it", which does not become nil by itself; IsNull is
    // how Lua code finds out that the native side is gone.
    engine::DestroyImmediate(vis);
    lua->DoString("gone = IsNull(it)");
    EXPECT_TRUE(lua->Lua()->GetPath("gone").AsBool());
}

TEST_F(ComponentsTest, DisableGoDeactivatesItsListWhenCreated) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    SceneObject* host = SceneObject::Create("Host");
    // The host has to be inactive while the component is added, as otherwise Awake would run
    // before the list is filled.
    host->SetActive(false);
    auto* d = host->AddComponent<DisableGo>();
    // The gap stands in the middle on purpose: b comes after it and must still be switched off,
    // while the gap is only logged, with its index counted from 0.
    d->SceneObjectList = {a, nullptr, b};
    engine::ScopedLogCapture cap;
    host->SetActive(true);  // created in the scene: Awake
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[DisableGo] entry 1 of Host is not set"));
}

}  // namespace
