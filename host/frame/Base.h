#pragma once
// Components of the facade: managers (found by name through the facade) and views (which listen
// to message names). Both reach the facade and the Lua manager through cached lookups.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "host/frame/Message.h"
#include "host/frame/ScriptHost.h"

namespace LuaFramework {

class AppFacade;

class Base : public engine::Component {
public:
    AppFacade& facade();
    // The "LuaManager" manager, looked up once and kept while it lives; nullptr before it is
    // registered.
    LuaFramework::IScriptHost* LuaManager();

    void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    void RemoveMessage(IView* view, const std::vector<std::string>& messages);

private:
    AppFacade* m_Facade = nullptr;
    engine::Handle<engine::Object> m_LuaMgr;
};

class Manager : public Base {};

class View : public Base, public IView {
public:
    ~View() override;
    void OnMessage(const IMessage& message) override {}
};

}  // namespace LuaFramework
