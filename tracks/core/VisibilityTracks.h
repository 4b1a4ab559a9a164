#pragma once
// Tracks that show or hide things while their clips are entered and undo it when they are left: components
// of a named type on a target (YarvBehaviourActivate), one actor (YarvHideActor), and, in battle, health
// bars, pets and roles through the scripts' "Battle" table (YarvHideHPBar, YarvHidePets).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/TrackShared.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IActor;

// ---- components switched on and off ----

class YarvBehaviourActivateData : public YarvDataBase {
public:
    YarvBehaviourActivateData() = default;
    YarvBehaviourActivateData(const YarvBehaviourActivateData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvBehaviourActivateData>(*this);
    }
    bool value = false;
};

class YarvBehaviourActivateClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvBehaviourActivateMixer : public YarvStateMixer {
public:
    engine::Handle<engine::SceneObject> actor;
    std::string componentType;
    bool includChildren = false;
    bool allComponent = false;
    bool leaveAsIs = false;
    std::vector<engine::Handle<engine::Component>> behaviours;
    bool isValid = true;
    // Each component's enabled state before the first processed frame, in the order found.
    std::vector<std::pair<engine::Handle<engine::Component>, bool>> oriValues;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    void GetBehaviours(engine::SceneObject* root);
};

class YarvBehaviourActivateTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    std::string componentType;
    bool includChildren = false;
    bool allComponent = false;
    bool leaveAsIs = false;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// A component of `object` of that type name (short or qualified) that can be switched on and off.
engine::Component* FindSwitchableComponent(engine::SceneObject* object, const std::string& typeName);

// ---- one actor hidden ----

class YarvHideActorData : public YarvDataBase {
public:
    YarvHideActorData() = default;
    YarvHideActorData(const YarvHideActorData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvHideActorData>(*this);
    }
    TargetSelect Target;
    bool LeaveAsIs = false;
};

class YarvHideActorClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvHideActorMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

private:
    struct Hidden {
        const YarvDataBase* clip;
        IActor* actor;
        engine::Handle<engine::SceneObject> object;  // the actor's, so that a destroyed one is left alone
    };
    static void ShowAgain(const Hidden& hidden);
    // The actor each entered clip hid, so that each leave shows its own one again.
    std::vector<Hidden> _targets;
};

class YarvHideActorTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- health bars ----

enum class HideHPSelection : int32_t {
    SELF_ALL = 0,
    TARGET_ALL = 1,
    ENEMY_ALL = 2,
    SELF_OTHER = 3,
    BOTH = 4,
    TARGET_OTHER = 5,
    SELF = 6,
    TARGET = 7,
};

class YarvHideHPBarData : public YarvDataBase {
public:
    YarvHideHPBarData() = default;
    YarvHideHPBarData(const YarvHideHPBarData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvHideHPBarData>(*this);
    }
    HideHPSelection hideSelection = HideHPSelection::SELF_ALL;
};

class YarvHideHPBarClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvHideHPBarMixer : public YarvStateMixer {
public:
    int32_t ownerForce = -1;
    int32_t ownerFormationId = -1;
    int32_t targetForce = -1;
    int32_t targetFormationId = -1;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    void Hide(const YarvHideHPBarData& data, bool isHide);
};

class YarvHideHPBarTrack : public YarvTrackBase {
public:
    using TrackColor = BattleOnlyTrackColor;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- pets and roles ----

enum class HideSelection : int32_t {
    SELF_OTHER = 0,
    TARGET_FORCE = 1,
    BOTH = 2,
    TARGET_OTHER = 3,
    SELF = 4,
    TARGET = 5,
    ENEMY_FORCE = 6,
    SELF_ROLE = 7,
    TARGET_ROLE = 8,
};

class YarvHidePetsData : public YarvDataBase {
public:
    YarvHidePetsData() = default;
    YarvHidePetsData(const YarvHidePetsData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvHidePetsData>(*this);
    }
    HideSelection HideType = HideSelection::SELF_OTHER;
    // Not read at run time.
    int32_t index = 0;
};

class YarvHidePetsClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvHidePetsMixer : public YarvStateMixer {
public:
    int32_t ownerForce = -1;
    int32_t targetForce = -1;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    void Hide(const YarvHidePetsData& data, bool isHide);
};

class YarvHidePetsTrack : public YarvTrackBase {
public:
    using TrackColor = BattleOnlyTrackColor;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterVisibilityTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
