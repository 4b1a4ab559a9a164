/*
 * Keeps one process-wide flag behind Flag(), whose first use also registers its reset with World.
 */
#include "engine/render/VolumetricFog.h"

#include "engine/core/World.h"

namespace engine {

namespace {

int32_t& Flag() {
    static int32_t flag = -1;
    static bool registered = [] {
        // Must not run during registration: Reset re-enters Flag() while this static is still
        // initialising.
        World::RegisterReset("engine::VolumetricFog", [] { VolumetricFog::Reset(); });
        return true;
    }();
    (void)registered;
    return flag;
}

}  // namespace

int32_t VolumetricFog::SwitchFlag() { return Flag(); }
void VolumetricFog::SetSwitchFlag(int32_t flag) { Flag() = flag; }
void VolumetricFog::Reset() { Flag() = -1; }

}  // namespace engine
