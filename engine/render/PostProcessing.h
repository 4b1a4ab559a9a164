#pragma once
// The pipeline's own post-processing effects as other passes ask about them: depth of field's mode as the
// current volume stack sets it and whether the effect will run on this device, and the switches the
// scripts' quality settings leave on the effects.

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

enum class TemporalAAQuality : int32_t { None = 0, VeryLow = 1, Low = 2, Medium = 3, High = 4, Custom = 5 };

// Values the quality settings store on the effects; how each stage reads them is its own business. A world
// reset restores these starting values.
struct PostProcessSwitches {
    int32_t bloomSwitchFlag = 0;
    int32_t bloomHighQualityFilteringTag = -1;
    int32_t bloomSkipIterationsTag = -1;
    int32_t dofSwitchFlag = 0;
    int32_t dofBlurSampleCount = 3;
    bool dofHighQuality = false;
    TemporalAAQuality taaQuality = TemporalAAQuality::High;
    bool uiResolutionNoScale = false;

    static PostProcessSwitches& Current();
};

}  // namespace engine
