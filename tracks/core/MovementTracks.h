/*
 * Splits each kind of movement into a track, its clips, the data behind a clip and a mixer that
 * does the per-frame work. Data classes keep authored settings beside values captured during play.
 * Mixers other than the return one also keep their subject and, in most cases, its starting pose.
 * Tracks hold settings only: CreateTrackMixer is const and builds a new mixer, so playback state
 * stays out of the track.
 */
#pragma once
// Tracks that move and turn actors while a timeline plays: battle moves toward points computed from the
// owner, the target and the formation (YarvBattleMove, and YarvBattleMoveV2 with start and end recorded at
// chosen moments), the owner's way back to where it stood (YarvReturn), an object's local rotation from
// fixed angles or the owner's facing (YarvRotation), and an actor turned toward a point (YarvTurnTo).

#include <array>
#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "timeline/player/ClipRecordTimingHelper.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/TrackHelpers.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// ---- battle move ----

class YarvBattleMoveData : public engine::CopyableBehaviour<YarvBattleMoveData, YarvDataBase> {
public:
    MovePosType OffsetType = MovePosType::TARGET;
    glm::vec3 OffsetPos{0.0f};
    glm::vec3 EndPos{0.0f};
    // EndPos is usable only while this is true; clearing it makes the next Initialize compute a
    // new point.
    bool initted = false;

    // Computes the end point once, until UnInitialize.
    virtual void Initialize();
    void UnInitialize() { initted = false; }
    // Virtual, like Initialize, so a derived move can supply another end point and still keep the
    // run-once rule.
    virtual glm::vec3 GetEndPos();
};

class YarvBattleMoveClip : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvBattleMoveMixer : public YarvMixerBase {
public:
    TargetSelect targetSelect;
    ActorRef controlledActor;
    // Where the actor stood at the first clip. It receives the weight the clips leave unused, and
    // OnDestroy puts the actor back there.
    glm::vec3 oriPos{0.0f};
    bool isIgnoreMove = false;

    void OnFirstEnterClip(engine::Playable clip) override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;
};

class YarvBattleMoveTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- battle move V2 ----

class YarvBattleMoveV2Data : public engine::CopyableBehaviour<YarvBattleMoveV2Data, YarvBattleMoveData> {
public:
    // Start and end are timed separately, so a move can begin wherever the actor is at clip start
    // yet end at a point fixed when the track started.
    InitTiming BeginPosTiming = InitTiming::TrackStart;
    InitTiming EndPosTiming = InitTiming::TrackStart;
    // When true the actor is left at EndPos as the clip ends; otherwise it goes back to BeginPos.
    bool LeaveAsIs = false;
    glm::vec3 BeginPos{0.0f};
};

class YarvBattleMoveV2Clip : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvBattleMoveV2Mixer : public YarvStateMixer {
public:
    TargetSelect OpTarget;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

private:
    void Record(YarvBattleMoveV2Data* data, InitTiming timing);
    void RecordAll(InitTiming timing);

    ActorRef _actor;
    // Not owned: it points at the data of the clip entered last and is cleared when that clip
    // leaves. Null here, or -1 in _curIdx, stops position updates.
    YarvBattleMoveV2Data* _curClipData = nullptr;
    int _curIdx = -1;
    bool _isFstClip = true;
};

class YarvBattleMoveV2Track : public YarvTrackBase {
public:
    TargetSelect opTarget;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- return ----

class YarvReturnData : public engine::CopyableBehaviour<YarvReturnData, YarvDataBase> {
public:
    // Exponent on clip progress: 0 and 1 move evenly, above 1 starts slowly, and between 0 and 1
    // starts fast.
    float Acceleration = 0;
    // Taken when the clip is entered, whereas ToPos is already taken at mixer init.
    glm::vec3 FromPos{0.0f};
    glm::vec3 ToPos{0.0f};

    glm::vec3 GetCurrentPos(float time, float duration) const;
};

// Unlike the other clips here it does not declare blending, and its mixer works from clip time,
// not weight.
class YarvReturnClip : public YarvClipBase {};

class YarvReturnMixer : public YarvStateMixer {
public:
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    engine::Transform* Owner() const;
};

class YarvReturnTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- rotation ----

class YarvRotationData : public engine::CopyableBehaviour<YarvRotationData, YarvDataBase> {
public:
    // Euler angles in degrees, ignored when isFollow is set; offsetRotation counts in both cases.
    glm::vec3 fixedRotation{0.0f};
    glm::vec3 offsetRotation{0.0f};
    bool isFollow = false;
};

class YarvRotationClip : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvRotationMixer : public YarvMixerBase {
public:
    TargetSelect targetSelect;
    engine::Handle<engine::Transform> controlledTransform;
    glm::quat oriRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void OnInit() override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;
};

class YarvRotationTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- turn to ----

class YarvTurnToData : public engine::CopyableBehaviour<YarvTurnToData, YarvDataBase> {
public:
    VirtualCamTargetSelect targetObject;
    // When set, the rotation comes from m_forceDir and the target position plays no part.
    bool TurnToForceForward = false;
    TargetPosType PosType = TargetPosType::ActorPos;
    // Filled once by Init, so a target that moves later is not tracked.
    glm::vec3 m_targetPosition{0.0f};
    ActorRef operatorActor;
    glm::vec3 m_forceDir{0.0f};

    void Init(const TargetSelect& operatorObject);
    glm::quat GetRotation() const;
    void UpdateRotation(const glm::quat& rotation);
};

class YarvTurnToClip : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTurnToMixer : public YarvMixerBase {
public:
    // Shared by every turn-to mixer, so that turning allocates nothing per frame.
    static inline std::array<glm::quat, 2> TmpQuaternionArr{glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)};

    // Fills the second slot of the blend when fewer than two clips have weight.
    glm::quat m_kOriginRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void SetOperatorObject(const TargetSelect& operatorObject) { _operatorObject = operatorObject; }
    void OnFirstEnterClip(engine::Playable clip) override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;

private:
    // Handed to the Init of each data object, so all clips turn the same actor.
    TargetSelect _operatorObject;
    engine::Handle<engine::SceneObject> _target;
};

class YarvTurnToTrack : public YarvTrackBase {
public:
    TargetSelect operatorObject;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterMovementTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
