#pragma once
// The notices sound code listens to: the output device changed, and a scene finished loading. Whoever
// stands for the platform (a test, the scene loader) raises them on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {

class AudioSettings {
public:
    using Handler = std::function<void(bool deviceWasChanged)>;
    static int32_t SubscribeConfigurationChanged(Handler handler);
    static void UnsubscribeConfigurationChanged(int32_t token);
    static void RaiseConfigurationChanged(bool deviceWasChanged);
    static size_t SubscriberCount();
};

// A scene as its loader reports it: a name, its root objects, and whether it is still loaded.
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

// The random source of game code, seedable for tests.
class Random {
public:
    static void InitState(uint32_t seed);
    // Uniform in [min, max) (min when max <= min).
    static int32_t Range(int32_t min, int32_t max);
    // Uniform in [min, max], both ends included (min when max <= min).
    static float Range(float min, float max);
};

}  // namespace engine
