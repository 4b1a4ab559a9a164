#pragma once
// The facade: the command controller and the managers, each found by a fixed name. Managers are
// components on the persistent "GameManager" scene object.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "host/frame/Message.h"

namespace LuaFramework {

class Facade {
public:
    virtual ~Facade() = default;

    virtual void InitFramework();
    virtual void RegisterCommand(const std::string& commandName, CommandType commandType);
    virtual void RemoveCommand(const std::string& commandName);
    virtual bool HasCommand(const std::string& commandName);

    void RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& commandNames);
    void RemoveMultiCommand(const std::vector<std::string>& commandNames);
    void SendMessageCommand(const std::string& message, std::any body = {});

    // The scene object named "GameManager"; found by name when first needed, and again whenever the
    // kept one is gone. nullptr while there is none.
    static engine::SceneObject* AppGameManager();

    // Binds the name when it is free (or its object is gone); a live entry stays as it is.
    void AddManager(const std::string& typeName, engine::Object* obj);

    // The manager of that name: the one already registered, else a component of type T found in
    // the loaded scenes (moved under the "GameManager" object), else a new T added to that object.
    // An entry of another type throws engine::InvalidCastException; no "GameManager" object to add to throws
    // engine::InvalidOperationException.
    template <typename T>
    T* AddManager(const std::string& typeName);

    // The manager of that name as T, nullptr when absent; an entry of another type throws engine::InvalidCastException.
    template <typename T>
    T* GetManager(const std::string& typeName);

    // Destroys a component manager (at the end of the frame) and forgets its name.
    void RemoveManager(const std::string& typeName);

    // Changes whenever a name is bound, forgotten or every name is dropped: lets a caller keep the
    // manager it looked up for as long as the number stays the same (and the object lives).
    static uint64_t ManagersVersion() { return managersVersion_.load(std::memory_order_relaxed); }

protected:
    Facade() = default;
    IController* m_controller = nullptr;

    // Name to manager; shared by every facade instance, as the managers are.
    static std::unordered_map<std::string, engine::Handle<engine::Object>>& Managers();
    // Forgets every manager and the kept scene object (teardown of tests).
    static void ForgetManagers();

private:
    // Read in line: every script call from native code checks it.
    static inline std::atomic<uint64_t> managersVersion_{1};
    static engine::Object* Lookup(const std::string& typeName);
    static void Bind(const std::string& typeName, engine::Object* obj);
    static engine::SceneObject* PlaceFor(const char* typeName);
};

template <typename T>
T* Facade::AddManager(const std::string& typeName) {
    if (engine::Object* existing = Lookup(typeName)) {
        T* typed = dynamic_cast<T*>(existing);
        if (!typed) throw engine::InvalidCastException();
        return typed;
    }
    if (T* found = engine::World::Get().FindObjectOfType<T>()) {
        engine::SceneObject* root = AppGameManager();
        if (root && found->sceneObject() != root) found->transform()->SetParent(root->transform());
        Bind(typeName, found);
        return found;
    }
    engine::SceneObject* root = PlaceFor(typeName.c_str());
    T* added = root->AddComponent<T>();
    Bind(typeName, added);
    return added;
}

template <typename T>
T* Facade::GetManager(const std::string& typeName) {
    engine::Object* existing = Lookup(typeName);
    if (!existing) return nullptr;
    T* typed = dynamic_cast<T*>(existing);
    if (!typed) throw engine::InvalidCastException();
    return typed;
}

}  // namespace LuaFramework
