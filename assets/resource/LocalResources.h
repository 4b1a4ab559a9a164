#pragma once
// Objects packed into the application, found by path. The platform layer registers what the package
// carries; the resource module's built-in loads read from here.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame {

class LocalResources {
public:
    // Adds objects under a path, after any already there. Objects are held weakly: one that is destroyed
    // is no longer found.
    static void Register(const std::string& path, engine::Object* object);
    static void Clear() { table().clear(); }

    // The first live object of type T at the path, or null.
    template <typename T>
    static T* Load(const std::string& path) {
        for (engine::Object* o : All(path))
            if (auto* t = dynamic_cast<T*>(o)) return t;
        return nullptr;
    }
    // Every live object of type T at the path, in registration order.
    template <typename T>
    static std::vector<T*> LoadAll(const std::string& path) {
        std::vector<T*> out;
        for (engine::Object* o : All(path))
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }

private:
    static std::vector<engine::Object*> All(const std::string& path);
    static std::unordered_map<std::string, std::vector<engine::Handle<engine::Object>>>& table();
};

}  // namespace YarvGame
