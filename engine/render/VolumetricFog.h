#pragma once
// The volumetric fog package's global switch: -2 off, -1 (the default) left to the scene's volumes, any
// other value passed on. The quality switches write it; the render features read it every frame.

#include <cstdint>

namespace engine {

class VolumetricFog {
public:
    static int32_t SwitchFlag();
    static void SetSwitchFlag(int32_t flag);
    static void Reset();
};

}  // namespace engine
