/*
 * Keeps one shared depth-of-field state and one shared set of effect switches, each created on
 * first use and hooked at that moment to a world reset that puts its starting values back.
 */
#include "engine/render/PostProcessing.h"

#include "engine/core/World.h"
#include "engine/render/SystemInfo.h"

namespace engine {

namespace {

// Below this shader level the pipeline has no depth-of-field shaders.
constexpr int32_t kMinimumShaderLevel = 35;
constexpr int32_t kSwitchOff = -2;

}  // namespace

DepthOfField& DepthOfField::Current() {
    static DepthOfField current;
    static bool registered = [] {
        World::RegisterReset("engine::DepthOfField", [] { DepthOfField::Reset(); });
        return true;
    }();
    (void)registered;
    return current;
}

bool DepthOfField::IsActive(int32_t deviceSwitch) const {
    if (deviceSwitch == kSwitchOff || mode == DepthOfFieldMode::Off) return false;
    if (SystemInfo::graphicsShaderLevel() < kMinimumShaderLevel) return false;
    // Bokeh gets by with a single render target; only Gaussian needs the device to offer at least
    // two.
    return !(mode == DepthOfFieldMode::Gaussian && SystemInfo::supportedRenderTargetCount() < 2);
}

void DepthOfField::Reset() { Current().mode = DepthOfFieldMode::Off; }

PostProcessSwitches& PostProcessSwitches::Current() {
    static PostProcessSwitches current;
    static bool registered = [] {
        // Assigns over the existing object, so references handed out by Current() stay valid
        // across a reset.
        World::RegisterReset("engine::PostProcessSwitches", [] { current = PostProcessSwitches{}; });
        return true;
    }();
    (void)registered;
    return current;
}

}  // namespace engine
