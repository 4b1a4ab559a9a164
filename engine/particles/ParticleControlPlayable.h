#pragma once
// A playable that drives one particle system from the graph's time instead of its own clock: each prepared
// frame the system is simulated from its start to the playable's time with a fixed random seed, so the same
// time always shows the same particles.

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/playables/Playable.h"

namespace engine {

class ParticleControlPlayable final : public CopyableBehaviour<ParticleControlPlayable> {
public:
    Handle<ParticleSystem> particleSystem;
    uint32_t randomSeed = 0;

    // The null playable for no system.
    static Playable Create(PlayableGraph& graph, ParticleSystem* system, uint32_t randomSeed);
    void PrepareFrame(Playable playable, const FrameData& info) override;

private:
    double lastTime_ = -1;
};

}  // namespace engine
