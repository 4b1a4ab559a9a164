#pragma once
// The notices sound code listens to: the output device changed (raised by whoever stands for the platform,
// on the main thread), and a scene finished loading (the scene manager's, engine/scene/SceneEvents.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneEvents.h"

namespace engine {

class AudioSettings {
public:
    using Handler = std::function<void(bool deviceWasChanged)>;
    static int32_t SubscribeConfigurationChanged(Handler handler);
    static void UnsubscribeConfigurationChanged(int32_t token);
    static void RaiseConfigurationChanged(bool deviceWasChanged);
    static size_t SubscriberCount();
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
