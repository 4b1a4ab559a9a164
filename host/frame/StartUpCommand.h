#pragma once
// The "StartUp" command: registers the twelve facade managers in their fixed order. The frame
// builds the time and game managers itself; every other slot is filled by the subsystem that
// builds that manager, and a slot not filled yet is skipped.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host/frame/AppFacade.h"
#include "host/frame/Message.h"

namespace LuaFramework {

class StartUpCommand : public ControllerCommand {
public:
    static constexpr std::array<const char*, 12> kManagerOrder = {
        "LuaManager", "SceneScheduler", "PanelManager", "TimeManager",   "GameManager",     "UserInput",
        "AudioMgr",   "GMEManager",     "TMLManager",   "BubbleManager", "DownloadManager", "ABExtensionManager"};

    // Registers one manager under its name (normally `facade.AddManager<T>(name)`).
    using ManagerSlot = std::function<void(AppFacade& facade, const std::string& name)>;

    // Fills the slot of `name` with AddManager<T>; false (and an error) for a name not in the table
    // or one the frame fills itself.
    template <typename T>
    static bool ProvideManager(std::string_view name) {
        return Provide(name, [](AppFacade& facade, const std::string& n) { facade.AddManager<T>(n); });
    }
    static bool Provide(std::string_view name, ManagerSlot slot);
    // Empties every provided slot (teardown of tests).
    static void ClearProvidedManagers();

    void Execute(const IMessage& message) override;
};

}  // namespace LuaFramework
