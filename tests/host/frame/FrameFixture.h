#pragma once
// A clean world, clock, facade and slot tables for each test of the frame, and small recording
// stand-ins for the modules and the Lua manager that later subsystems provide.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ManualClock.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "host/frame/GameModule.h"
#include "host/frame/ScriptHost.h"
#include "host/frame/StartUpCommand.h"
#include "host/timer/ScriptTimer.h"

namespace frametest {

using namespace LuaFramework;

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Writes every call it gets into the journal as "<tag>.<call>[:frame]".
class RecordingModule : public LuaFramework::GameModule {
public:
    explicit RecordingModule(std::string tag) : tag_(std::move(tag)) {}
    void OnStart() override { Journal().push_back(tag_ + ".start"); }
    void OnUpdate() override { Journal().push_back(tag_ + ".update"); }
    void OnScaledFixedUpdate(uint64_t frame) override {
        Journal().push_back(tag_ + ".scaled:" + std::to_string(frame));
    }
    void OnUnscaledFixedUpdate(uint64_t frame) override {
        Journal().push_back(tag_ + ".unscaled:" + std::to_string(frame));
    }
    void OnLateUpdate() override { Journal().push_back(tag_ + ".late"); }
    void Close() override { Journal().push_back(tag_ + ".close"); }

private:
    std::string tag_;
};

// Stands in for the Lua manager: records what the frame asks of it.
class FakeLuaManager : public Manager, public LuaFramework::IScriptHost {
public:
    void InitStart() override { Journal().push_back("lua.InitStart"); }
    void Close() override { Journal().push_back("lua.Close"); }
    std::optional<std::vector<engine::LuaValue>> CallFunction(const std::string& funcName,
                                                              const std::vector<engine::LuaValue>& args) override {
        std::string line = "lua.call " + funcName;
        for (const auto& a : args) {
            line += " ";
            line += a.kind() == engine::LuaValue::Kind::Boolean ? (a.AsBool() ? "true" : "false") : a.AsString();
        }
        Journal().push_back(line);
        return std::nullopt;
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean() {
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        LuaFramework::GameManager::ClearModuleProviders();
        StartUpCommand::ClearProvidedManagers();
        engine::Slots::ResetAll();
        LuaFramework::ScriptTimer::RegisterOnTimeCallback(nullptr);
        engine::Time::Reset();
        Journal().clear();
    }

    // The persistent object with the game manager on it, as the start-up controller makes it.
    LuaFramework::GameManager* MakeGameManager() {
        engine::SceneObject::Create("GameManager");
        return AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    }

    testsupport::ScopedManualClock clock_;
};

}  // namespace frametest
