/*
 * Gives a test a running frame whose scripts and resources come from memory. A test fills `loader`
 * and `scripts`, calls StartScripts with the text of Main, moves time on with Frame and reads Lua
 * globals back through Global. The managers, slots and loaders are shared by the whole process, so
 * Clean runs both before and after a test, and TearDown then takes the two in-memory sources out
 * again.
 */
#pragma once
// A frame with the script host on fixture scripts and a resource loader of templates and tables in memory, for
// the test-scene components.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "assets/resource/ResourceModule.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptFiles.h"
#include "tests/support/TemplateLoader.h"

namespace devscenestest {

class TableLoader : public testsupport::TemplateLoader {
public:
    // The second argument is ignored. A name without a table gives nullopt, which a caller can
    // tell from a table that is empty.
    std::optional<std::string> LoadConfigString(const std::string& name, const std::string&) override {
        auto it = tables.find(name);
        return it == tables.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::string, std::string> tables;
};

class DevScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        loader = std::make_shared<TableLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
        scripts = std::make_shared<testsupport::ScriptFiles>();
        LuaFramework::LuaLoader::SetBundleSource(scripts);
    }
    void TearDown() override {
        Clean();
        YarvGame::ResourceModule::SetLoader(nullptr);
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
    }
    static void Clean() {
        engine::World::Reset();
        engine::Gui::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        LuaFramework::GameManager::ClearModuleProviders();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        engine::Slots::ResetAll();
    }
    // The frame's "GameManager" object and a script host running `main` (which defines Main).
    LuaFramework::LuaManager* StartScripts(const std::string& main) {
        // Main has to be among the files before InitStart, which runs it.
        scripts->files["Main"] = main;
        engine::SceneObject::Create("GameManager");
        auto* lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        return lua;
    }
    static engine::LuaValue Global(const std::string& path) {
        // Needs StartScripts first, since it reads from the Lua state that call set up.
        return LuaFramework::LuaManager::Find()->Lua()->GetPath(path);
    }
    void Frame(float dt = 0.1f) {
        // The clock moves before the step, so code that reads the time during the frame sees the
        // new value.
        clock->Advance(dt);
        engine::Player::Step(dt);
    }

    testsupport::ScopedManualClock clock;
    std::shared_ptr<TableLoader> loader;
    std::shared_ptr<testsupport::ScriptFiles> scripts;
};

}  // namespace devscenestest
