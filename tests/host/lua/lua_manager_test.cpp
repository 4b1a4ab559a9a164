/*
 * Exercises the Lua host from start to shutdown: starting a manager, loading scripts, calling from
 * native code into scripts and back, and closing the state. Scripts come from an in-memory bundle
 * source installed in the loader, and a shared Main script records what it saw in globals that the
 * tests read back. Most tests create a manager through the facade, call InitStart, then go through
 * Util::CallMethod or DoString while a log capture counts the errors. The world, facade, platform
 * and bundle source are process-wide, so the fixture resets them around each test. The loader and
 * data path tests at the end of the first namespace run without that fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/client/Client.h"
#include "foundation/install/Install.h"
#include "tests/foundation/config/FakeConfigSource.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "engine/script/LuaClass.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaDefine.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

using namespace LuaFramework;

namespace {

using LuaFramework::LuaDefine;
using LuaFramework::LuaLoader;
using LuaFramework::LuaManager;
using LuaFramework::Util;

// Fixture scripts in place of the bundles.
class FixtureScripts : public LuaFramework::ILuaBundleSource {
public:
    // Records the request before the lookup, so names that are not found are recorded too. Keys
    // are in slash form without an extension, such as "Logic/Helper" for require "Logic.Helper".
    // An unknown name gives nullopt, which stands for a script that does not exist.
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        asked.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
};

// The default Main script. Its top level copies the flags and tries the native libraries, so a
// flag set too late would show as nil. Running the file sets order to "file" and calling Main
// appends ",Main", which makes the sequence visible. main_runs counts the runs within one state.
// The Game functions are the targets of the call tests: Echo returns its arguments, Fail raises
// and Double multiplies by two.
const char* kMain = R"(
    -- What the start gave the scripts before this file ran.
    flags = {}
    for _, name in ipairs({"MODULE_GAMECLIENT", "ENABLE_MULITYLANGUAGE", "ENABLE_MULITYLANGUAGE_NEW",
        "USE_NEW_CHANNEL", "USE_NEW_REIVEW_MODE", "GM_GAMECLIENT", "GAMECLIENT_SDKMODE",
        "VERSION_1_0_7_OR_NEWER", "VERSION_1_0_8_OR_NEWER", "VERSION_1_1_0_OR_NEWER",
        "VERSION_1_1_1_OR_NEWER"}) do
        flags[#flags + 1] = name .. "=" .. tostring(_G[name])
    end
    local cjson, safe, lpeg, socket, pb = require "cjson", require "cjson.safe", require "lpeg",
        require "socket.core", require "pb"
    libs = cjson.encode({1}) .. tostring(safe.decode("x") == nil) .. tostring(lpeg.match(lpeg.P("a"), "a")) ..
        type(socket.tcp) .. type(pb.encode)
    main_runs = (main_runs or 0) + 1
    order = "file"
    function Main() order = order .. ",Main"; helper = require "Logic.Helper" end
    Game = { Echo = function(...) return ... end, Fail = function() error("script failure") end,
             Double = function(v) return v * 2 end }
)";

// A native function published to the scripts that fails with an engine error.
struct FailingNative {
    static int Read() { throw engine::IOException("disk gone"); }
};

// Makes Read callable from scripts as FailingNative.Read, with no step needed in the tests that
// use it.
YARV_LUA_PUBLISH(LuaManagerTest_FailingNative) {
    engine::LuaClass<FailingNative>("FailingNative").Static("Read", &FailingNative::Read);
}

// Gives each test an empty world, a fresh facade and a scripted bundle source. It starts no
// manager itself, so tests can also look at the states before InitStart and after Close.
class LuaManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        AppFacade::ResetInstance();
        engine::PlatformInfo info;
        // The expected search path and data path in the tests below are built from this folder.
        info.persistentDataPath = "/data/yarv";
        engine::Platform::Set(info);
        scripts = std::make_shared<FixtureScripts>();
        scripts->files["Main"] = kMain;
        scripts->files["Logic/Helper"] = "return 'helper'";
        // The source is static to the loader, so it must be in place before InitStart asks for
        // Main. The fixture keeps its own reference, which lets a test add or replace files later.
        LuaLoader::SetBundleSource(scripts);
        engine::Slots::ResetAll();
    }
    void TearDown() override {
        engine::World::Reset();
        AppFacade::ResetInstance();
        // Drops the loader's reference to this test's scripts, so that a later test cannot load
        // them.
        LuaLoader::SetBundleSource(nullptr);
        engine::Platform::Reset();
    }
    // Returns a manager that is registered but not started. The scene object is created first,
    // under the name "GameManager". Callers must not delete the pointer; it goes with the world or
    // through the facade.
    LuaManager* MakeManager() {
        engine::SceneObject::Create("GameManager");
        return AppFacade::Instance().AddManager<LuaManager>("LuaManager");
    }
    // Reads a global from the manager's state. The state is dereferenced without a check, so the
    // manager must be started and not closed.
    engine::LuaValue Global(LuaManager* m, const std::string& name) { return m->Lua()->GetPath(name); }

    testsupport::ScopedManualClock clock;
    std::shared_ptr<FixtureScripts> scripts;
};

TEST_F(LuaManagerTest, StartRunsFlagsThenMainLuaThenMainAndAttachesTheLooper) {
    engine::ScopedLogCapture cap;
    LuaManager* m = MakeManager();
    m->InitStart();
    ASSERT_NE(m->Lua(), nullptr);
    EXPECT_EQ(Global(m, "order").AsString(), "file,Main");
    EXPECT_EQ(Global(m, "helper").AsString(), "helper");
    // Built in Main from five parts: "[1]" from cjson, "true" because safe.decode returns nil on
    // bad input, 2 because lpeg.match gives the position after the one matched character, and
    // "function" for each of socket.tcp and pb.encode.
    EXPECT_EQ(Global(m, "libs").AsString(), "[1]true2functionfunction");
    // flags was filled at the top of Main, so this shows the values at that moment and in the
    // order of the list there, not the present globals.
    m->DoString("joined = table.concat(flags, ';')");
    EXPECT_EQ(Global(m, "joined").AsString(),
              "MODULE_GAMECLIENT=true;ENABLE_MULITYLANGUAGE=true;ENABLE_MULITYLANGUAGE_NEW=true;USE_NEW_CHANNEL=true;"
              "USE_NEW_REIVEW_MODE=true;GM_GAMECLIENT=false;GAMECLIENT_SDKMODE=true;VERSION_1_0_7_OR_NEWER=true;"
              "VERSION_1_0_8_OR_NEWER=true;VERSION_1_1_0_OR_NEWER=true;VERSION_1_1_1_OR_NEWER=true");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal, "Current Version: VERSION_1_1_0_OR_NEWER"));
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 0u);
    EXPECT_TRUE(LuaLoader::is64);
    EXPECT_EQ(m->Lua()->SearchPaths().back(), "/data/yarv/duror/lua");

    ASSERT_NE(m->looper(), nullptr);
    // The handler is added after the start, and one step must call it exactly once. That shows the
    // looper is attached and drives UpdateBeat.
    m->DoString("beats = 0; UpdateBeat:Add(function() beats = beats + 1 end)");
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(Global(m, "beats").AsNumber(), 1);
}

// The error crosses into the script as a Lua error that names its kind; the native call that entered the scripts
// logs it once, and a script that catches it itself logs nothing.
TEST_F(LuaManagerTest, ANativeEngineErrorInAScriptCallIsLoggedOnceWithItsKindAndTheScriptsGoOn) {
    LuaManager* m = MakeManager();
    m->InitStart();
    engine::ScopedLogCapture cap;
    // The error ends the chunk at Read: before is already set, after is still nil, and DoString
    // itself returns normally.
    m->DoString("before = 1; FailingNative.Read(); after = 1");
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 1u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "IOException: disk gone"));
    EXPECT_EQ(Global(m, "before").AsNumber(), 1);
    EXPECT_TRUE(Global(m, "after").IsNil());
    m->DoString("ok, err = pcall(FailingNative.Read); later = 2");
    // Still 1 from the first chunk, since pcall caught the second error before it reached native
    // code.
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 1u);
    EXPECT_NE(Global(m, "err").AsString().find("IOException: disk gone"), std::string::npos);
    EXPECT_EQ(Global(m, "later").AsNumber(), 2);
}

// The two flags come from the client's GM marker file and the debug configuration, read by the installed
// foundation; the marker counts only in builds with the developer switches.
TEST_F(LuaManagerTest, FlagLineSixFollowsTheGmRules) {
    // The marker file is looked up in the persistent data folder, so the platform is pointed at a
    // temporary one that the test can write to.
    testsupport::TempDir data{"yarv-gm-flag"};
    engine::PlatformInfo info = *engine::Platform::Info();
    info.persistentDataPath = data.str();
    engine::Platform::Set(info);
    testsupport::ScopedConfigSource source;  // the package's debug file: no GM flag in it
    source->packageFiles["DebugCfg.json"] = "{}";
    YarvGame::Client::Reset();
    foundation::Install();
    struct Case {
        bool marker;
        std::optional<bool> viewFlag;  // none: no debug configuration
    };
    // false and nullopt are separate cases: a configuration that says no, and none loaded. Both
    // must leave the marker to decide.
    const Case cases[] = {{true, false}, {true, std::nullopt}, {false, true}, {false, false}, {false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("marker ") + (c.marker ? "on" : "off"));
        if (c.marker)
            engine::Files::Touch(data.str() + "/gm.tmp");
        else
            engine::Files::DeleteFile(data.str() + "/gm.tmp");
        // Clears the flag of the previous round; without this the nullopt cases would still see
        // it.
        YarvGame::DebugConfig::Reset();
        if (c.viewFlag) {
            ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"gm_view_flag":)") +
                                                    (*c.viewFlag ? "true" : "false") + "}"));
        }
        // Either source is enough. With the marker on and no configuration the result equals
        // kDeveloperSwitches; with the marker off and the flag true it is true in every build.
        const bool gm = (c.marker && YarvGame::kDeveloperSwitches) || c.viewFlag.value_or(false);
        const std::string line = std::string("GM_GAMECLIENT = ") + (gm ? "true" : "false");
        std::string chunk = LuaDefine::SetClientConst();
        std::vector<std::string> lines;
        size_t start = 0;
        // Cuts the chunk at each line break and moves start past it. For "a\nb\n" start goes 0, 2,
        // 4 and ends at the size, 4; without the last break it would stop at 2, which the check
        // after the loop catches.
        for (size_t nl; (nl = chunk.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines.push_back(chunk.substr(start, nl - start));
        }
        EXPECT_EQ(start, chunk.size()) << "every line ends with a line break";
        ASSERT_EQ(lines.size(), 11u);
        // Index 5 is the sixth line, the one that depends on the case. The first and last lines
        // are checked too, so a shifted list is noticed.
        EXPECT_EQ(lines[5], line);
        EXPECT_EQ(lines[0], "MODULE_GAMECLIENT = true");
        EXPECT_EQ(lines[10], "VERSION_1_1_1_OR_NEWER = true");
    }
    // The fixture's TearDown does not reset the debug configuration or the client, so this test
    // undoes them itself.
    YarvGame::DebugConfig::Reset();
    YarvGame::Client::Reset();
    engine::Slots::ResetAll();
}

TEST_F(LuaManagerTest, ServerSideNamesAreRefused) {
    LuaManager* m = MakeManager();
    m->InitStart();
    for (const char* name : {"foo_S", "foo_s", "bar_C2S", "bar_c2s", "x_GS", "x_GC", "x_LS", "dir.y_ls"}) {
        // The file is put in place under its normalized name, so a failing require can only come
        // from the refusal of the name and not from a missing script.
        scripts->files[engine::NormalizeModuleName(name)] = "return 1";
        m->DoString(std::string("ok, err = pcall(require, '") + name + "')");
        EXPECT_FALSE(Global(m, "ok").AsBool()) << name;
        EXPECT_NE(Global(m, "err").AsString().find("can't read " + engine::NormalizeModuleName(name) +
                                                   ": invalid client file"),
                  std::string::npos)
            << Global(m, "err").AsString();
    }
    // Names that only look alike are client scripts.
    for (const char* name : {"foo_Sx", "GS", "fooS", "bus"}) {
        scripts->files[name] = "return 'fine'";
        m->DoString(std::string("ok, v = pcall(require, '") + name + "')");
        EXPECT_TRUE(Global(m, "ok").AsBool()) << name;
        EXPECT_EQ(Global(m, "v").AsString(), "fine");
    }
}

// An absent manager, state, module or function gives nullopt in silence. A function that raises
// also gives nullopt but logs one exception with its traceback, so the log is what tells the two
// apart.
TEST_F(LuaManagerTest, CallMethodCases) {
    struct Case {
        const char* name;
        bool withManager, started;
        const char* module;
        const char* func;
        bool hasResult;
        size_t exceptions;
    };
    const Case cases[] = {
        {"no manager", false, false, "Game", "Echo", false, 0},
        {"manager without state", true, false, "Game", "Echo", false, 0},
        {"missing function", true, true, "Game", "Nope", false, 0},
        {"missing module", true, true, "Nobody", "Echo", false, 0},
        {"raising function", true, true, "Game", "Fail", false, 1},
        {"working function", true, true, "Game", "Echo", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case clears the world and the facade
        // itself. Otherwise the "no manager" case would depend on its position.
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaManager* m = c.withManager ? MakeManager() : nullptr;
        if (c.started) m->InitStart();
        // Opened after InitStart so that lines logged by the start are not counted.
        engine::ScopedLogCapture cap;
        auto r = Util::CallMethod(c.module, c.func, {engine::LuaValue("a"), engine::LuaValue(2)});
        EXPECT_EQ(r.has_value(), c.hasResult);
        EXPECT_EQ(cap->Count(engine::LogLevel::Exception), c.exceptions);
        if (c.exceptions) {
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "script failure"));
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stack traceback"));
        }
        if (c.hasResult) {
            // Echo returns its arguments, so both values must make the trip into Lua and back in
            // order.
            ASSERT_EQ(r->size(), 2u);
            EXPECT_EQ((*r)[0].AsString(), "a");
            EXPECT_EQ((*r)[1].AsNumber(), 2);
        }
        if (c.started) {  // the state stays usable
            auto again = Util::CallMethod("Game", "Echo", {engine::LuaValue(true)});
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE((*again)[0].AsBool());
        }
        if (!c.withManager || !c.started) {
            EXPECT_EQ(cap->Lines().size(), 0u);
        }
    }
}

// The walk to the function and the call leave the stack as they found it, whatever the path meets.
TEST_F(LuaManagerTest, CallMethodThroughMetatablesAndNestedCalls) {
    LuaManager* m = MakeManager();
    m->InitStart();
    m->Lua()->SetGlobal("mgr", engine::LuaObject(m));
    // Nested calls back into native code from a script. Lazy and the global table get an __index
    // that supplies one name and raises for the others, as strict-mode modules do. From here on,
    // reading an undeclared global raises.
    m->DoString(R"(
        Game.Name = "abc"
        Nested = {
            Outer = function(v) return LuaFramework.Util.CallMethod("Game", "Double", {v})[1] + 1 end,
            OuterOfFailing = function() return LuaFramework.Util.CallMethod("Game", "Fail", {}) == nil end,
            CloseSelf = function() mgr:Close(); return "closed", 7 end,
        }
        Lazy = setmetatable({}, { __index = function(_, k)
            if k == "Fn" then return function() return "lazy" end end
            error("strict module")
        end })
        setmetatable(_G, { __index = function(_, k)
            if k == "Provided" then return { Fn = function() return "provided" end } end
            error("strict global " .. k)
        end })
    )");
    struct Case {
        const char* name;
        const char* module;
        const char* func;
        std::optional<engine::LuaValue> first;  // nullopt: no call made
        size_t exceptions;
    };
    // Each function gets the argument 4. Outer therefore gives 4 * 2 + 1 = 9. OuterOfFailing gives
    // true because the inner call logs its error and hands nil to the script. "Name.len" would
    // reach string.len through the string metatable in plain Lua, but the walk must refuse to step
    // through a string.
    const Case cases[] = {
        {"a global a raising guard refuses", "Undeclared", "Fn", std::nullopt, 0},
        {"a global the guard gives", "Provided", "Fn", engine::LuaValue("provided"), 0},
        {"a member a raising __index refuses", "Lazy", "Missing", std::nullopt, 0},
        {"a member __index gives", "Lazy", "Fn", engine::LuaValue("lazy"), 0},
        {"a step from a string", "Game", "Name.len", std::nullopt, 0},
        {"a call that calls back in", "Nested", "Outer", engine::LuaValue(9), 0},
        {"a call back in that raises", "Nested", "OuterOfFailing", engine::LuaValue(true), 1},
        {"a raising function", "Game", "Fail", std::nullopt, 1},
    };
    // Valid for the loop only: the CloseSelf call below ends the state this pointer belongs to.
    lua_State* L = m->Lua()->L();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int top = lua_gettop(L);
        engine::ScopedLogCapture cap;
        auto r = Util::CallMethod(c.module, c.func, {engine::LuaValue(4)});
        // Holds on the failing paths as well. A value left behind by a raising __index or a failed
        // call would build up on the stack with each call.
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(cap->Count(engine::LogLevel::Exception), c.exceptions);
        // The total is compared as well as the exceptions, so an error raised by a guard during
        // the walk must not be logged at any level.
        EXPECT_EQ(cap->Lines().size(), c.exceptions);
        if (c.exceptions) {
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "LuaException: "));
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "script failure"));
            EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stack traceback"));
        }
        ASSERT_EQ(r.has_value(), c.first.has_value());
        if (!r) continue;
        ASSERT_EQ(r->size(), 1u);
        // Kind, string and number are all compared, so a value that arrives with the wrong type
        // fails even if one conversion happens to agree.
        EXPECT_EQ((*r)[0].kind(), c.first->kind());
        EXPECT_EQ((*r)[0].AsString(), c.first->AsString());
        EXPECT_EQ((*r)[0].AsNumber(), c.first->AsNumber());
    }

    // A function that closes the state: its results still arrive, and the state is gone after.
    auto closed = Util::CallMethod("Nested", "CloseSelf");
    ASSERT_TRUE(closed.has_value());
    ASSERT_EQ(closed->size(), 2u);
    EXPECT_EQ((*closed)[0].AsString(), "closed");
    EXPECT_EQ((*closed)[1].AsNumber(), 7);
    EXPECT_EQ(m->Lua(), nullptr);
    EXPECT_FALSE(Util::CallMethod("Game", "Echo").has_value());
}

// The typed form returns a plain int, so failure shows as 0 and cannot be told from a real 0 by
// the result. Unlike the untyped form, it logs an exception when the function is missing.
TEST_F(LuaManagerTest, TypedCallsGiveDefaultsAndLogMissingFunctions) {
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Double", 4)), 0);
    LuaManager* m = MakeManager();
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Double", 4)), 0);
    m->InitStart();
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Double", 4)), 8);
    engine::ScopedLogCapture cap;
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Nope", 4)), 0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "Game.Nope"));
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Fail", 4)), 0);
    // One for the missing Nope and one for the raising Fail. The calls made before the capture
    // opened are not counted.
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 2u);
}

TEST_F(LuaManagerTest, ASecondStartAfterCloseRunsMainInAFreshState) {
    LuaManager* m = MakeManager();
    m->InitStart();
    m->DoString("leftover = 'old'");
    // Held across Close to check that a function reference becomes invalid along with its state
    // and does not dangle.
    engine::LuaFunction held = m->Lua()->GetFunction("Game.Echo");
    m->Close();
    EXPECT_EQ(m->Lua(), nullptr);
    EXPECT_EQ(m->loader(), nullptr);
    EXPECT_FALSE(held.IsValid());
    EXPECT_FALSE(Util::CallMethod("Game", "Echo").has_value());
    m->DoString("x = 1");             // nothing without a state
    engine::Player::Step(1.0f / 60);  // the old looper goes at the end of the frame

    m->InitStart();
    EXPECT_EQ(Global(m, "order").AsString(), "file,Main");
    // The counter starts from nil in a new state. A value of 2 would mean that the old state had
    // been used again.
    EXPECT_EQ(Global(m, "main_runs").AsNumber(), 1);
    EXPECT_TRUE(Global(m, "leftover").IsNil());
    ASSERT_NE(m->looper(), nullptr);
    // The step above let the old looper go, so exactly one is left. Two would run each beat twice.
    EXPECT_EQ(m->sceneObject()->GetComponents<engine::LuaLooper>().size(), 1u);
}

// Close leaves its looper to be destroyed at the end of the frame. The second start must attach a
// new one and not settle for the one on its way out.
TEST_F(LuaManagerTest, ARestartInTheSameFrameKeepsALooper) {
    LuaManager* m = MakeManager();
    m->InitStart();
    m->Close();
    m->InitStart();  // no frame in between: the old looper is still being destroyed
    engine::Player::Step(1.0f / 60);
    ASSERT_NE(m->looper(), nullptr);
    m->DoString("beats = 0; UpdateBeat:Add(function() beats = beats + 1 end)");
    engine::Player::Step(1.0f / 60);
    // Exactly 1: 0 would mean the new looper went with the old one, and 2 that both still run.
    EXPECT_EQ(Global(m, "beats").AsNumber(), 1);
}

// Whatever goes wrong in Main, InitStart returns normally, logs the cause and attaches no looper.
// A missing Main function is logged as an error, while the other failures are logged as
// exceptions.
TEST_F(LuaManagerTest, AFailedStartLeavesNoLooperAndTheClientRunning) {
    struct Case {
        const char* name;
        const char* main;
        const char* logged;
        engine::LogLevel level;
    };
    const Case cases[] = {
        {"Main.lua raises", "error('broken main file')", "broken main file", engine::LogLevel::Exception},
        {"Main raises", "function Main() error('broken Main') end", "broken Main", engine::LogLevel::Exception},
        {"no Main", "x = 1", "no global function Main", engine::LogLevel::Error},
        {"syntax error", "function (", "Main.lua", engine::LogLevel::Exception},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World::Reset();
        AppFacade::ResetInstance();
        // Must be replaced before InitStart, which is when the script is loaded.
        scripts->files["Main"] = c.main;
        LuaManager* m = MakeManager();
        engine::ScopedLogCapture cap;
        m->InitStart();
        EXPECT_TRUE(cap->Contains(c.level, c.logged));
        EXPECT_EQ(m->looper(), nullptr);
        // A frame must still run after the failed start.
        engine::Player::Step(1.0f / 60);
    }
    // Without an entry the source returns nullopt, so the start has no file to run and reports
    // that Main.lua cannot be opened.
    scripts->files.erase("Main");
    engine::ScopedLogCapture cap;
    MakeManager()->InitStart();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "cannot open Main.lua"));
}

TEST_F(LuaManagerTest, ScriptsSeeTheManagerAndUtil) {
    LuaManager* m = MakeManager();
    m->InitStart();
    // From scripts, DataPath is read as a property and CallMethod takes its arguments as a table.
    // Results come back as a table indexed from 1, and a missing function gives nil instead of an
    // error.
    m->DoString(R"(
        data_path = LuaFramework.Util.DataPath
        echoed = LuaFramework.Util.CallMethod("Game", "Echo", {"hi"})[1]
        missing = LuaFramework.Util.CallMethod("Game", "Nope", {})
    )");
    EXPECT_EQ(Global(m, "data_path").AsString(), "/data/yarv/duror/");
    EXPECT_EQ(Global(m, "echoed").AsString(), "hi");
    EXPECT_TRUE(Global(m, "missing").IsNil());
    m->AttachProfiler();
    EXPECT_TRUE(m->HasProfiler());
    m->DetachProfiler();
    EXPECT_FALSE(m->HasProfiler());
}

TEST_F(LuaManagerTest, ScriptsClosingTheirOwnStateDoNotCrash) {
    LuaManager* m = MakeManager();
    scripts->files["Main"] = "function Main() end; function Game_Close() mgr:Close() end";
    m->InitStart();
    m->Lua()->SetGlobal("mgr", engine::LuaObject(m));
    // The chunk closes the state it is running in and then goes on allocating tables. The state
    // must stay usable until the chunk has ended, though the manager no longer has it afterwards.
    m->DoString("mgr:Close(); for i = 1, 10 do local t = {i} end");
    EXPECT_EQ(m->Lua(), nullptr);
    // Starting again must work after a close that came from inside a script.
    m->InitStart();
    ASSERT_NE(m->Lua(), nullptr);
}

// Uses a bare state and loader without a manager. With beZip false the loader reads files from the
// state's search paths, which is why it needs a pointer to the state.
TEST(LuaLoaderTest, OutsideBundleModeTheSearchPathsAreRead) {
    testsupport::TempDir dir;
    dir.Write("scripts/Logic/Helper.lua", "return 'from disk'");
    // Lies next to the scripts folder, one level above the search path, so "../secret" would find
    // a real file if names could climb.
    dir.Write("secret.lua", "return 'outside'");
    engine::LuaState state;
    auto loader = std::make_shared<LuaLoader>();
    loader->beZip = false;
    loader->SetState(&state);
    state.SetFileReader(loader);
    state.AddSearchPath((dir / "scripts").string());
    EXPECT_EQ(state.Require("Logic.Helper").AsString(), "from disk");
    // Names cannot climb out of the script folders, and the refusal rule holds here too.
    EXPECT_THROW(state.Require("../secret"), engine::LuaException);
    // An absolute path gives no bytes, whereas the refused name below throws.
    EXPECT_FALSE(loader->ReadFile("/etc/passwd").has_value());
    // The file exists, so the exception comes from the "_S" ending and not from a failed lookup.
    dir.Write("scripts/Tool_S.lua", "return 1");
    EXPECT_THROW(loader->ReadFile("Tool_S"), engine::LuaException);
    // In bundle mode without a bundle source there are no bytes.
    loader->beZip = true;
    LuaLoader::SetBundleSource(nullptr);
    EXPECT_FALSE(loader->ReadFile("Logic/Helper").has_value());
}

// On mobile the folder lies under the persistent data path. In the editor it is a sibling of the
// Assets folder, so "/home/dev/project/Assets" gives "/home/dev/project/duror/". Elsewhere it is
// fixed. Each result ends with a slash, so callers can append a file name directly.
TEST(UtilDataPathTest, FollowsThePlatform) {
    struct Case {
        bool mobile, editor;
        const char* package;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, "/pkg/app", "/data/p/duror/"},
        {false, true, "/home/dev/project/Assets", "/home/dev/project/duror/"},
        {false, false, "/pkg/app", "c:/duror/"},
    };
    for (const Case& c : cases) {
        engine::PlatformInfo info;
        info.isMobilePlatform = c.mobile;
        info.isEditor = c.editor;
        info.packagePath = c.package;
        info.persistentDataPath = "/data/p";
        engine::Platform::Set(info);
        EXPECT_EQ(Util::DataPath(), c.expected);
    }
    // The platform info is process-wide; the last case would otherwise be left in place for later
    // tests.
    engine::Platform::Reset();
}

}  // namespace

namespace {

// The manager Util.CallMethod found last is only used while the facade still names it.
TEST_F(LuaManagerTest, CallMethodFollowsTheFacadeNotTheManagerItFoundLast) {
    LuaManager* first = MakeManager();
    first->InitStart();
    ASSERT_TRUE(Util::CallMethod("Game", "Echo", {engine::LuaValue(1)}).has_value());

    // The facade forgets its names while the manager object lives on.
    AppFacade::ResetInstance();
    // The first manager still has a running state here, so a remembered pointer would work. The
    // call must fail because the facade no longer knows the name.
    EXPECT_FALSE(Util::CallMethod("Game", "Echo", {engine::LuaValue(1)}).has_value());
    EXPECT_EQ((Util::CallMethod<int, int>("Game", "Double", 4)), 0);
    // Puts the same object back under its name; its state was not touched, so calls work again
    // without another start.
    AppFacade::Instance().AddManager("LuaManager", first);
    EXPECT_TRUE(Util::CallMethod("Game", "Echo", {engine::LuaValue(1)}).has_value());

    // Removed: gone from the facade at once, although the object goes only at the end of the frame.
    AppFacade::Instance().RemoveManager("LuaManager");
    EXPECT_FALSE(Util::CallMethod("Game", "Echo", {engine::LuaValue(1)}).has_value());
    engine::Player::Step(1.0f / 60);

    // A new manager under the name, with its own state.
    LuaManager* second = AppFacade::Instance().AddManager<LuaManager>("LuaManager");
    ASSERT_NE(second, nullptr);
    // The new manager has no state before InitStart, and the call must not fall back to the state
    // of the first one.
    EXPECT_FALSE(Util::CallMethod("Game", "Echo", {engine::LuaValue(1)}).has_value());
    second->InitStart();
    // Which is defined in the second state alone, so getting "second" back shows which state was
    // used.
    second->DoString("Game.Which = function() return 'second' end");
    auto r = Util::CallMethod("Game", "Which");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)[0].AsString(), "second");
    // A state restart is seen at once.
    second->Close();
    EXPECT_FALSE(Util::CallMethod("Game", "Which").has_value());
}

TEST_F(LuaManagerTest, CallMethodPathsAndManyResults) {
    LuaManager* m = MakeManager();
    m->InitStart();
    m->DoString(R"(
        Deep = { Inner = { Fn = function() return "deep" end } }
        Game.Many = function() return 1, "two", true, nil, 5 end
        Game.Nothing = function() end
    )");
    // The module or the function name may itself be dotted: the path is module .. "." .. func.
    for (auto [module, func] : {std::pair{"Deep.Inner", "Fn"}, std::pair{"Deep", "Inner.Fn"}}) {
        auto r = Util::CallMethod(module, func);
        ASSERT_TRUE(r.has_value()) << module << " " << func;
        EXPECT_EQ(r->at(0).AsString(), "deep");
    }
    EXPECT_FALSE(Util::CallMethod("Deep.Inner.Fn", "x").has_value());  // steps through a function
    // The joined path is ".Fn", whose first step is empty. It gives nullopt like any other path
    // that leads nowhere.
    EXPECT_FALSE(Util::CallMethod("", "Fn").has_value());

    auto none = Util::CallMethod("Game", "Nothing");
    // A function that returns nothing still counts as called: the optional is set and the list is
    // empty. Callers must not take an empty list for a failure.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    auto many = Util::CallMethod("Game", "Many");
    ASSERT_TRUE(many.has_value());
    // The nil in fourth place keeps its slot, so the size is 5 and the last value is still 5.
    ASSERT_EQ(many->size(), 5u);
    EXPECT_EQ((*many)[1].AsString(), "two");
    EXPECT_TRUE((*many)[3].IsNil());
    EXPECT_EQ(many->back().AsNumber(), 5);
    // Callers that keep a std::vector get the same values.
    std::optional<std::vector<engine::LuaValue>> asVector = Util::CallMethod("Game", "Many");
    ASSERT_TRUE(asVector.has_value());
    ASSERT_EQ(asVector->size(), 5u);
    EXPECT_TRUE((*asVector)[2].AsBool());
    // The same through the manager's own dotted call and from the scripts.
    auto direct = m->CallFunction("Game.Many", {});
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->size(), 5u);
    // Three values without a nil, so # is well defined. A table holding the results of Many has a
    // gap, and there # could give 3 or 5.
    m->DoString("n = #LuaFramework.Util.CallMethod('Game', 'Echo', {1, 2, 3})");
    EXPECT_EQ(Global(m, "n").AsNumber(), 3);
}

}  // namespace
