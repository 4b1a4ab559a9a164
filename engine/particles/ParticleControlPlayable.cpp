#include "engine/particles/ParticleControlPlayable.h"

#include <memory>

namespace engine {

Playable ParticleControlPlayable::Create(PlayableGraph& graph, ParticleSystem* system, uint32_t randomSeed) {
    if (!system) return Playable::Null();
    auto behaviour = std::make_unique<ParticleControlPlayable>();
    behaviour->particleSystem = Handle<ParticleSystem>(system);
    behaviour->randomSeed = randomSeed;
    // A seed of its own, so that a replay from the same time shows the same particles.
    system->useAutoRandomSeed = false;
    system->randomSeed = randomSeed;
    return graph.CreatePlayable(std::move(behaviour), 0);
}

void ParticleControlPlayable::PrepareFrame(Playable playable, const FrameData&) {
    ParticleSystem* system = particleSystem.Get();
    if (!system) return;
    const double time = playable.GetTime();
    if (time == lastTime_) return;
    // Moving forward continues the simulation; going back starts it over.
    const bool restart = lastTime_ < 0 || time < lastTime_;
    const float step = restart ? float(time) : float(time - lastTime_);
    system->Simulate(step, false, restart, true);
    lastTime_ = time;
}

}  // namespace engine
