#pragma once
// The effect tracks that place a clip's effect elsewhere than on an actor node: at a battle position from the
// formations (YarvEffectOnPos), under the game camera (YarvEffectOnCamera) or at a fixed world pose
// (YarvEffectOnTransform). They share the node track's clip life: spawned from the pooled template at entry,
// played at the clip's local time, replayed after a time jump, stopped and released at leave.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class SceneObject;
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

class IRes;

enum class EffectPosType : int32_t {
    SELF_FORMATION_CENTER = 0,
    TARGET_FORMATION_CENTER = 1,
    SCENE_CENTER = 2,
    ENEMY_CENTER = 3,
    SELF_FORMATION = 4,
    TARGET_FORMATION = 5,
};
enum class EffectRotType : int32_t { OWNER_ROT = 0, FORCE_ROT = 1 };

// What every sibling's data holds.
class YarvSpawnedEffectData : public YarvDataBase {
public:
    std::string Prefab;
    std::shared_ptr<IRes> res;
    engine::SceneObject* effect() const;
};

class YarvEffectOnPosData : public YarvSpawnedEffectData {
public:
    YarvEffectOnPosData() = default;
    YarvEffectOnPosData(const YarvEffectOnPosData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvEffectOnPosData>(*this);
    }
    EffectPosType PosType = EffectPosType::TARGET_FORMATION_CENTER;
    bool IsScale = true;
    EffectRotType RotType = EffectRotType::OWNER_ROT;
    bool Mirror = false;
};

class YarvEffectOnCameraData : public YarvSpawnedEffectData {
public:
    YarvEffectOnCameraData() = default;
    YarvEffectOnCameraData(const YarvEffectOnCameraData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvEffectOnCameraData>(*this);
    }
    glm::vec3 Position{0.0f};
    glm::vec3 Scale{1.0f};
    glm::vec3 Rotation{0.0f};
};

class YarvEffectOnTransformData : public YarvSpawnedEffectData {
public:
    YarvEffectOnTransformData() = default;
    YarvEffectOnTransformData(const YarvEffectOnTransformData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvEffectOnTransformData>(*this);
    }
    glm::vec3 m_position{0.0f};
    glm::vec3 m_rotation{0.0f};
    glm::vec3 m_scale{1.0f};
};

// The clip of data D: its data gets the clip's template as Prefab.
template <class D>
class YarvSpawnedEffectClip : public YarvClipBase {
public:
    std::string realPrefab;
    std::string editorPrefab;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    std::string GetPrefabName() const override { return realPrefab; }
};
using YarvEffectOnPosClip = YarvSpawnedEffectClip<YarvEffectOnPosData>;
using YarvEffectOnCameraClip = YarvSpawnedEffectClip<YarvEffectOnCameraData>;
using YarvEffectOnTransformClip = YarvSpawnedEffectClip<YarvEffectOnTransformData>;

// The siblings' shared mixer: the missing-template report, the replay after a jump, pause and show.
class YarvSpawnedEffectMixer : public YarvStateMixer {
public:
    engine::PlayableGraph* graph = nullptr;
    engine::Handle<engine::SceneObject> curEffectGo;

    void OnInit() override;
    void OnSyncTime() override;
    void OnPause(bool isPause) override;
    void Show(bool isShow) override;

protected:
    YarvSpawnedEffectMixer(const char* missingPrefab, bool tellsPause)
        : missingPrefab_(missingPrefab), tellsPause_(tellsPause) {}
    // The effect's start once placed: its component told, its particles on the player's clock, played.
    void Start(engine::SceneObject* effect, engine::Playable clip);
    // Stops and releases the clip's effect, unregistering it first when it was registered.
    void Finish(YarvSpawnedEffectData& data, bool registered);

private:
    const char* missingPrefab_;
    bool tellsPause_;
};

class YarvEffectOnPosMixer : public YarvSpawnedEffectMixer {
public:
    YarvEffectOnPosMixer();
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvEffectOnCameraMixer : public YarvSpawnedEffectMixer {
public:
    YarvEffectOnCameraMixer();
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvEffectOnTransformMixer : public YarvSpawnedEffectMixer {
public:
    YarvEffectOnTransformMixer();
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

template <class M>
class YarvSpawnedEffectTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override {
        return CreateMixer<M>(graph, inputCount, [&](M& m) { m.graph = &graph; });
    }
};
using YarvEffectOnPosTrack = YarvSpawnedEffectTrack<YarvEffectOnPosMixer>;
using YarvEffectOnCameraTrack = YarvSpawnedEffectTrack<YarvEffectOnCameraMixer>;
using YarvEffectOnTransformTrack = YarvSpawnedEffectTrack<YarvEffectOnTransformMixer>;

void RegisterEffectSiblingTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
