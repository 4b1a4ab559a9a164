#pragma once
// The pipeline's own post-processing effects as other passes ask about them. Only depth of field is here:
// its mode as the current volume stack sets it, and whether the effect will run on this device.

#include <cstdint>

namespace engine {

enum class DepthOfFieldMode : int32_t { Off = 0, Gaussian = 1, Bokeh = 2 };

class DepthOfField {
public:
    // The blended values of the current volume stack; a world reset turns the effect off again.
    static DepthOfField& Current();

    DepthOfFieldMode mode = DepthOfFieldMode::Off;

    // The device's switch flag takes part because the pipeline is tuned to the device tool's convention:
    // -2 turns the effect off whatever the volumes say. The Gaussian blur writes two targets in one draw.
    bool IsActive(int32_t deviceSwitch) const;

    static void Reset();
};

}  // namespace engine
