#pragma once
// A player whose environment calls the scripts the way the running game does (through the script host's
// Util.CallMethod), with the interface's UI effect root in place and a script that notes every call.

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "tests/support/ScriptFiles.h"
#include "tests/tracks/TracksFixture.h"
#include "tracks/game/YarvTmlEnv.h"

namespace frametest {

// The stand-alone runtime, but its script calls go where the game's go.
struct ScriptRuntime : YarvTimeline::DefaultGameRuntime {
    void CallMethod(const std::string& function, const std::string& module,
                    const std::vector<engine::LuaValue>& values) override {
        game.CallMethod(function, module, values);
    }
    YarvTimeline::YarvGameRuntime game;
};

struct ScriptEnv : BrainEnv {
    ScriptRuntime runtime;
    YarvTimeline::IGameRuntime* GameRuntime() override { return &runtime; }
};

class ScriptTest : public FrameTest {
protected:
    // Every call of the noted modules' functions, as "function,arg,arg;..."; objects as their names.
    static constexpr const char* kNotes = R"lua(
        Notes = { seen = {} }
        local function text(v)
            if type(v) == "userdata" then return v.name end
            if type(v) == "table" then
                if v.x then return string.format("(%g %g %g)", v.x, v.y, v.z) end
                return "[" .. table.concat(v, " ") .. "]"
            end
            return tostring(v)
        end
        local function noting(module, name)
            _G[module] = _G[module] or {}
            _G[module][name] = function(...)
                local parts = { name }
                for i = 1, select('#', ...) do parts[#parts + 1] = text(select(i, ...)) end
                Notes.seen[#Notes.seen + 1] = table.concat(parts, ",")
            end
        end
        for _, f in ipairs({ "OnEnter", "OnLeave", "OnGroupEnter", "OnGroupLeave" }) do noting("GL_Subtitle", f) end
        for _, f in ipairs({ "ShowUI", "CloseUI" }) do noting("UICtrlManager", f) end
        function Notes.Seen() local s = table.concat(Notes.seen, ";"); Notes.seen = {}; return s end
        function Main() end)lua";

    void SetUp() override {
        FrameTest::SetUp();
        Types();
        scriptEnv = std::make_shared<ScriptEnv>();
        YarvTimeline::YarvTimelineCtrl::SetEnv(scriptEnv);
        LuaFramework::AppFacade::ResetInstance();
        scripts = std::make_shared<testsupport::ScriptFiles>();
        scripts->files["Main"] = kNotes;
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        engine::SceneObject::Create("GameManager");
        LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager")->InitStart();
    }
    void TearDown() override {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        FrameTest::TearDown();
    }
    // The interface's effect root, as the default track provider finds it.
    static engine::SceneObject* EffectRoot() {
        engine::SceneObject* canvas = engine::SceneObject::Create("UICanvas");
        engine::SceneObject* gui = engine::SceneObject::Create("GUIRoot", canvas->transform());
        engine::SceneObject* panel = engine::SceneObject::Create("UI_Effects_Panel", gui->transform());
        return engine::SceneObject::Create("Node_EffectsParent", panel->transform());
    }
    // A template the play's loader spawns by its name.
    engine::SceneObject* Template(const std::string& name) {
        engine::SceneObject* t = engine::SceneObject::Create(name);
        t->SetActive(false);
        ctrl->resLoader()->Preload(t, true);
        return t;
    }
    static std::string Seen() {
        auto r = LuaFramework::Util::CallMethod("Notes", "Seen");
        return r && !r->empty() ? (*r)[0].AsString() : "<no call>";
    }

    std::shared_ptr<ScriptEnv> scriptEnv;
    std::shared_ptr<testsupport::ScriptFiles> scripts;
};

}  // namespace frametest
