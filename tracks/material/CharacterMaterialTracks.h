#pragma once
// The character material tracks: append a material to an actor (CharMatAppend), replace one of its slots
// (CharMatReplace), drive values and keywords of its materials chosen by kind and name (CharMatCtrl), each
// through the actor's reversible operations and undone by id; and the replace-material-2 track that also
// switches the actor's special-effect type (CharacterSpecialEffectCtrl). An append or replace with
// distortion counts the mixer once as a user of the distortion pass while any such clip is in force.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/material/ActorMaterialHelpers.h"
#include "tracks/material/MaterialTracks.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

using YarvGame::Actor::CharacterSpecialEffectType;

class CharMatAppendData : public YarvDataBase {
public:
    CharMatAppendData() = default;
    CharMatAppendData(const CharMatAppendData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<CharMatAppendData>(*this);
    }
    engine::Handle<engine::Material> AppendMaterial;
    std::string ApplyPath;
    bool IncludeInactive = false;
    int32_t AppendIndex = -1;
    bool OnlySkinned = true;
    bool IncludeDistortion = false;
    std::vector<MatPropValue> Operations;
};

class CharMatReplaceData : public YarvDataBase {
public:
    CharMatReplaceData() = default;
    CharMatReplaceData(const CharMatReplaceData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<CharMatReplaceData>(*this);
    }
    engine::Handle<engine::Material> ReplaceMaterial;
    std::string ApplyPath;
    int32_t ReplaceIndex = 0;
    bool IncludeDistortion = false;
    std::vector<MatPropValue> Operations;
};

class CharMatCtrlData : public YarvDataBase {
public:
    CharMatCtrlData() = default;
    CharMatCtrlData(const CharMatCtrlData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<CharMatCtrlData>(*this);
    }
    bool IncludeInactive = false;
    bool ChangeSpecialEffect = false;
    CharacterSpecialEffectType SpecialEffectType = CharacterSpecialEffectType::None;
    MatPropDitherValue DitherValue;
    std::vector<MatPropValue> Operations;
};

struct CharacterEffectOperation {
    bool isChange = false;
    CharacterSpecialEffectType specialEffectProperty = CharacterSpecialEffectType::None;
};

class CharacterSpecialEffectCtrlData : public YarvReplaceMat2Data {
public:
    CharacterSpecialEffectCtrlData() = default;
    CharacterSpecialEffectCtrlData(const CharacterSpecialEffectCtrlData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<CharacterSpecialEffectCtrlData>(*this);
    }
    CharacterEffectOperation characterEffectOperation;
};

// The clip's node path wins over its template's.
template <class D>
class CharMatPathClip : public YarvClipBase {
public:
    std::string ApplyPath;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};
using CharMatAppendClip = CharMatPathClip<CharMatAppendData>;
using CharMatReplaceClip = CharMatPathClip<CharMatReplaceData>;
using CharMatCtrlClip = YarvMaterialClip<CharMatCtrlData>;
using CharacterSpecialEffectCtrlClip = YarvMaterialClip<CharacterSpecialEffectCtrlData>;

// What the append and replace mixers share: the actor's operations from the moment the track is active, one
// append or replacement with its helper per current clip, and the distortion user count.
class CharMatSlotMixer : public YarvStateMixer {
public:
    TargetSelect Select;
    YarvGame::Actor::ActorMaterialCtrl* _matCtrl = nullptr;
    int32_t DistortionCount = 0;

    void OnFirstEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

protected:
    struct Open {
        engine::Playable clip;
        int32_t opId = 0;
        int32_t index = 0;
        bool distortion = false;
        const std::vector<MatPropValue>* operations = nullptr;
        MatPropMixerHelper helper;
    };
    // Null when the clip has nothing to open.
    Open* Start(engine::Playable clip, bool hasMaterial, bool includeDistortion,
                const std::vector<MatPropValue>& operations);
    using OpOn = int32_t (YarvGame::Actor::ActorMaterialCtrl::*)(int32_t, const std::string&);
    // The clip's entries as operations over exactly the copies its append or replacement made.
    void OpenOperations(Open& open, const std::vector<MatPropValue>& operations, OpOn keywordOp, OpOn propOp);
    virtual void Undo(const Open& open) = 0;
    std::vector<std::unique_ptr<Open>> _open;
    engine::Handle<YarvGame::Actor::ActorCtrl> _actor;
};

class CharMatAppendMixer : public CharMatSlotMixer {
public:
    void OnEnterClip(engine::Playable clip) override;

private:
    void Undo(const Open& open) override;
};

class CharMatReplaceMixer : public CharMatSlotMixer {
public:
    void OnEnterClip(engine::Playable clip) override;

private:
    void Undo(const Open& open) override;
};

class CharMatCtrlMixer : public YarvStateMixer {
public:
    enum class ApplyType : int32_t { RawOnly = 0, WithAppend = 1, WithReplace = 2, AllActor = 3 };

    TargetSelect targetSelect;
    bool OnlySkinned = true;
    bool LeaveAsIs = false;
    std::string ApplyPath;
    ApplyType CtrlApplyType = ApplyType::RawOnly;
    ActorMatReplaceHelper::Filter MatFilter;
    CharMatCtrlData* _curData = nullptr;
    std::vector<ActorMatReplaceHelper> _helpers;

    void OnFirstEnterClip(engine::Playable clip) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override { _helpers.clear(); }
};

class CharacterSpecialEffectCtrlMixer : public YarvReplaceMat2Mixer {
public:
    engine::Handle<YarvGame::Actor::ActorCtrl> actorCtrl;
    CharacterSpecialEffectType oriCharacterSpecialEffectType = CharacterSpecialEffectType::None;
    bool is_node = false;

    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class CharMatAppendTrack : public YarvTrackBase {
public:
    YarvTimeline::TargetSelect TargetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

class CharMatReplaceTrack : public YarvTrackBase {
public:
    YarvTimeline::TargetSelect TargetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// The control track's choice of materials: the kind test of its apply type, then its name lists.
struct CharMatNameFilter {
    CharMatCtrlMixer::ApplyType type = CharMatCtrlMixer::ApplyType::RawOnly;
    bool whiteList = false;
    std::vector<std::string> shaderNames;
    std::vector<std::string> matNames;
    bool operator()(engine::Material* material, YarvGame::Actor::MaterialCollector* collector) const;
};

class CharMatCtrlTrack : public YarvTrackBase {
public:
    using ApplyType = CharMatCtrlMixer::ApplyType;

    YarvTimeline::TargetSelect TargetSelect;
    bool OnlySkinnedMeshRenderer = true;
    bool LeaveAsIs = false;
    ApplyType CtrlApplyType = ApplyType::RawOnly;
    std::string ApplyPath;
    bool NameAsWhiteList = false;
    std::vector<std::string> UseShaderNames;
    std::vector<std::string> UseMatNames;
    mutable YarvTimelineCtrl* _tmlCtrl = nullptr;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    CharMatNameFilter Filter() const { return {CtrlApplyType, NameAsWhiteList, UseShaderNames, UseMatNames}; }
};

class CharacterSpecialEffectCtrlTrack : public YarvTrackBase {
public:
    YarvTimeline::TargetSelect targetSelect;
    bool onlySkinnedMeshRenderer = true;
    bool leaveAsIs = false;
    InitTiming beginTiming = InitTiming::TrackStart;
    std::string replacePath;
    mutable engine::Handle<engine::SceneObject> actorRoot;
    mutable bool is_node = false;
    bool useMultiMats = false;
    std::vector<std::string> shaderNames;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // The node at replacePath below the root; sets is_node when the path was given and found.
    engine::SceneObject* GetActor(const YarvTimelineCtrl* ctrl, engine::SceneObject* root) const;
};

void RegisterCharacterMaterialTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
