#pragma once
// The effect-on-node track: for the time of each clip one effect spawned from a pooled template at a node of
// an actor (or on a selected object), mirrored for the enemy side, sized by the owner and the target's
// body, optionally attached to the node, played at the clip's local time, registered with the battle's
// effect registry, and released to its pool when the clip is left. While the track allows it, the
// timeline's "ParticleSpeed" event drives the speed of the effects' particle systems.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "effects/registry/ZQEffectManager.h"
#include "engine/core/Object.h"
#include "engine/wiring/Slot.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class ParticleSystem;
class SceneObject;
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

class IRes;

enum class EffectForward : int32_t { NONE = 0, SELF = 1, TARGET = 2 };

// The battle effect registry's calls, so that battle-effect hiding reaches timeline effects; skipped while
// empty.
struct EffectRegistrySlots {
    static inline engine::Slot<void(engine::SceneObject*, YarvGame::EffectType, int32_t, int32_t)> add{
        "YarvTimeline.EffectRegistrySlots.add", "yarv_tracks_install"};
    static inline engine::Slot<void(engine::SceneObject*)> remove{"YarvTimeline.EffectRegistrySlots.remove",
                                                                  "yarv_tracks_install"};
};

class YarvEffectOnNodeData : public YarvDataBase {
public:
    YarvEffectOnNodeData() = default;
    YarvEffectOnNodeData(const YarvEffectOnNodeData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvEffectOnNodeData>(*this);
    }

    static inline float standardLength = 1.8f;
    // The effect template's name, as the resource loader spawns it.
    std::string Prefab;
    YarvTimeline::TargetSelect TargetSelect;
    bool UseGoAsNode = false;
    int32_t EffectNode = 0;
    glm::vec3 Offset{0.0f};
    glm::vec3 ScaleFactor{1.0f};
    glm::vec3 LocalEulerAngles{0.0f};
    bool IsScale = true;
    bool ScaleByLength = false;
    bool IsFollow = false;
    bool IsResetRot = false;
    bool IsResetScale = false;
    bool Mirror = false;
    bool BirthForward = false;
    EffectForward EffectBirthForward = EffectForward::NONE;
    std::shared_ptr<IRes> res;

    // The largest bounding side of the object's active skinned meshes over standardLength; 1 without any.
    static float LengthFactor(engine::SceneObject* object);
};

class YarvEffectOnNodeClip : public YarvClipBase {
public:
    std::string realPrefab;
    std::string editorPrefab;

    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    std::string GetPrefabName() const override { return realPrefab; }
};

class YarvEffectOnNodeMixer : public YarvStateMixer {
public:
    bool effectedByEvent = true;
    engine::PlayableGraph* graph = nullptr;
    engine::Handle<engine::SceneObject> curEffectGo;
    // By the system's instance id: the system and its speed as found at clip entry.
    std::map<int32_t, std::pair<engine::Handle<engine::ParticleSystem>, float>> oriParticleSpeedDic;
    bool isSpeedChanged = false;

    void OnGraphStart(engine::Playable playable) override;
    void OnGraphStop(engine::Playable playable) override;
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnSyncTime() override;
    void OnPause(bool isPause) override;
    void Show(bool isShow) override;

    void OnParticleSpeed(float speed);
    void RestoreSpeeds();

private:
    bool speedHandlerOn_ = false;
};

class YarvEffectOnNodeTrack : public YarvTrackBase {
public:
    bool EffectedByEventTrack = true;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// After a time jump: the effect of the clip entered last replayed from the local time of each current clip.
void ReplayLastEffect(engine::SceneObject* effect, const std::vector<engine::Playable>& current);

void RegisterEffectTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
