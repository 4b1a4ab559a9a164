#pragma once
// The process-wide effect level (1 low, 2 middle, 3 high) that decides how much of an effect is shown.
// Effect templates carry this component; what their tiers show comes with the templates' own code.

#include <cstdint>

#include "engine/core/Component.h"

namespace YarvGame {

class EffectLevelCtrl : public engine::Component {
public:
    // Starts at the low level: a device is only trusted with more once its quality setting is applied.
    static inline int32_t curEffectLevel = 1;

    // Out-of-range levels fall back to the low one, so that a bad setting costs looks, not frame time.
    static void SetEffectLevel(int32_t level);
    static bool isLowEffectLevel() { return curEffectLevel < 2; }
};

}  // namespace YarvGame
