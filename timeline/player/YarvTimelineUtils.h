#pragma once
// What the tracks share: their authored selectors turned into scene objects, actors and positions, small
// transform and clip helpers, and effect control forwarded to PlayEffectController.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "timeline/player/TargetSelect.h"

namespace engine {
class Animator;
class AnimationClip;
class AudioClip;
class SceneObject;
class Transform;
}  // namespace engine

namespace YarvTimeline {

class IActor;
class YarvTimelineCtrl;

class YarvTimelineUtils {
public:
    // Lets the authoring tool's audio preview follow the time.
    static inline bool playAduio = false;

    // None, with an error naming the player, when the selection has no object.
    static engine::SceneObject* GetTarget(CmtTarget targetType, YarvTimelineCtrl* timelineCtrl, int32_t index);
    static engine::SceneObject* GetTarget(const TargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl);
    static IActor* GetActor(const TargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl);
    // The zero vector when the selected object is missing (an index outside the actors logs as GetTarget).
    static glm::vec3 GetPosition(PositionType positionType, YarvTimelineCtrl* timelineCtrl, int32_t index,
                                 TargetPosType posType);
    static glm::vec3 GetPosition(const VirtualCamTargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl,
                                 TargetPosType posType);
    static void SetRootSpace(engine::Transform* root, const SpaceSelect& spaceSelect, YarvTimelineCtrl* timelineCtrl,
                             bool syncPosition, bool syncRotation);
    static std::optional<std::string> GetTimelineName(const YarvTimelineCtrl* timelineCtrl);
    // Depth first, children in order, a match before its own descendants.
    static engine::Transform* FindTransformInChildren(engine::Transform* root, const std::string& name);
    // Last to first; with an override controller the base clips of its pairs (pairs without an override
    // left out unless getAll).
    static std::vector<std::string> GetClipsOfAnimator(const engine::Animator* animator, bool getAll);
    static void ClearXZRot(engine::Transform* trans);
    static bool CheckIsIgnoreMove(const IActor* actor);
    // A whole number of frames (halves to the even neighbour); the plain length without a frame rate.
    static double GetAnimationClipLength(const engine::AnimationClip* clip);
    static int32_t GetAudioSamplesByTime(const engine::AudioClip* clip, float time);
    static void PlayEffect(engine::SceneObject* effect, bool isPlay, float time);
    static void PauseEffect(engine::SceneObject* effect, bool isPause);
    static void SetParticleTimeScale(engine::SceneObject* effect, bool unTimeScale);
};

}  // namespace YarvTimeline
