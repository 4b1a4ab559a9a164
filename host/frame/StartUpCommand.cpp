/*
 * Keeps a process-wide table of functions that register managers, and walks the fixed order when
 * the command executes. Provide has to fill a slot before Execute reaches its name, since an empty
 * slot is passed over without an error.
 */
#include "host/frame/StartUpCommand.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "host/frame/AppView.h"
#include "host/frame/GameManager.h"
#include "host/frame/TimerManager.h"

namespace LuaFramework {

namespace {

// The table is built on first use, so Provide also works when called during static initialization
// of another source file.
std::unordered_map<std::string, StartUpCommand::ManagerSlot>& Slots() {
    static std::unordered_map<std::string, StartUpCommand::ManagerSlot> slots;
    return slots;
}

// Execute makes these two itself and never looks them up in the table, so Provide refuses them.
bool BuiltIn(std::string_view name) { return name == "TimeManager" || name == "GameManager"; }

}  // namespace

bool StartUpCommand::Provide(std::string_view name, ManagerSlot slot) {
    const bool known = std::find(kManagerOrder.begin(), kManagerOrder.end(), name) != kManagerOrder.end();
    if (!known || BuiltIn(name) || !slot) {
        engine::Log::ErrorF("[StartUpCommand] no manager slot named {} to fill", name);
        return false;
    }
    // A second call for the same name replaces the earlier slot.
    Slots()[std::string(name)] = std::move(slot);
    return true;
}

void StartUpCommand::ClearProvidedManagers() { Slots().clear(); }

void StartUpCommand::Execute(const IMessage& message) {
    if (engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator"))
        generator->AddComponent<AppView>();

    AppFacade& facade = AppFacade::Instance();
    for (const char* name : kManagerOrder) {
        const std::string key(name);
        if (key == "TimeManager") {
            facade.AddManager<LuaFramework::TimerManager>(key);
        } else if (key == "GameManager") {
            facade.AddManager<LuaFramework::GameManager>(key);
        } else {
            auto it = Slots().find(key);
            if (it != Slots().end()) it->second(facade, key);
        }
    }
}

}  // namespace LuaFramework
