/*
 * Creates the process-wide facade on first use, binds the start-up command and hooks its own
 * teardown into the world's reset. The constructor does the set-up, so a caller of Instance gets a
 * facade that is ready for StartUp.
 */
#include "host/frame/AppFacade.h"

#include "engine/core/World.h"
#include "host/frame/Controller.h"
#include "host/frame/NotiConst.h"
#include "host/frame/StartUpCommand.h"

namespace LuaFramework {

std::unique_ptr<AppFacade>& AppFacade::Slot() {
    static std::unique_ptr<AppFacade> instance;
    return instance;
}

AppFacade& AppFacade::Instance() {
    auto& slot = Slot();
    if (!slot) {
        slot.reset(new AppFacade());
        engine::World::RegisterReset("AppFacade", &AppFacade::ResetInstance);
    }
    return *slot;
}

AppFacade::AppFacade() { InitFramework(); }

void AppFacade::InitFramework() {
    // The base call sets m_controller, which RegisterCommand dereferences, so it has to come
    // first.
    Facade::InitFramework();
    RegisterCommand(NotiConst::START_UP, CommandTypeOf<StartUpCommand>());
}

void AppFacade::StartUp() { m_controller->ExecuteCommand(Message(NotiConst::START_UP, {}, std::nullopt)); }

void AppFacade::ResetInstance() {
    Slot().reset();
    ForgetManagers();
    Controller::Instance().Reset();
}

}  // namespace LuaFramework
