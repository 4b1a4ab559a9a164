/*
 * Splits each track kind into four classes: a data behaviour with the clip's settings, a clip that
 * makes a playable in a graph, a mixer that holds the state of one play, and a track that makes
 * the mixer for a number of inputs. Four of the mixers build on YarvStateMixer, and three of these
 * react to clips being entered and left; the override mixer builds on YarvMixerBase and works from
 * OnFirstFrame and OnUpdate instead. The override and path mixers also own a private graph, which
 * has to be released with them.
 */
#pragma once
// Tracks that act on an actor's animation: animator states and parameters per clip (YarvAnimatorV2), the
// replacement clips of an override controller played in a private graph (YarvOverrideAnimator), the
// animator switched off while a clip is active (YarvPauseAnimator), a recorded path played on two
// intermediate nodes above the actor (YarvTrackAnimation), and an obsolete track that only warns
// (YarvAnimator). Tracks that name states or clips declare them as dynamic assets, which the player
// prepares on the actor before the play.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/TrackShared.h"

namespace engine {
// The registry is just a reference parameter in this header, so the forward declaration is enough;
// code that calls into it needs the full type.
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// Pointers to IActor are all that is needed here, which keeps its definition out of files that
// include this header.
class IActor;

// ---- states and parameters ----

enum class ControlType : int32_t { CrossFade = 0, SetParameter = 1 };
// The numbers are written out, so a new entry belongs at the end with its own value; renumbering
// would change the meaning of an integer stored earlier.
enum class LeaveOperate : int32_t { Reset = 0, Remain = 1, SetFalseOrZero = 2 };

// Holds a value in tagged form: type tells which of the three slots counts, and the other slots
// keep their defaults. A fresh entry is therefore an Int parameter of 0.
struct ParamInfo {
    std::string name;
    engine::AnimatorControllerParameterType type = engine::AnimatorControllerParameterType::Int;
    float floatValue = 0;
    int32_t intValue = 0;
    bool boolValue = false;
};

class YarvAnimatorV2Data : public YarvDataBase {
public:
    YarvAnimatorV2Data() = default;
    YarvAnimatorV2Data(const YarvAnimatorV2Data&) = default;
    // Goes through the copy constructor, so a new value field reaches the clones without more
    // code. A raw pointer added as a field would be shared by the original and the clone.
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvAnimatorV2Data>(*this);
    }
    ControlType controlType = ControlType::CrossFade;
    bool manualFade = false;
    std::string state;
    float fadeTime = 0;
    // Not read at run time.
    float framelength = 0;
    engine::AnimatorControllerParameterType parameterType = engine::AnimatorControllerParameterType::Int;
    std::string parameter;
    float floatValue = 0;
    int32_t intValue = 0;
    bool boolValue = false;
    // A clip that sets nothing here gets SetFalseOrZero, not the enum's zero value Reset, so
    // value-initialising the enum elsewhere does not give the same default.
    LeaveOperate leaveOperate = LeaveOperate::SetFalseOrZero;
    // The clip's place on the timeline, copied when the playable is made.
    double start = 0;
    double end = 0;
};

class YarvAnimatorV2Clip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvAnimatorV2Mixer : public YarvStateMixer {
public:
    // A raw pointer gives no sign when its actor is gone, unlike the animator handle below, which
    // can be tested.
    IActor* actor = nullptr;
    bool effectedByEvent = false;
    engine::Handle<engine::Animator> animator;
    std::vector<engine::Playable> sortedPlayable;
    // Keyed by the address of the clip's data, so two clips with equal settings still get separate
    // entries, and a key means nothing once that data is destroyed. The map iterates in address
    // order, not in timeline order.
    std::map<const YarvAnimatorV2Data*, std::vector<ParamInfo>> oriParamInfoes;
    // Starts at 1, the ordinary playback speed, so the field never holds a stopped speed merely
    // because nothing has been recorded yet.
    float oriAnimatorSpeed = 1;
    bool isSpeedChanged = false;

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnGraphStart(engine::Playable playable) override;
    void OnGraphStop(engine::Playable playable) override;
    // Not marked override, unlike the callbacks above: it takes the new speed as a plain argument
    // and has to be connected to whatever reports speed changes.
    void OnSpeedChange(float speed);

    // Asks the handle at each call instead of keeping a flag, so the answer can change during a
    // play; test it again rather than storing the result.
    bool IsValid() const { return static_cast<bool>(animator); }

private:
    void SortData();
    void CalculateFadeTime();
    void RecordOriParameterValue(const YarvAnimatorV2Data& data);
    bool subscribed_ = false;
    bool speedTaken_ = false;
};

class YarvAnimatorV2Track : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    // The other track spells this effectedByEventTrack. They are separate members, so code that
    // handles both tracks must use each name as it stands.
    bool EffectedByEventTrack = false;
    // Const, so one track can make several mixers; whatever changes during a play belongs in the
    // mixer and not in the track.
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // Hands its results out through assetList, which belongs to the caller. As this runs before
    // the play, it can rely on the track and its clips but not on mixer state.
    void CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl, std::vector<TmlDynamicAsset>& assetList) const override;
};

// ---- override controller clips ----

class YarvOverrideAnimatorData : public YarvDataBase {
public:
    YarvOverrideAnimatorData() = default;
    YarvOverrideAnimatorData(const YarvOverrideAnimatorData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvOverrideAnimatorData>(*this);
    }
    // A name, unlike the handle in YarvTrackAnimationData, so the clip has to be found by this
    // name before it can be played.
    std::string OverrideClipName;
};

class YarvOverrideAnimatorClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override {
        // The flags are joined as integers because a scoped enum has no built-in | operator. If
        // the two were 1 and 2, the result would be 3, which needs no enumerator of its own.
        return static_cast<engine::ClipCaps>(static_cast<uint32_t>(engine::ClipCaps::Blending) |
                                             static_cast<uint32_t>(engine::ClipCaps::ClipIn));
    }
};

class YarvOverrideAnimatorMixer : public YarvMixerBase {
public:
    IActor* actor = nullptr;
    bool effectedByEvent = false;
    engine::Handle<engine::Animator> animator;
    // A list of pairs, not a map: it keeps its order, finding a clip means a scan, and nothing in
    // the container stops a clip from appearing twice.
    std::vector<std::pair<engine::Handle<engine::AnimationClip>, engine::Handle<engine::AnimationClip>>> overrides;
    std::unique_ptr<engine::PlayableGraph> playableGraph;
    // Declared after playableGraph, and members are destroyed in reverse order, so this goes
    // before the graph when the mixer itself is destroyed. Keep the two in this order.
    engine::Playable mixerPlayable;

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    // The clean-up hook here is OnDestroy, while YarvTrackAnimationMixer, with its different base,
    // uses OnMixerDestroy.
    void OnDestroy() override;
    void OnGraphStart(engine::Playable playable) override;
    void OnGraphStop(engine::Playable playable) override;
    void OnSpeedChange(float speed);

private:
    bool subscribed_ = false;
};

class YarvOverrideAnimatorTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    bool effectedByEventTrack = false;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    void CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl, std::vector<TmlDynamicAsset>& assetList) const override;
};

// ---- animator paused ----

class YarvPauseAnimatorData : public YarvDataBase {
public:
    // There are no fields to copy: the clip's extent on the timeline is all the information this
    // track needs.
    YarvPauseAnimatorData() = default;
    YarvPauseAnimatorData(const YarvPauseAnimatorData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvPauseAnimatorData>(*this);
    }
};

class YarvPauseAnimatorClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvPauseAnimatorMixer : public YarvStateMixer {
public:
    // Kept in the mixer as well as in the track, unlike the other mixers here, which carry just
    // the actor.
    TargetSelect targetSelect;
    IActor* actor = nullptr;
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void Show(bool isShow) override;

private:
    // The mixer stores no animator, so code that needs one asks here again instead of keeping a
    // raw pointer from one callback to the next.
    engine::Animator* AnimatorOf() const;
};

class YarvPauseAnimatorTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- recorded path ----

class YarvTrackAnimationData : public YarvDataBase {
public:
    YarvTrackAnimationData() = default;
    YarvTrackAnimationData(const YarvTrackAnimationData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTrackAnimationData>(*this);
    }
    engine::Handle<engine::AnimationClip> animClip;
};

class YarvTrackAnimationClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvTrackAnimationMixer : public YarvStateMixer {
public:
    IActor* actor = nullptr;
    engine::Handle<engine::Transform> actParent;
    engine::Handle<engine::SceneObject> dynamicObject;
    engine::Handle<engine::SceneObject> animationParent;
    glm::vec3 initPosition{0.0f};
    // The glm constructor takes w first, so this is the identity. Writing 0, 0, 0, 1 instead would
    // be a half turn about z.
    glm::quat initRotation{1, 0, 0, 0};
    // The actor's own scale at entry: a pooled actor may be spawned at another size than one.
    glm::vec3 initScale{1.0f};
    // Separate from the graph that runs this mixer and owned here, so its lifetime is the mixer's
    // concern; DestroyGraph is the place for its release.
    std::unique_ptr<engine::PlayableGraph> graph;
    engine::Handle<engine::Animator> animator;
    engine::Playable animationMixerPlayable;
    bool isIgnoreMove = false;

    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
    void OnMixerDestroy() override;

private:
    void InitRelations();
    void DestroyGraph();
    // Puts the actor back where it was at entry (its parent, or the scene root when it had none).
    void RestoreActor();
    engine::SceneObject* ActorObject() const;
    // Needed beside actParent, since an empty handle alone would not tell an actor that had no
    // parent at entry from one whose parent has gone since.
    bool hadParent_ = false;
};

class YarvTrackAnimationTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- obsolete ----

class YarvAnimatorData : public YarvDataBase {
public:
    YarvAnimatorData() = default;
    YarvAnimatorData(const YarvAnimatorData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvAnimatorData>(*this);
    }
    // Not read at run time.
    bool playForTarget = false;
    std::string stateName;
};

class YarvAnimatorClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

// Overrides no callback, so entering and leaving a clip does no more than YarvStateMixer does by
// itself.
class YarvAnimatorMixer : public YarvStateMixer {
public:
    IActor* actor = nullptr;
};

class YarvAnimatorTrack : public YarvTrackBase {
public:
    using TrackColor = ObsoleteTrackColor;
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// Has to run before timelines that use these tracks are read, as the registry is what ties type
// names to these classes.
void RegisterAnimatorTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
