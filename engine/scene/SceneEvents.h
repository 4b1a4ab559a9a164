#pragma once
// The notice that a scene finished loading, raised by the scene manager on the main thread (tests may raise
// it themselves). A handler may unsubscribe while the notice runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {

// A scene as its loader reports it: a name, its root objects, and whether it is still loaded (the loader
// clears the flag when the scene is unloaded).
struct LoadedScene {
    std::string name;
    std::vector<Handle<SceneObject>> roots;
    bool isLoaded = true;
};

class SceneEvents {
public:
    using Handler = std::function<void(const std::shared_ptr<LoadedScene>&)>;
    static int32_t SubscribeSceneLoaded(Handler handler);
    static void UnsubscribeSceneLoaded(int32_t token);
    static void RaiseSceneLoaded(const std::shared_ptr<LoadedScene>& scene);
};

}  // namespace engine
