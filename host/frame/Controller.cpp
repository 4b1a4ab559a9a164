/*
 * Maps a message name to a command factory or to the views that listen for it, and dispatches to
 * one of the two: a registered command wins, and views hear a message only when no command has its
 * name. One mutex guards both maps. The target is picked under the lock and called after its
 * release.
 */
#include "host/frame/Controller.h"

#include <algorithm>
#include <memory>

namespace LuaFramework {

Controller& Controller::Instance() {
    // Creation is serialised by the language's guarded static initialisation. Never destroyed, so
    // that views going away late in the process can still sign off.
    static Controller* instance = new Controller();
    return *instance;
}

Controller::Controller() { InitializeController(); }

void Controller::InitializeController() {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.clear();
    m_viewCmdMap.clear();
}

void Controller::Reset() { InitializeController(); }

void Controller::RegisterCommand(const std::string& messageName, CommandType commandType) {
    std::lock_guard lock(m_syncRoot);
    // A second registration of the same name replaces the first.
    m_commandMap[messageName] = std::move(commandType);
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    if (view == nullptr) return;
    std::lock_guard lock(m_syncRoot);
    auto& names = m_viewCmdMap[view];
    for (const auto& name : commandNames) {
        // Names stay unique per view: {A, B} followed by {B, C} gives A, B, C.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
}

void Controller::RemoveCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.erase(messageName);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    auto it = m_viewCmdMap.find(view);
    if (it == m_viewCmdMap.end()) return;
    // Iterators of tsl::ordered_map give only const access through ->second; value() is the way to
    // change the list.
    auto& names = it.value();
    // A view that loses its last name keeps an empty entry, and with it its place in the order.
    for (const auto& name : commandNames) names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void Controller::ForgetView(IView* view) {
    std::lock_guard lock(m_syncRoot);
    m_viewCmdMap.erase(view);
}

bool Controller::HasCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.count(messageName) != 0;
}

void Controller::ExecuteCommand(const IMessage& message) {
    CommandType commandType;
    std::vector<IView*> views;
    {
        std::lock_guard lock(m_syncRoot);
        auto it = m_commandMap.find(message.Name());
        if (it != m_commandMap.end()) {
            commandType = it->second;
        } else {
            for (const auto& [view, names] : m_viewCmdMap) {
                if (std::find(names.begin(), names.end(), message.Name()) != names.end()) views.push_back(view);
            }
        }
    }
    // Callbacks run outside the lock: a command may register or send further messages.
    if (commandType) {
        // A factory may return null, and then nothing runs.
        if (std::unique_ptr<ICommand> command = commandType()) command->Execute(message);
    }
    for (IView* view : views) view->OnMessage(message);
}

}  // namespace LuaFramework
