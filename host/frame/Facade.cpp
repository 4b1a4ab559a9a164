/*
 * Forwards command calls to the controller and keeps a process-wide table from names to managers,
 * held by handles that test as empty once the object is gone. The AddManager and GetManager
 * templates in the header build on Lookup, Bind and PlaceFor here. Binding, removing and clearing
 * raise the version number, which tells callers that a manager they looked up may be out of date.
 */
#include "host/frame/Facade.h"

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "host/frame/Controller.h"

namespace LuaFramework {

namespace {

engine::Handle<engine::SceneObject>& KeptGameManager() {
    static engine::Handle<engine::SceneObject> kept;
    return kept;
}

}  // namespace

// This has to run before the command methods, which dereference m_controller without a test.
void Facade::InitFramework() {
    if (m_controller == nullptr) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
    m_controller->RegisterCommand(commandName, std::move(commandType));
}

void Facade::RemoveCommand(const std::string& commandName) { m_controller->RemoveCommand(commandName); }

bool Facade::HasCommand(const std::string& commandName) { return m_controller->HasCommand(commandName); }

void Facade::RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& commandNames) {
    for (const auto& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
    for (const auto& name : commandNames) RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, std::any body) {
    m_controller->ExecuteCommand(Message(message, std::move(body)));
}

engine::SceneObject* Facade::AppGameManager() {
    auto& kept = KeptGameManager();
    if (!kept) kept = engine::SceneObject::Find("GameManager");
    return kept.Get();
}

std::unordered_map<std::string, engine::Handle<engine::Object>>& Facade::Managers() {
    static std::unordered_map<std::string, engine::Handle<engine::Object>> managers;
    return managers;
}

void Facade::ForgetManagers() {
    // Relaxed order makes the count itself atomic but does not order the map changes around it for
    // other threads.
    managersVersion_.fetch_add(1, std::memory_order_relaxed);
    Managers().clear();
    KeptGameManager() = nullptr;
}

engine::Object* Facade::Lookup(const std::string& typeName) {
    auto& managers = Managers();
    auto it = managers.find(typeName);
    // A name whose object is gone gives nullptr like an unknown one, so AddManager goes on to find
    // or create a manager.
    return it == managers.end() ? nullptr : it->second.Get();
}

void Facade::Bind(const std::string& typeName, engine::Object* obj) {
    // Only a free name or one whose object is gone is bound: a live manager is never replaced.
    auto& entry = Managers()[typeName];
    // For an unknown name operator[] has just made an empty entry, so this one test covers both
    // the free and the dead case.
    if (!entry) {
        entry = obj;
        managersVersion_.fetch_add(1, std::memory_order_relaxed);
    }
}

void Facade::AddManager(const std::string& typeName, engine::Object* obj) {
    if (obj != nullptr) Bind(typeName, obj);
}

// Runs before AddManager creates a component, so without a root nothing is made and no name is
// bound.
engine::SceneObject* Facade::PlaceFor(const char* typeName) {
    engine::SceneObject* root = AppGameManager();
    if (root == nullptr) {
        engine::Log::ErrorF("[Facade] cannot add manager {}: there is no GameManager object", typeName);
        throw engine::InvalidOperationException(std::string("no GameManager object to add manager ") + typeName +
                                                " to");
    }
    return root;
}

void Facade::RemoveManager(const std::string& typeName) {
    auto& managers = Managers();
    auto it = managers.find(typeName);
    if (it == managers.end()) return;
    // Only a component is destroyed; an object of another type just loses its name.
    if (auto* component = dynamic_cast<engine::Component*>(it->second.Get())) engine::Destroy(component);
    managers.erase(it);
    managersVersion_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace LuaFramework
