/*
 * Makes an effect object's animators and particle systems follow the time of a timeline playable.
 * Connecting gathers the components, creates one playable for each animator and each root particle
 * system, and plugs them into the target playable as inputs. Disconnecting unplugs the inputs and
 * forgets the object and its components. The graph member has to be set before connecting, since
 * without it the call does nothing.
 */
#include "timeline/player/EffectSimulator.h"

#include <algorithm>
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleControlPlayable.h"
#include "timeline/player/TmlAniUtils.h"

namespace YarvTimeline {

// Gives the null playable for a null animator; CreatePlayables filters those out beforehand, so
// its list gets no such entry from here.
engine::Playable AnimatorSimulatorPlayable::Create(engine::PlayableGraph& graph, engine::Animator* animator) {
    if (!animator) return engine::Playable::Null();
    auto behaviour = std::make_unique<AnimatorSimulatorPlayable>();
    behaviour->SetAnimator(animator);
    return graph.CreatePlayable(std::move(behaviour), 0);
}

// Poses the object directly from the clips now current on layer 0, looked up by name, instead of
// advancing the animator. Clips that are not found are skipped, and blend weights are not taken
// into account.
void AnimatorSimulatorPlayable::Simulate(float time) {
    engine::Animator* an = animator_.Get();
    if (!an) return;
    for (const engine::AnimatorClipInfo& info : an->GetCurrentAnimatorClipInfo(0))
        if (const engine::AnimationClip* clip = TmlAniUtils::FindAnimationClip(an, info.clipName))
            engine::SampleAnimation(*clip, an->sceneObject(), time);
}

void AnimatorSimulatorPlayable::PrepareFrame(engine::Playable playable, const engine::FrameData&) {
    engine::Animator* an = animator_.Get();
    // The playable's own time is used, not the frame's delta, so a jump or a step back shows the
    // right pose at once.
    if (an && an->sceneObject()->activeInHierarchy()) Simulate(float(playable.GetTime()));
}

void EffectSimulator::ConnectToPlayableAndPlay(engine::SceneObject* go, engine::Playable playable) {
    if (!go || playable.IsNull() || !graph) return;
    sceneObject = engine::Handle<engine::SceneObject>(go);
    targetPlayable = playable;
    animatorList = GetComponent<engine::Animator>(go);
    particleList = GetControllableParticleSystems(go);
    std::vector<engine::Playable> playables;
    CreatePlayables(animatorList, particleList, *graph, playables);
    ConnectPlayablesToTargetPlayable(graph, playables, targetPlayable);
}

void EffectSimulator::DisconnectAndStop(engine::PlayableGraph* g, engine::Playable mixer) {
    DissconnectPlayables(g, mixer);
    sceneObject = {};
    particleList.clear();
    animatorList.clear();
}

std::vector<engine::ParticleSystem*> EffectSimulator::GetControllableParticleSystems(engine::SceneObject* go) {
    std::vector<engine::ParticleSystem*> roots;
    if (!go) return roots;
    std::vector<const engine::Component*> subEmitters;
    // The transform tree in walk order: the object, then its children depth first.
    for (engine::ParticleSystem* system : go->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        // A sub-emitter is driven by the system that owns it, so a playable of its own would
        // simulate it twice. It is recognised only if its owner was visited earlier: for A with
        // sub-emitter B, followed by an unrelated C, the roots are A and C.
        if (std::find(subEmitters.begin(), subEmitters.end(), system) != subEmitters.end()) continue;
        roots.push_back(system);
        for (const engine::SubEmitter& sub : system->subEmitters.subEmitters)
            if (const engine::Component* s = sub.system.Get()) subEmitters.push_back(s);
    }
    return roots;
}

// Appends animators first, then particle systems, and this order becomes the port order: two
// animators and three systems take ports 0-1 and 2-4.
void EffectSimulator::CreatePlayables(const std::vector<engine::Animator*>& animators,
                                      const std::vector<engine::ParticleSystem*>& particleSystems,
                                      engine::PlayableGraph& graph, std::vector<engine::Playable>& outplayables) {
    for (engine::Animator* an : animators)
        if (an) outplayables.push_back(AnimatorSimulatorPlayable::Create(graph, an));
    for (engine::ParticleSystem* system : particleSystems)
        if (system) outplayables.push_back(engine::ParticleControlPlayable::Create(graph, system, 1));
}

void EffectSimulator::ConnectPlayablesToTargetPlayable(engine::PlayableGraph* graph,
                                                       const std::vector<engine::Playable>& playables,
                                                       engine::Playable targetPlayable) {
    if (!graph || !graph->IsValid() || targetPlayable.IsNull()) return;
    // The ports must exist before anything can be connected to them.
    targetPlayable.SetInputCount(int(playables.size()));
    for (size_t i = 0; i < playables.size(); ++i) ConnectMixerAndPlayable(*graph, targetPlayable, playables[i], int(i));
    // Passes a time set on the target on to its inputs, so the effect follows when the timeline
    // jumps.
    targetPlayable.SetPropagateSetTime(true);
}

void EffectSimulator::ConnectMixerAndPlayable(engine::PlayableGraph& graph, engine::Playable mixer,
                                              engine::Playable playable, int portIndex) {
    graph.Connect(playable, mixer, portIndex, 1.0f);
}

// Only cuts the links: the input playables are not destroyed here, and the mixer's input count is
// left as it is. An invalid graph or null mixer is ignored, so it can be called after the graph is
// gone.
void EffectSimulator::DissconnectPlayables(engine::PlayableGraph* graph, engine::Playable mixer) {
    if (!graph || !graph->IsValid() || mixer.IsNull()) return;
    const int count = mixer.GetInputCount();
    for (int i = 0; i < count; ++i) graph->Disconnect(mixer, i);
}

}  // namespace YarvTimeline
