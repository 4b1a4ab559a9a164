#pragma once
// Effects shown from a playable graph rather than from their own clocks: AnimatorSimulatorPlayable poses an
// animator's current clips at the playable's time, and EffectSimulator hangs one such playable per animator
// and one particle-control playable per root particle system of an effect under a target playable, whose
// time then drives them all.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/playables/Playable.h"

namespace YarvTimeline {

class AnimatorSimulatorPlayable final : public engine::CopyableBehaviour<AnimatorSimulatorPlayable> {
public:
    engine::Animator* animator() const { return animator_.Get(); }
    void SetAnimator(engine::Animator* an) { animator_ = engine::Handle<engine::Animator>(an); }

    // The null playable for no animator.
    static engine::Playable Create(engine::PlayableGraph& graph, engine::Animator* animator);
    void Initialize(engine::Animator* an) { SetAnimator(an); }
    // Poses the clips layer 0 plays at `time` seconds.
    void Simulate(float time);
    void PrepareFrame(engine::Playable playable, const engine::FrameData& info) override;

private:
    engine::Handle<engine::Animator> animator_;
};

class EffectSimulator {
public:
    explicit EffectSimulator(engine::PlayableGraph* graph) : graph(graph) {}

    engine::Handle<engine::SceneObject> sceneObject;
    engine::PlayableGraph* graph = nullptr;
    engine::Playable targetPlayable;
    std::vector<engine::ParticleSystem*> particleList;
    std::vector<engine::Animator*> animatorList;

    void ConnectToPlayableAndPlay(engine::SceneObject* go, engine::Playable playable);
    // The playables made stay in the graph; only their links to the mixer go.
    void DisconnectAndStop(engine::PlayableGraph* graph, engine::Playable mixer);

    // Root systems in walk order: a system listed as another's sub-emitter is driven through that one.
    static std::vector<engine::ParticleSystem*> GetControllableParticleSystems(engine::SceneObject* go);
    static void CreatePlayables(const std::vector<engine::Animator*>& animators,
                                const std::vector<engine::ParticleSystem*>& particleSystems,
                                engine::PlayableGraph& graph, std::vector<engine::Playable>& outplayables);
    static void ConnectPlayablesToTargetPlayable(engine::PlayableGraph* graph,
                                                 const std::vector<engine::Playable>& playables,
                                                 engine::Playable targetPlayable);
    static void ConnectMixerAndPlayable(engine::PlayableGraph& graph, engine::Playable mixer, engine::Playable playable,
                                        int portIndex);
    static void DissconnectPlayables(engine::PlayableGraph* graph, engine::Playable mixer);
    // Inactive objects included; empty for no object.
    template <class T>
    static std::vector<T*> GetComponent(engine::SceneObject* go) {
        return go ? go->GetComponentsInChildren<T>(true) : std::vector<T*>{};
    }
};

}  // namespace YarvTimeline
