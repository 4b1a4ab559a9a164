#pragma once
// The command controller: message names mapped to command types, and views that listen to
// message names. One per process; its maps are guarded because any thread may register.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "host/frame/Message.h"

namespace LuaFramework {

class Controller : public IController {
public:
    static Controller& Instance();

    void ExecuteCommand(const IMessage& message) override;
    void RegisterCommand(const std::string& messageName, CommandType commandType) override;
    void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    bool HasCommand(const std::string& messageName) override;
    void RemoveCommand(const std::string& messageName) override;
    void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;

    // Drops a view that is going away, so that no later message reaches a dead object.
    void ForgetView(IView* view);

    // Back to empty maps, for the teardown of a test.
    void Reset();

protected:
    Controller();
    virtual void InitializeController();

private:
    std::mutex m_syncRoot;
    std::unordered_map<std::string, CommandType> m_commandMap;
    // Views in the order they first registered, each with the names it listens to.
    tsl::ordered_map<IView*, std::vector<std::string>> m_viewCmdMap;
};

}  // namespace LuaFramework
