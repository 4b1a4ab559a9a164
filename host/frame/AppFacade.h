#pragma once
// The application's facade: one per process, with the "StartUp" command registered.

#include <memory>

#include "host/frame/Facade.h"

namespace LuaFramework {

class AppFacade : public Facade {
public:
    static AppFacade& Instance();

    void InitFramework() override;
    // Runs the "StartUp" command.
    void StartUp();

    // Drops the facade, its managers and the controller's maps (teardown of tests); the next
    // Instance() starts afresh.
    static void ResetInstance();

private:
    AppFacade();
    static std::unique_ptr<AppFacade>& Slot();
};

}  // namespace LuaFramework
