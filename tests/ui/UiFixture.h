#pragma once
// A world with the built-in UI canvas on a chosen screen, and a running Lua state whose
// EventManager.OnGlobalEvent records what it is told.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/ui/Screen.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/support/ManualClock.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/UIManager.h"
#include "ui/root/UITools.h"
#include "ui/root/UiServices.h"

namespace uitest {

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name == "Main")
            return std::string(
                "function Main() end\n"
                "events = ''\n"
                "EventManager = { OnGlobalEvent = function(name, arg) events = events .. name .. ':' .. arg .. ';' end }\n");
        return std::nullopt;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        engine::Screen::SetSize(2340, 1080);
        engine::Screen::SetSystemSize(2340, 1080);
    }
    void TearDown() override { Clean(); }

    static void Clean() {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        engine::Screen::Reset();
        engine::DeviceFacts::Reset();
        engine::PlayerPrefs::DeleteAll();
        YarvGame::UiServices::SetDeviceResolution(nullptr);
        YarvGame::UiServices::SetExtras(nullptr);
    }

    // The canvas template registered and the UI root built on the current screen.
    YarvGame::UIManager* BuildRoot() {
        YarvGame::UI::BuiltInCanvas::Register();
        return YarvGame::UIManager::GetInst();
    }

    // A running Lua state; its EventManager.OnGlobalEvent appends "name:arg;" to `events`.
    void StartLua() {
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        engine::SceneObject::Create("GameManager");
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        ASSERT_NE(lua->Lua(), nullptr);
    }
    std::string Events() { return lua->Lua()->GetPath("events").AsString(); }

    static void Frame() { engine::Player::Step(1.0f / 60.0f); }

    testsupport::ScopedManualClock clock;
    LuaFramework::LuaManager* lua = nullptr;
};

}  // namespace uitest
