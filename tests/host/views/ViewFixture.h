/*
 * Starts a Lua state for each view test and gives the tests short ways to run script code, read
 * results and move game time. Test and scripts talk through Lua globals: Run executes code that
 * sets them, and Get, Fn and Table fetch them by path. Much of the host state is static, so it is
 * cleaned both before and after each test.
 */
#pragma once
// A running Lua manager with fixture scripts that record what the views call: the global click
// events, the script click sound and the view tables' entry points all append to `journal`.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "host/views/CDUnit.h"
#include "host/views/LuaBehaviour.h"
#include "tests/support/ManualClock.h"

namespace viewtest {

using namespace LuaFramework;

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> files;
};

// `name` turns an argument into text that can be compared: "nil" for nil, "null" or "go" for
// userdata depending on IsNull, and tostring for the rest. OnGlobalEvent notes only the event and
// drops the object.
inline const char* kMain = R"(
    journal = {}
    function note(s) journal[#journal + 1] = s end
    function name(v) if v == nil then return "nil" end if type(v) == "userdata" then return tostring(IsNull(v) and "null" or "go") end return tostring(v) end
    EventManager = { OnGlobalEvent = function(event, go) note(event) end }
    Audio = { PressButtonSound = function() note("sound") end }
    function Main() end
)";

class ViewTest : public ::testing::Test {
protected:
    // Main and the script source must be in place before InitStart. The assertion stops a test
    // early when no state came up, because the helpers below use it without a check.
    void SetUp() override {
        Clean();
        engine::PlatformInfo info;
        info.persistentDataPath = "/data/yarv";
        engine::Platform::Set(info);
        scripts_ = std::make_shared<Scripts>();
        scripts_->files["Main"] = kMain;
        LuaFramework::LuaLoader::SetBundleSource(scripts_);
        engine::SceneObject::Create("GameManager");
        lua_ = AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua_->InitStart();
        ASSERT_NE(lua_->Lua(), nullptr);
    }
    void TearDown() override {
        Clean();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        engine::Platform::Reset();
    }
    // Pooled handlers remember when they were last used, so one left over could refuse the first
    // click of the next test. Interval and the listener list are static and would leak in the same
    // way.
    static void Clean() {
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        DelayLuaFun::ClearPool();
        LuaFramework::LuaBehaviour::Interval = 1.0f;
        LuaFramework::LuaBehaviour::onPanelSortingLayerChanged().clear();
    }

    void Run(const std::string& code) { lua_->Lua()->DoString(code); }
    engine::LuaValue Get(const std::string& path) { return lua_->Lua()->GetPath(path); }
    engine::LuaFunction Fn(const std::string& path) { return lua_->Lua()->GetFunction(path); }
    engine::LuaTable Table(const std::string& path) { return lua_->Lua()->GetTable(path); }
    // The journal joined with ",", then emptied.
    std::string Journal() {
        // Emptying assigns a new table to the global. `note` looks `journal` up on each call, so
        // it goes on writing into the new one.
        Run("__j = table.concat(journal, ','); journal = {}");
        return Get("__j").AsString();
    }
    // Moves the game clock to `t` seconds (frames are not run).
    static void AdvanceTo(float t) { engine::Time::BeginFrame(t - engine::Time::time()); }

    testsupport::ScopedManualClock clock_;
    std::shared_ptr<Scripts> scripts_;
    // Not owned here: the pointer is good from SetUp until Clean takes the managers down.
    LuaFramework::LuaManager* lua_ = nullptr;
};

}  // namespace viewtest
