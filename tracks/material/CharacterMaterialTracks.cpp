/*
 * Turns authored character material clips into operations on an actor's material control and takes
 * them back when the clips leave. Each track builds a mixer and copies its settings into it; the
 * mixer finds the actor on first entry, opens operations on clip entry, drives their curves on
 * each mixer update and undoes them on leave. Append and replace share a base that keeps one
 * record per open clip, while the control mixer keeps one helper per actor and a single current
 * clip. The last part describes the fields of tracks, clips and behaviours to the type registry,
 * so that authored data can be read into them.
 */
#include "tracks/material/CharacterMaterialTracks.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/timeline/TimelineTypes.h"
#include "render/distortion/DistortionPassFeature.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "timeline/player/YarvTmlPool.h"
#include "tracks/frame/FamilyFrame.h"

namespace YarvTimeline {

using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::ActorMaterialCtrl;
using YarvGame::Rendering::DistortionPassFeature;

namespace {

// The cast yields null both when the selection finds nothing and when it finds something other
// than an ActorCtrl, so callers have one null test for both cases.
ActorCtrl* ActorOf(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    return dynamic_cast<ActorCtrl*>(YarvTimelineUtils::GetActor(select, ctrl));
}

// Matches whole strings, case included, by a linear search; an empty list contains nothing, which
// the name filter below relies on.
bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

template <class D>
engine::Playable CharMatPathClip<D>::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<D>(graph, *this);
    // The assignment is unconditional, so an empty path on the clip also replaces the path that
    // came with the template data.
    if (D* data = playable.GetBehaviourAs<D>()) data->ApplyPath = ApplyPath;
    return playable;
}
// The template's body lives in this source file, so each data type used with it needs an explicit
// instantiation here, or other translation units fail to link.
template class CharMatPathClip<CharMatAppendData>;
template class CharMatPathClip<CharMatReplaceData>;

// ---- append and replace ----

void CharMatSlotMixer::OnFirstEnterClip(engine::Playable) {
    // The actor and its material control are looked up here and reused by the later clips. This
    // has to run before the first OnEnterClip, because Start opens nothing while either is null.
    ActorCtrl* actor = ActorOf(Select, timelineCtrl);
    _actor = engine::Handle<ActorCtrl>(actor);
    _matCtrl = actor ? actor->MatCtrl() : nullptr;
}

// Records the clip before its append or replacement exists; the caller then fills in opId, which
// is 0 until that point. The returned pointer is borrowed from _open. It survives growth of the
// vector, since the elements are unique_ptrs, and ends when the clip leaves.
CharMatSlotMixer::Open* CharMatSlotMixer::Start(engine::Playable clip, bool hasMaterial, bool includeDistortion,
                                                const std::vector<MatPropValue>& operations) {
    // A clip turned away here has no record, so OnLeaveClip will not find it and does nothing for
    // it.
    if (!_matCtrl || !_actor || !hasMaterial) return nullptr;
    auto open = std::make_unique<Open>();
    open->clip = clip;
    // The list is not copied: the record points into the clip's own behaviour data, which must
    // therefore outlive the record and keep the vector in place.
    open->operations = &operations;
    open->helper.Begin(clip, _matCtrl);
    if (includeDistortion) {
        // One user per mixer while any of its clips with distortion is in force.
        if (DistortionCount == 0) {
            DistortionPassFeature::AddCount();
            DistortionCount = 1;
        }
        // Set for each clip that asks for distortion, even when an earlier one already raised the
        // count; the last such clip to leave can then be recognised.
        open->distortion = true;
    }
    _open.push_back(std::move(open));
    return _open.back().get();
}

// Walks the entries once for both kinds of mixer; the two member pointers choose between the
// append and the replace variants of the material control's calls. Each call receives the clip's
// operation id, so opId must already hold a valid one. The ids that come back go to the helper
// under the entry's name, for later updates and cancelling.
void CharMatSlotMixer::OpenOperations(Open& open, const std::vector<MatPropValue>& operations, OpOn keywordOp,
                                      OpOn propOp) {
    // Entries with an empty name are not skipped here: the copies the clip made are all they can reach.
    for (const MatPropValue& entry : operations) {
        if (entry.ValueType == MatPropValueType::Keyword) {
            open.helper.AddKwOp(entry.PropName, (_matCtrl->*keywordOp)(open.opId, entry.PropName), entry.BoolValue);
        } else {
            const int32_t id = (_matCtrl->*propOp)(open.opId, entry.PropName);
            open.helper.AddPropOp(entry.PropName, id);
            // Keyword entries carry just an on/off state, which AddKwOp takes directly; the other
            // value types have their starting state set up here from the entry.
            CharMatExt::InitTmlPropOp(_matCtrl, id, entry);
        }
    }
}

void CharMatSlotMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!_actor) return;
    // Clips that overlap each have their own record and helper, so all of them are driven in the
    // order they were entered.
    for (const auto& open : _open)
        if (open->operations) open->helper.Update(*open->operations);
}

// Undoes one clip. Its record is taken out of _open first, so the test for remaining distortion
// users sees the other clips alone. Example: clips A and B both use distortion and overlap. A
// raises DistortionCount from 0 to 1 and B leaves it at 1; when A leaves, B still counts as a
// user, and when B leaves, the count returns to 0 with one RemoveCount.
void CharMatSlotMixer::OnLeaveClip(engine::Playable clip) {
    auto at = std::find_if(_open.begin(), _open.end(), [&](const auto& o) { return o->clip == clip; });
    if (at == _open.end()) return;
    std::unique_ptr<Open> open = std::move(*at);
    _open.erase(at);
    if (_matCtrl && _actor) {
        // The entries' operations end before the append or replacement is undone, because they act
        // on the material copies which that step made.
        open->helper.End(false);
        // Skips both the initial 0 and the -1 of a failed append or replacement; neither names
        // anything to undo.
        if (open->opId > 0) Undo(*open);
    }
    // Kept outside the actor test above, so that the distortion pass is released even if the actor
    // has gone in the meantime.
    const bool stillUsed = std::any_of(_open.begin(), _open.end(), [](const auto& o) { return o->distortion; });
    if (open->distortion && !stillUsed) {
        for (; DistortionCount > 0; --DistortionCount) DistortionPassFeature::RemoveCount();
    }
}

// Start comes first, so the record, and with it any distortion use, exists before the append is
// tried.
void CharMatAppendMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<CharMatAppendData>();
    if (!data) return;
    Open* open = Start(clip, data->AppendMaterial.Get() != nullptr, data->IncludeDistortion, data->Operations);
    if (!open) return;
    open->opId = _matCtrl->AppendMaterial(data->AppendMaterial.Get(), data->ApplyPath, data->OnlySkinned,
                                          data->IncludeInactive, data->AppendIndex);
    // After a failed append the record stays in _open with opId -1. No entry operations are
    // opened, and leaving the clip still releases its distortion use without calling Undo.
    if (open->opId == -1) return;
    OpenOperations(*open, data->Operations, &ActorMaterialCtrl::GetAppendKeywordOp,
                   &ActorMaterialCtrl::GetAppendPropOp);
}

// Reached from OnLeaveClip, once the helper has ended and opId is known to be above 0.
void CharMatAppendMixer::Undo(const Open& open) { _matCtrl->DestroyAppend(open.opId); }

void CharMatReplaceMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<CharMatReplaceData>();
    if (!data) return;
    Open* open = Start(clip, data->ReplaceMaterial.Get() != nullptr, data->IncludeDistortion, data->Operations);
    if (!open) return;
    // The slot index is stored with the record because CancelReplace needs it together with the
    // id, and Undo receives nothing but the record.
    open->index = data->ReplaceIndex;
    open->opId = _matCtrl->ReplaceMaterial(data->ReplaceMaterial.Get(), data->ApplyPath, data->ReplaceIndex);
    if (open->opId == -1) return;
    OpenOperations(*open, data->Operations, &ActorMaterialCtrl::GetReplaceKeywordOp,
                   &ActorMaterialCtrl::GetReplacePropOp);
}

void CharMatReplaceMixer::Undo(const Open& open) { _matCtrl->CancelReplace(open.opId, open.index); }

// ---- control ----

void CharMatCtrlMixer::OnFirstEnterClip(engine::Playable) {
    // Helpers that are still present belong to an activation that OnMixerUpdate has not cleared
    // yet; they are reused, not doubled.
    if (!_helpers.empty()) return;
    ActorCtrl* actor = ActorOf(targetSelect, timelineCtrl);
    if (!actor) {
        const engine::SceneObject* player = timelineCtrl ? timelineCtrl->sceneObject() : nullptr;
        // Without an actor the list of helpers stays empty, and OnEnterClip then returns before it
        // sets _curData, so the whole track stays idle after this message.
        TMLDebug::LogError(timelineCtrl, "TML【" + (player ? player->name() : std::string()) +
                                             "】不是Actor类型，使用了角色专属轨道！");
        return;
    }
    // With AllActor, each ActorCtrl found from the actor's scene object gets its own helper with
    // its own operation ids. The other apply types use one helper and differ only in what the
    // material filter accepts.
    if (CtrlApplyType == ApplyType::AllActor) {
        for (ActorCtrl* each : actor->sceneObject()->GetComponentsInChildren<ActorCtrl>(true))
            _helpers.emplace_back(each, MatFilter);
    } else {
        _helpers.emplace_back(actor, MatFilter);
    }
}

void CharMatCtrlMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<CharMatCtrlData>();
    if (_helpers.empty() || !data) return;
    // A borrowed pointer to the clip's behaviour; updates and the leave step read the entries and
    // dither values through it until it is reset to null.
    _curData = data;
    for (ActorMatReplaceHelper& helper : _helpers) helper.OnEnter(clip, *data, OnlySkinned, ApplyPath);
}

void CharMatCtrlMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // After a leave without a new entry _curData is null, so this step is skipped and only the
    // clearing below can still happen.
    if (_curData)
        for (ActorMatReplaceHelper& helper : _helpers) helper.Update(_curData->Operations, _curData->DitherValue);
    // Kept while any clip is current, so that a clip entered in the frame the previous one left still has
    // them; the next activation makes new ones (and takes the dither opacity afresh).
    if (currentPlayables.empty()) _helpers.clear();
}

void CharMatCtrlMixer::OnLeaveClip(engine::Playable) {
    // Null when entry was refused for lack of helpers or data, so there is nothing to take back.
    if (!_curData) return;
    for (ActorMatReplaceHelper& helper : _helpers)
        helper.OnLeave(LeaveAsIs, _curData->ChangeSpecialEffect, _curData->DitherValue);
    _curData = nullptr;
}

// ---- special effect ----

void CharacterSpecialEffectCtrlMixer::OnEnterClip(engine::Playable clip) {
    // The base mixer's material work is done first, and also for clips that do not change the
    // special-effect type.
    YarvReplaceMat2Mixer::OnEnterClip(clip);
    auto* data = clip.GetBehaviourAs<CharacterSpecialEffectCtrlData>();
    ActorCtrl* actor = actorCtrl.Get();
    if (!data || !data->characterEffectOperation.isChange || !actor) return;
    // Must be read before the type is set below, as this is the value OnLeaveClip restores.
    oriCharacterSpecialEffectType = actor->SpecialEffect();
    const CharacterSpecialEffectType type = data->characterEffectOperation.specialEffectProperty;
    // The local variable hides the inherited member of the same name, hence the explicit this: the
    // member holds the target scene object, the local the ActorCtrl.
    engine::SceneObject* node = this->actor.Get();
    if (is_node && node)
        actor->SetSpecialEffectTrans(node->transform(), type);
    else
        actor->SetSpecialEffect(type);
}

void CharacterSpecialEffectCtrlMixer::OnLeaveClip(engine::Playable clip) {
    YarvReplaceMat2Mixer::OnLeaveClip(clip);
    auto* data = clip.GetBehaviourAs<CharacterSpecialEffectCtrlData>();
    ActorCtrl* actor = actorCtrl.Get();
    // Apart from leaveAsIs these are the conditions of OnEnterClip, so the stored type is used
    // only for a clip that asked for a change. With leaveAsIs the clip's type stays on the actor.
    if (!data || !data->characterEffectOperation.isChange || !actor || leaveAsIs) return;
    engine::SceneObject* node = this->actor.Get();
    if (is_node && node) actor->SetSpecialEffectTrans(node->transform(), oriCharacterSpecialEffectType);
    actor->SetSpecialEffect(oriCharacterSpecialEffectType);
}

// ---- tracks ----

engine::Playable CharMatAppendTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                      int inputCount) const {
    return CreateMixer<CharMatAppendMixer>(graph, inputCount, [&](CharMatAppendMixer& m) { m.Select = TargetSelect; });
}

engine::Playable CharMatReplaceTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<CharMatReplaceMixer>(graph, inputCount,
                                            [&](CharMatReplaceMixer& m) { m.Select = TargetSelect; });
}

// Decides in two stages: first by the material's kind, then by its name and its shader's name.
// Both stages must accept it, so a listed name cannot bring back a material that its kind rules
// out.
bool CharMatNameFilter::operator()(engine::Material* material, YarvGame::Actor::MaterialCollector* collector) const {
    using ApplyType = CharMatCtrlMixer::ApplyType;
    if (!material) return false;
    // Without a collector the kind of a material cannot be told, so the decision rests on the
    // names alone.
    if (collector) {
        const bool replaced = collector->IsReplacedMat(material);
        const bool appended = collector->IsAppendMat(material);
        switch (type) {
            case ApplyType::RawOnly:
            case ApplyType::AllActor:
                if (replaced || appended) return false;
                break;
            // Accepts original and appended materials. WithReplace below is its mirror: original
            // and replaced ones pass, appended ones do not.
            case ApplyType::WithAppend:
                if (replaced) return false;
                break;
            case ApplyType::WithReplace:
                if (appended) return false;
                break;
        }
    }
    const std::string& shader = YarvTmlPool::GetShaderName(material->shader.Get());
    if (whiteList) {
        // Kept as authored content relies on it: the names listed are the ones left alone.
        return !Contains(matNames, material->name()) && !Contains(shaderNames, shader);
    }
    // Outside whitelist mode the two lists add up: either match is enough. With matNames {"Hair"}
    // and shaderNames {"Toon"}, a material named Hair passes whatever its shader, and one named
    // Face passes only if its shader is Toon.
    if (Contains(matNames, material->name())) return true;
    if (!shaderNames.empty()) return Contains(shaderNames, shader);
    // Reached when no shader is listed and the material name did not match. With both lists empty
    // every material passes; with matNames {"Hair"} alone, Face is refused.
    return matNames.empty();
}

engine::Playable CharMatCtrlTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                    int inputCount) const {
    _tmlCtrl = PlayerOn(owner);
    // The lambda captures by reference, so it must have run by the time CreateMixer returns.
    return CreateMixer<CharMatCtrlMixer>(graph, inputCount, [&](CharMatCtrlMixer& m) {
        m.targetSelect = TargetSelect;
        m.OnlySkinned = OnlySkinnedMeshRenderer;
        m.LeaveAsIs = LeaveAsIs;
        m.ApplyPath = ApplyPath;
        m.CtrlApplyType = CtrlApplyType;
        // Filter() copies the type and both name lists, so the mixer's predicate does not refer
        // back to the track.
        m.MatFilter = Filter();
    });
}

engine::SceneObject* CharacterSpecialEffectCtrlTrack::GetActor(const YarvTimelineCtrl* ctrl,
                                                               engine::SceneObject* root) const {
    // False for a missing root, an empty path or a path that is not found. The mixer uses the flag
    // to choose between setting the effect on a node's transform and setting it on the actor as a
    // whole.
    is_node = root && !replacePath.empty() && root->transform()->Find(replacePath) != nullptr;
    return FindNodeByPath(ctrl, "CharacterSpecialEffectCtrlTrack", root, replacePath);
}

engine::Playable CharacterSpecialEffectCtrlTrack::CreateTrackMixer(engine::PlayableGraph& graph,
                                                                   engine::SceneObject* owner, int inputCount) const {
    YarvTimelineCtrl* ctrl = PlayerOn(owner);
    return CreateMixer<CharacterSpecialEffectCtrlMixer>(graph, inputCount, [&](CharacterSpecialEffectCtrlMixer& m) {
        // An exception while resolving the target is logged with the track's name and goes no
        // further, so the mixer is still returned; fields not yet assigned at that point keep
        // their defaults.
        try {
            actorRoot = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, ctrl));
            engine::SceneObject* root = actorRoot.Get();
            ActorCtrl* actor = root ? root->GetComponentInChildren<ActorCtrl>() : nullptr;
            m.actorCtrl = engine::Handle<ActorCtrl>(actor);
            // Has to come before is_node is copied on the next line, because this call is what
            // sets the track's flag.
            engine::SceneObject* node = GetActor(ctrl, root);
            m.is_node = is_node;
            YarvGame::Actor::MaterialCollector* collector = nullptr;
            if (actor) {
                // The collector is read after InitRenders. It stays null when there is no actor or
                // the actor has no material control, and null is then what SetFields receives.
                actor->InitRenders();
                collector = actor->MatCtrl() ? actor->MatCtrl()->Collector : nullptr;
            }
            m.SetFields(onlySkinnedMeshRenderer, leaveAsIs, node, collector);
            m.useMultiMats = useMultiMats;
            m.chooseShaders = shaderNames;
            m.BeginTiming = beginTiming;
        } catch (const std::exception& e) {
            TMLDebug::LogError(ctrl, fmt::format("CharacterSpecialEffectCtrlTrack: {}", name));
            TMLDebug::LogError(ctrl, e.what());
        }
    });
}

// ---- reading ----

namespace {

// The table is built on the first call and kept for the life of the program, so references to it
// stay valid. Its keys are the field names of the authored data: renaming a member is free,
// changing a key is not.
const engine::fields::Members<MatPropValue>& MatPropValueMembers() {
    static const engine::fields::Members<MatPropValue> members = [] {
        using engine::fields::Value;
        using M = MatPropValue;
        engine::fields::Members<M> m;
        m["ValueType"] = Value(&M::ValueType);
        m["PropName"] = Value(&M::PropName);
        m["FloatValue"] = Value(&M::FloatValue);
        m["ColorValue"] = Value(&M::ColorValue);
        m["VectorValue"] = Value(&M::VectorValue);
        m["BoolValue"] = Value(&M::BoolValue);
        // CurveValue() supplies a setter for a bare curve; the lambda keeps it and applies it to
        // the Curve member of the record being read.
        m["Curve"] = [setter = CurveValue()](M& o, const engine::FieldValue& v) { return setter(o.Curve, v); };
        m["UseBeginValue"] = Value(&M::UseBeginValue);
        m["FloatBegin"] = Value(&M::FloatBegin);
        m["VectorBegin"] = Value(&M::VectorBegin);
        return m;
    }();
    return members;
}

const engine::fields::Members<MatPropDitherValue>& DitherMembers() {
    static const engine::fields::Members<MatPropDitherValue> members = [] {
        using engine::fields::Value;
        using M = MatPropDitherValue;
        engine::fields::Members<M> m;
        m["SetValue"] = Value(&M::SetValue);
        m["UseBeginValue"] = Value(&M::UseBeginValue);
        m["BeginValue"] = Value(&M::BeginValue);
        m["FloatValue"] = Value(&M::FloatValue);
        m["Curve"] = [setter = CurveValue()](M& o, const engine::FieldValue& v) { return setter(o.Curve, v); };
        return m;
    }();
    return members;
}

// Describes the nested record of the special-effect data, which RecordOf below reads as a single
// field.
const engine::fields::Members<CharacterEffectOperation>& EffectOperationMembers() {
    static const engine::fields::Members<CharacterEffectOperation> members = [] {
        engine::fields::Members<CharacterEffectOperation> m;
        m["isChange"] = engine::fields::Value(&CharacterEffectOperation::isChange);
        m["specialEffectProperty"] = engine::fields::Value(&CharacterEffectOperation::specialEffectProperty);
        return m;
    }();
    return members;
}

}  // namespace

// Has to run before assets with these types are read. Plain members are given by pointer, while
// nested records and lists go through RecordOf, FieldOf and a member table. Their template
// argument is the base class the registry works with: TrackAsset for tracks, PlayableBehaviour for
// clip data.
void RegisterCharacterMaterialTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    // One table serves the append, replace and control data, so a field added to
    // MatPropValueMembers becomes readable in all three.
    const auto& ops = MatPropValueMembers();

    types.AddTrack<CharMatAppendTrack>("CharMatAppendTrack")
        .Field("TargetSelect", RecordOf<T>(&CharMatAppendTrack::TargetSelect, TargetSelectMembers()));
    // ApplyPath is registered for the clip and again for its data; CreatePlayable copies the
    // clip's value over the other.
    types.AddClip<CharMatAppendClip>("CharMatAppendClip").Field("ApplyPath", &CharMatAppendClip::ApplyPath);
    types.AddBehaviour<CharMatAppendData>("CharMatAppendData")
        .Field("ApplyPath", &CharMatAppendData::ApplyPath)
        .Field("IncludeInactive", &CharMatAppendData::IncludeInactive)
        .Field("AppendIndex", &CharMatAppendData::AppendIndex)
        .Field("OnlySkinned", &CharMatAppendData::OnlySkinned)
        .Field("IncludeDistortion", &CharMatAppendData::IncludeDistortion)
        .Field("Operations", FieldOf<B>(&CharMatAppendData::Operations, RecordList<MatPropValue>(ops)));

    types.AddTrack<CharMatReplaceTrack>("CharMatReplaceTrack")
        .Field("TargetSelect", RecordOf<T>(&CharMatReplaceTrack::TargetSelect, TargetSelectMembers()));
    types.AddClip<CharMatReplaceClip>("CharMatReplaceClip").Field("ApplyPath", &CharMatReplaceClip::ApplyPath);
    types.AddBehaviour<CharMatReplaceData>("CharMatReplaceData")
        .Field("ApplyPath", &CharMatReplaceData::ApplyPath)
        .Field("ReplaceIndex", &CharMatReplaceData::ReplaceIndex)
        .Field("IncludeDistortion", &CharMatReplaceData::IncludeDistortion)
        .Field("Operations", FieldOf<B>(&CharMatReplaceData::Operations, RecordList<MatPropValue>(ops)));

    using C = CharMatCtrlTrack;
    // UseShaderNames, UseMatNames, NameAsWhiteList and CtrlApplyType are the authored inputs that
    // Filter() packs into the material predicate.
    types.AddTrack<C>("CharMatCtrlTrack")
        .Field("TargetSelect", RecordOf<T>(&C::TargetSelect, TargetSelectMembers()))
        .Field("OnlySkinnedMeshRenderer", &C::OnlySkinnedMeshRenderer)
        .Field("LeaveAsIs", &C::LeaveAsIs)
        .Field("CtrlApplyType", &C::CtrlApplyType)
        .Field("ApplyPath", &C::ApplyPath)
        .Field("NameAsWhiteList", &C::NameAsWhiteList)
        .Field("UseShaderNames", FieldOf<T>(&C::UseShaderNames, StringList()))
        .Field("UseMatNames", FieldOf<T>(&C::UseMatNames, StringList()));
    types.AddClip<CharMatCtrlClip>("CharMatCtrlClip");
    types.AddBehaviour<CharMatCtrlData>("CharMatCtrlData")
        .Field("IncludeInactive", &CharMatCtrlData::IncludeInactive)
        .Field("ChangeSpecialEffect", &CharMatCtrlData::ChangeSpecialEffect)
        .Field("SpecialEffectType", &CharMatCtrlData::SpecialEffectType)
        .Field("DitherValue", RecordOf<B>(&CharMatCtrlData::DitherValue, DitherMembers()))
        .Field("Operations", FieldOf<B>(&CharMatCtrlData::Operations, RecordList<MatPropValue>(ops)));

    using S = CharacterSpecialEffectCtrlTrack;
    // Field names here start in lower case, unlike those of the three tracks above; they follow
    // the member names and must match the authored data exactly.
    types.AddTrack<S>("CharacterSpecialEffectCtrlTrack")
        .Field("targetSelect", RecordOf<T>(&S::targetSelect, TargetSelectMembers()))
        .Field("onlySkinnedMeshRenderer", &S::onlySkinnedMeshRenderer)
        .Field("leaveAsIs", &S::leaveAsIs)
        .Field("beginTiming", &S::beginTiming)
        .Field("replacePath", &S::replacePath)
        .Field("useMultiMats", &S::useMultiMats)
        .Field("shaderNames", FieldOf<T>(&S::shaderNames, StringList()));
    types.AddClip<CharacterSpecialEffectCtrlClip>("CharacterSpecialEffectCtrlClip");
    // materialOperations is inherited from the replace-material data and has its own member table;
    // only characterEffectOperation is added by this type.
    types.AddBehaviour<CharacterSpecialEffectCtrlData>("CharacterSpecialEffectCtrlData")
        .Field("materialOperations", FieldOf<B>(&CharacterSpecialEffectCtrlData::materialOperations,
                                                RecordList<MaterialOperationData>(MaterialOperationData::Members())))
        .Field("characterEffectOperation",
               RecordOf<B>(&CharacterSpecialEffectCtrlData::characterEffectOperation, EffectOperationMembers()));
}

}  // namespace YarvTimeline
