/*
 * Declares five families of timeline types, each made of a data behaviour with settings, a clip
 * that makes the playable, a mixer that acts on the scene and a track that makes the mixer. What a
 * mixer saves from the scene sits in its own members, not in the clip or the data, so the undo
 * state belongs to one mixer. Four of the mixers react to clips being entered and left; the
 * head-look mixer declares no such hooks and has its start, its updates and its end. The
 * registration function at the end takes the registry these types are entered in.
 */
#pragma once
// Tracks that place, re-parent, scale or aim actors and their nodes for a clip or a play, each putting back
// what it changed: an actor node at a local position, an object under another parent, a story actor
// blended between authored spots and shown while clips play, an object scaled between two factors by the
// clip's weight, and the weight of an actor's head look.

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "actor/animation/lookat/FastIKLook.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/timeline/ExposedReference.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// ---- actor node position ----

class ActorNodePosData : public YarvDataBase {
public:
    ActorNodePosData() = default;
    ActorNodePosData(const ActorNodePosData&) = default;
    // The copy goes through the defaulted copy constructor, so a member added later is cloned
    // without a change here, provided its type can be copied.
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<ActorNodePosData>(*this);
    }
    TargetSelect Target;
    int32_t Node = 0;
    glm::vec3 Pos{0.0f};
};

class ActorNodePosClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

// Holds a single node and a single position, so it can put back one node at a time: a second
// clip's values would overwrite the first's.
class ActorNodePosMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    engine::Handle<engine::SceneObject> _node;
    glm::vec3 _prevPos{0.0f};
};

class ActorNodePosTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- change parent node ----

class YarvChangeParentNodeData : public YarvDataBase {
public:
    YarvChangeParentNodeData() = default;
    YarvChangeParentNodeData(const YarvChangeParentNodeData&) = default;
    // A clone made after the parent was looked up carries the same resolvedParent handle, since
    // every member is copied as it stands.
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvChangeParentNodeData>(*this);
    }
    TargetSelect targetSelect;
    // Names a scene transform indirectly, because an authored clip cannot hold a scene object
    // itself; the handle below has the result of the lookup.
    engine::ExposedReference<engine::Transform> parent;
    // The reference as resolved for this play.
    engine::Handle<engine::Transform> resolvedParent;
};

class YarvChangeParentNodeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvChangeParentNodeMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    glm::vec3 originalPosition{0.0f};
    // glm's constructor takes w first, so these four numbers are the identity rotation.
    glm::quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Handle<engine::Transform> originalParent;
    // An empty originalParent can also mean that the object stood at the scene root, so it cannot
    // show whether anything was saved; a separate flag can.
    bool recorded_ = false;
};

class YarvChangeParentNodeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- theater actor ----

class YarvTheaterActorClip;

class YarvTheaterActorData : public YarvDataBase {
public:
    YarvTheaterActorData() = default;
    YarvTheaterActorData(const YarvTheaterActorData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTheaterActorData>(*this);
    }
    glm::vec3 actorPos{0.0f};
    glm::vec3 actorRotation{0.0f};
    bool rotCtrl = true;
    bool clipEditor = false;
    // Borrowed, not owned: clones copy the address and point at the same clip, which must
    // therefore outlive the playables that use it.
    const YarvTheaterActorClip* clip = nullptr;
};

class YarvTheaterActorClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    // Tells the timeline that clips of this type may overlap and mix. The node-position and
    // re-parent clips have no such override and keep the base's answer.
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
    // Capture mode writes the pose back into the authored template.
    YarvTheaterActorData* Template() const;
};

class YarvTheaterActorMixer : public YarvStateMixer {
public:
    TargetSelect targetSelect;
    // A handle to the node itself, where the track has an ExposedReference that still needs
    // resolving.
    engine::Handle<engine::Transform> selectNode;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    // Null when no actor is held, so callers must test the result.
    engine::SceneObject* actor() const { return actor_.Get(); }

private:
    // The actor, or none after the warning that names the failed selection.
    engine::SceneObject* Valid();
    void Capture(YarvTheaterActorData& data, engine::SceneObject* actor);

    engine::Handle<engine::SceneObject> actor_;
    bool oriValue = false;
    glm::vec3 oriPos{0.0f};
    glm::vec3 oriRot{0.0f};
};

class YarvTheaterActorTrack : public YarvTrackBase {
public:
    // Starts at index 0 explicitly, while the scale and head-look tracks start with whatever
    // TargetSelect defaults to.
    TargetSelect targetSelect{CmtTarget::Index, 0};
    engine::ExposedReference<engine::Transform> selectNode;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- transform scale ----

class YarvTransScaleData : public YarvDataBase {
public:
    YarvTransScaleData() = default;
    YarvTransScaleData(const YarvTransScaleData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTransScaleData>(*this);
    }
    bool UseEditorScale = false;
    // The authored pair. The run-time pair below differs from it only in the case of one letter
    // (OriginalScale and Originalscale), so a slip between them still compiles and uses the wrong
    // value.
    float OriginalScale = 1.0f;
    float TargetScale = 1.0f;
    // Run-time copies made at the first frame.
    float Originalscale = 1.0f;
    float Targetscale = 1.0f;
    // TargetScale, reporting an editor scale left on in play.
    float ReadTargetScale(const YarvTimelineCtrl* ctrl) const;
};

class YarvTransScaleClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTransScaleMixer : public YarvStateMixer {
public:
    TargetSelect targetSelect;

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    // OnMixerUpdate is not told which clip is active, so the entered one is remembered here for
    // it.
    void OnEnterClip(engine::Playable clip) override { cur_playable = clip; }
    // Clears the remembered clip and nothing else: the object's scale is not touched at this
    // point.
    void OnLeaveClip(engine::Playable clip) override { cur_playable = engine::Playable::Null(); }
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnMixerDestroy() override;

    float curScale() const { return curScale_; }

private:
    engine::Handle<engine::SceneObject> actor;
    // Three components, so an object with uneven scale such as (1, 2, 1) can be remembered
    // exactly; the authored factors and curScale_ are single numbers.
    glm::vec3 rawScale{1.0f};
    float curScale_ = 1.0f;
    engine::Playable cur_playable;
};

class YarvTransScaleTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- head-look weight ----

class YarvFastIKLookControlData : public YarvDataBase {
public:
    YarvFastIKLookControlData() = default;
    YarvFastIKLookControlData(const YarvFastIKLookControlData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvFastIKLookControlData>(*this);
    }
    float weight = 0.0f;
};

class YarvFastIKLookControlClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

// Built on YarvMixerBase rather than YarvStateMixer, so it overrides OnUpdate and OnDestroy where
// the other mixers here use OnMixerUpdate and OnMixerDestroy.
class YarvFastIKLookControlMixer : public YarvMixerBase {
public:
    // The selected object; looked up when the mixer is made, whose player is known only then.
    TargetSelect targetSelect;

    void OnInit() override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;

    // May be null, as when the selected object has no such component; test it before use.
    YarvGame::Runtime::FastIKLook* binding() const;

private:
    engine::Handle<engine::Transform> target;
    engine::Handle<YarvGame::Runtime::FastIKLook> m_TrackBinding;
    float originWeight = 0.0f;
};

class YarvFastIKLookControlTrack : public YarvTrackBase {
public:
    // A selection, despite sharing its name with the mixer's target, which is a transform handle;
    // the mixer's counterpart is targetSelect.
    TargetSelect target;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterPlacementTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
