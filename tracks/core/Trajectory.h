#pragma once
// Projectiles and beams between two actors: each clip spawns one effect at a start point on the flyer (or
// its formation centre) and either flies it toward an end point on the target (or the target's formation
// centre), straight or along one of several authored paths picked at random, or stretches it once as a beam
// from start to end. The effect is released when the clip ends.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Curve.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/YarvPath.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

enum class TrajectoryMode : int32_t {
    FLY_TO_TARGET = 0,
    FLY_TO_TARGET_FORMATION_CENTER = 1,
    POINT_TO_POINT = 2,
    POINT_TO_TARGET_FORMATION_CENTER = 3,
    FLY_FORMATION_CENTER_TO_TARGET = 4,
    FLY_FORMATION_CENTER_TO_TARGET_FORMATION_CENTER = 5,
};

class YarvTrajectoryData : public engine::CopyableBehaviour<YarvTrajectoryData, YarvDataBase> {
public:
    TrajectoryMode Mode = TrajectoryMode::FLY_TO_TARGET;
    // The effect's template, by the name the player's loader knows it under.
    std::string EffectTemplate;
    engine::Handle<engine::SceneObject> PathParent;
    TargetSelect self{CmtTarget::SELF, 0};
    int32_t SelfNode = 0;
    TargetSelect target{CmtTarget::TARGET, 0};
    int32_t TargetNode = 0;
    float DelayReleaseTime = 0;
    bool IsScale = true;
    int32_t PathNum = 1;
    std::shared_ptr<IRes> res;
    glm::vec3 StartPos{0.0f};
    glm::vec3 EndPos{0.0f};
    bool UsePath = false;
    std::vector<engine::Handle<TrajectoryPath>> Path;
    glm::vec3 startOffset{0.0f};
    glm::vec3 endOffset{0.0f};
    bool UseCurve = false;
    engine::AnimationCurve Curve = engine::AnimationCurve::Linear(0, 0, 1, 1);

    bool isFlying() const;
};

class YarvTrajectoryClip : public YarvClipBase {
public:
    std::string realPrefab;
    std::string editorPrefab;
    // The paths' parent object, by name or path.
    std::string pathParent;

    std::string GetPrefabName() const override { return realPrefab; }
    std::string GetRealPrefab() const { return realPrefab; }
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvTrajectoryMixer : public YarvStateMixer {
public:
    float pathScale = 1;
    int32_t randomPathIdx = 0;
    int32_t ownerForceId = 0;
    engine::Handle<engine::SceneObject> effSceneobject;
    bool isUnScaleTime = false;

    // The path picks of every trajectory mixer; seeded from the device unless a caller seeds it.
    static std::mt19937& Random();

    static glm::vec3 FixedOffset(const glm::vec3& offset, int32_t forceId);
    glm::vec3 GetStartPosition(const YarvTrajectoryData& data, IActor* flyer) const;
    glm::vec3 GetEndPosition(const YarvTrajectoryData& data, IActor* target) const;
    void InitRes(YarvTrajectoryData& data);
    void InitPath(YarvTrajectoryData& data);
    void LinearMotion(float distance, YarvTrajectoryData& data);
    void PathMotion(float distance, YarvTrajectoryData& data);
    void SetParticleTimeScale(bool unscaled);

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;

private:
    TrajectoryPath* PickedPath(const YarvTrajectoryData& data) const;
};

class YarvTrajectoryTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterTrajectoryTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
