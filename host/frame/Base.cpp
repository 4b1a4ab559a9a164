/*
 * Gives components cached access to the facade and the Lua manager, and passes view subscriptions
 * to the controller, which forgets a view on its destruction.
 */
#include "host/frame/Base.h"

#include "host/frame/AppFacade.h"
#include "host/frame/Controller.h"
#include "host/frame/ManagerName.h"

namespace LuaFramework {

AppFacade& Base::facade() {
    if (m_Facade == nullptr) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}

LuaFramework::IScriptHost* Base::LuaManager() {
    if (!m_LuaMgr) m_LuaMgr = facade().GetManager<engine::Object>(LuaFramework::ManagerName::Lua);
    // The cast gives nullptr both for an empty handle and for a manager that is no IScriptHost.
    return dynamic_cast<LuaFramework::IScriptHost*>(m_LuaMgr.Get());
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (!messages.empty()) Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (!messages.empty()) Controller::Instance().RemoveViewCommand(view, messages);
}

View::~View() { Controller::Instance().ForgetView(this); }

}  // namespace LuaFramework
