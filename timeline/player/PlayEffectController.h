#pragma once
// Plays, stops, pauses and re-times an effect object: the particle systems, animators, legacy animations,
// mesh renderers and trails on its active objects. The searches go through the timeline pool's scratch
// lists, so that a warm effect is driven without allocating.

namespace engine {
class SceneObject;
}

namespace YarvTimeline {

class PlayEffectController {
public:
    // Plays from `time` seconds.
    static void Play(engine::SceneObject* effectGo, float time);
    static void Stop(engine::SceneObject* effectGo) { Play(effectGo, false, 0); }
    // Playing: particles simulated `time` seconds from a restart first (unless 0), then played, mesh
    // renderers shown and animators replayed. Stopping: particles stop emitting (live ones finish), mesh
    // renderers hidden, trails cleared. The object is activated either way.
    static void Play(engine::SceneObject* effectGo, bool isPlay, float time);
    // The layer-0 state of every animator played again, `time` seconds in when above 0.
    static void PlayAnim(engine::SceneObject* effectGo, float time);
    // Speeds go to exactly 0 or 1 (not restored); trails are frozen and given back their lifetime.
    static void Pause(engine::SceneObject* effectGo, bool isPause);
    static void SetParticleTimeScale(engine::SceneObject* effectGo, bool unTimeScale);
};

}  // namespace YarvTimeline
