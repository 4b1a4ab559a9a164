#pragma once
// Tracks that switch things on and off around their clips, or prepare them: the scene-object activation
// track (one selected object, a node below it, or every object under a configuration tag, put back when
// the clip ends), the hide-actor-effect track (an actor's resident effects by slot) and the resource
// preload track, which only declares the animation states a play will need.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "actor/core/ResidentEffects.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "timeline/player/ClipRecordTimingHelper.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// ---- scene-object activation ----

class YarvSceneObjectActivateData : public YarvDataBase {
public:
    YarvSceneObjectActivateData() = default;
    YarvSceneObjectActivateData(const YarvSceneObjectActivateData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvSceneObjectActivateData>(*this);
    }
    bool value = false;
};

class YarvSceneObjectActivateClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvSceneObjectActivateMixer : public YarvStateMixer {
public:
    InitTiming FindTiming = InitTiming::TrackStart;
    TargetSelect targetSelect;
    std::string tagName;
    bool useTag = false;
    bool leaveAsIs = false;
    std::string nodePath;

    void OnInit() override;
    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    engine::SceneObject* actor() const { return actor_.Get(); }

private:
    void Lookup(YarvSceneObjectActivateData*);

    engine::Handle<engine::SceneObject> actor_;
    engine::Handle<YarvGame::Actor::ActorCtrl> actorCtrl_;
    std::vector<engine::Handle<engine::SceneObject>> goArray;
    std::vector<bool> oriValueArray;
    std::unique_ptr<ClipRecordTimingHelper<YarvSceneObjectActivateData>> _timing;
};

class YarvSceneObjectActivateTrack : public YarvTrackBase {
public:
    InitTiming FindTiming = InitTiming::TrackStart;
    bool useTag = false;
    TargetSelect targetSelect;
    std::string simpleTag;
    bool leaveAsIs = false;
    std::string replacePath;
    // The mixer made last.
    mutable YarvSceneObjectActivateMixer* Mixer = nullptr;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // The descendant at `nodePath` below `root` (the root for an empty path; the root, after an error,
    // when the path leads nowhere); none without a root.
    static engine::SceneObject* GetActor(engine::SceneObject* root, const std::string& nodePath,
                                         const YarvTimelineCtrl* ctrl = nullptr);
};

// ---- hide actor effects ----

class YarvHideActorEffectData : public YarvDataBase {
public:
    YarvHideActorEffectData() = default;
    YarvHideActorEffectData(const YarvHideActorEffectData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvHideActorEffectData>(*this);
    }
    TargetSelect Target;
    std::vector<YarvGame::Actor::SpecialEffectType> HideTypes;
    bool LeaveAsIs = false;
};

class YarvHideActorEffectClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvHideActorEffectMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override { Restore(); }
    void OnMixerDestroy() override { Restore(); }

private:
    void Restore();
    engine::Handle<YarvGame::Actor::ActorCtrl> _actorCtrl;
    std::unique_ptr<std::set<YarvGame::Actor::SpecialEffectType>> _hideTypes;
};

class YarvHideActorEffectTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- resource preload ----

class YarvResPreloadTrack : public YarvTrackBase {
public:
    struct AniPreloadInfo {
        std::string AniState;
        TargetSelect Target;
    };
    std::vector<AniPreloadInfo> AniInfos;

    void CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl, std::vector<TmlDynamicAsset>& assetList) const override;
};

void RegisterActivationTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
