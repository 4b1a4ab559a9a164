/*
 * Changes which materials an object's renderers show while timeline clips run, and registers the
 * track, clip and data types that author this. A track's CreateTrackMixer resolves the target
 * objects and fills in the mixer; the mixer records the renderers' arrays in orgMatDatas, changes
 * them at clip entry, drives values on updates and, unless told to leave things as they are,
 * undoes its work at clip leave. The order matters: arrays are recorded before they change, and
 * the value controller is entered after the change so that it works on the materials now in place.
 */
#include "tracks/material/MaterialTracks.h"

#include "actor/core/ActorCtrl.h"
#include "actor/core/MaterialCollector.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/markers/ScriptMarker.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "timeline/player/YarvTmlPool.h"
#include "tracks/frame/FamilyFrame.h"

namespace YarvTimeline {

namespace {

// Destroys the instances whose handles still resolve, then empties the list so that a second call
// finds nothing to destroy. Call it once the renderers have let go of the instances.
void DestroyAll(std::vector<engine::Handle<engine::Material>>& instances) {
    for (auto& h : instances)
        if (engine::Material* m = h.Get()) engine::Material::DestroyCopy(m);
    instances.clear();
}

// Every current clip's operations at its own time, in the order the clips were entered.
template <class D>
void DriveCurrent(MaterialValueCtrl& values, const std::vector<engine::Playable>& current) {
    for (engine::Playable p : current)
        if (auto* data = p.GetBehaviourAs<D>()) values.ProcessFrame(p, data->materialOperations);
}

// Gives back the recorded arrays, skipping renderers that have since been destroyed. This undoes
// the choice of materials, not the values written into them; MaterialValueCtrl::OnLeaveClip does
// that. The record is kept, so a later clip can be undone from it too.
void PutBack(const RendererMaterials& recorded) {
    for (const auto& [id, entry] : recorded)
        if (engine::Renderer* r = entry.renderer.Get()) r->sharedMaterials = entry.materials;
}

}  // namespace

YarvTimelineCtrl* PlayerOn(engine::SceneObject* owner) {
    return owner ? owner->GetComponent<YarvTimelineCtrl>() : nullptr;
}

// The renderers are gathered in a list shared through YarvTmlPool, so `visit` must not call this
// again with the same onlySkinned value: the inner call would clear the list while the outer loop
// is still walking it. A null root visits nothing.
void CollectRenderers(engine::SceneObject* root, bool onlySkinned, bool includeInactive, bool skipExcepted,
                      const std::function<void(engine::Renderer*)>& visit) {
    if (!root) return;
    std::vector<engine::Renderer*>& found = onlySkinned ? YarvTmlPool::SkinMeshRenders : YarvTmlPool::Renders;
    found.clear();
    if (onlySkinned) {
        for (engine::SkinnedMeshRenderer* r :
             root->GetComponentsInChildren<engine::SkinnedMeshRenderer>(includeInactive))
            found.push_back(r);
    } else {
        root->GetComponentsInChildren<engine::Renderer>(found, includeInactive);
    }
    // The marker is looked for on the renderer's own object, so one on a parent does not exclude
    // the children below it.
    for (engine::Renderer* r : found)
        if (!(skipExcepted && r->sceneObject()->GetComponent<MatExcept>())) visit(r);
    // Leaves no renderer pointers in the shared list, since those objects may be destroyed before
    // the next call.
    found.clear();
}

// ---- append ----

void YarvAppendMaterialMixer::_RecordBeginMatInfo(YarvAppendMaterialData*) {
    // Inactive renderers are left out and so get no appended material. The shared array is stored
    // as it is, without per-renderer copies, and must be read before anything is appended, or
    // leaving would put the instances back. A renderer recorded again overwrites its entry under
    // the same id.
    CollectRenderers(actor.Get(), onlySkinnedMeshRenderer, false, true, [&](engine::Renderer* r) {
        orgMatDatas[r->GetInstanceID()] = RecordedRenderer{engine::Handle<engine::Renderer>(r), r->sharedMaterials};
    });
    // Comes after the walk because the controller takes its renderer list from the filled record;
    // a renderer missing from it would not have its values driven.
    materialValueCtrl.OnFirstFrame(orgMatDatas, &chooseShaders, useMultiMats);
}

void YarvAppendMaterialMixer::OnInit() {
    // Without an actor no timing helper is made, and the clip callbacks return early.
    if (!actor) return;
    _timing = std::make_unique<ClipRecordTimingHelper<YarvAppendMaterialData>>(
        this, BeginTiming, [this](YarvAppendMaterialData* d) { _RecordBeginMatInfo(d); }, BeginTiming, nullptr);
    _timing->OnFirstFrame();
}

void YarvAppendMaterialMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvAppendMaterialData>();
    if (!actor || !data || !_timing) return;
    // The helper hears of the entry before the arrays change, so a recording made at this point
    // does not yet contain this clip's instance.
    _timing->OnEnterClip(data);
    if (engine::Material* material = data->material.Get()) {
        for (const auto& [id, entry] : orgMatDatas) {
            engine::Renderer* r = entry.renderer.Get();
            if (!r) continue;
            // Each live recorded renderer gets its own instance. With [A, B] showing, the result
            // is [A, B, I], or [I, A, B] when addAtTheHead is set. The array now shown is
            // extended, not the recorded one, so a clip entered while another runs gives [A, B,
            // I1, I2].
            engine::Material* instance = engine::Material::Instantiate(*material);
            const MaterialArray& current = r->sharedMaterials;
            MaterialArray next;
            next.reserve(current.size() + 1);
            if (addAtTheHead) next.emplace_back(instance);
            next.insert(next.end(), current.begin(), current.end());
            if (!addAtTheHead) next.emplace_back(instance);
            r->sharedMaterials = std::move(next);
            appendMatIns.emplace_back(instance);
        }
    }
    // Entered after the append, since the controller reads the renderers' arrays during this call
    // and would otherwise miss the new instances. It runs even when the clip has no material, so a
    // clip can drive values alone.
    materialValueCtrl.OnEnterClip(data->materialOperations);
}

void YarvAppendMaterialMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!actor) return;
    DriveCurrent<YarvAppendMaterialData>(materialValueCtrl, currentPlayables);
}

void YarvAppendMaterialMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvAppendMaterialData>();
    if (!actor || !data) return;
    // Values go back first, while the instances still exist. The arrays also hold the renderers'
    // original shared materials, and putting the arrays back does not undo what was written into
    // those.
    materialValueCtrl.OnLeaveClip(data->materialOperations);
    // Must come before the destruction, or the renderers would be left holding destroyed
    // materials.
    PutBack(orgMatDatas);
    // The arrays put back hold none of the instances, whichever entry made them.
    DestroyAll(appendMatIns);
}

void YarvAppendMaterialMixer::OnMixerDestroy() {
    if (_timing) _timing->Destroy();
}

void AppendMaterialAndTransferMixer::OnEnterClip(engine::Playable clip) {
    // The base has to run first: it puts the appended instances into the arrays read below, and it
    // records original values before the position is written over them.
    YarvAppendMaterialMixer::OnEnterClip(clip);
    auto* data = clip.GetBehaviourAs<AppendMaterialAndTransferData>();
    engine::SceneObject* from = self.Get();
    if (!actor || !data || !from) return;
    // The position is read once, at entry, so later movement of the object is not followed. A
    // position of (1, 2, 3) is written as (1, 2, 3, 0).
    const glm::vec4 at(from->transform()->position(), 0.0f);
    for (const TransferOperation& op : data->transferOperations) {
        if (op.shaderProperty.empty()) continue;
        for (const auto& [id, entry] : orgMatDatas) {
            engine::Renderer* r = entry.renderer.Get();
            if (!r) continue;
            // Works on the array now shown, so original materials that declare the property
            // receive the position as well as the appended instances.
            for (const auto& h : r->sharedMaterials)
                if (engine::Material* m = h.Get(); m && m->HasProperty(op.shaderProperty))
                    m->SetVector(op.shaderProperty, at);
        }
    }
}

// ---- replace ----

void YarvReplaceMat2Mixer::SetFields(bool onlySkinned, bool leave, engine::SceneObject* node,
                                     YarvGame::Actor::MaterialCollector* collector) {
    onlySkinnedMeshRenderer = onlySkinned;
    leaveAsIs = leave;
    // A null node is accepted here; OnInit then logs it and marks the mixer dead, which turns the
    // clip callbacks into no-ops.
    actor = engine::Handle<engine::SceneObject>(node);
    matCollector = collector;
}

void YarvReplaceMat2Mixer::_RecordBeginMatInfo(YarvReplaceMat2Data*) {
    // Inactive renderers are included, unlike in the append mixer, so an object switched on during
    // the clip already shows the replacement. The collector's array is preferred when it has one
    // for the renderer, and is then what gets put back at leave.
    CollectRenderers(actor.Get(), onlySkinnedMeshRenderer, true, true, [&](engine::Renderer* r) {
        const MaterialArray* collected = matCollector ? matCollector->GetMats(r) : nullptr;
        // Reading the renderer's own materials gives it per-renderer copies from then on.
        MaterialArray mats = collected ? *collected : r->materials();
        orgMatDatas[r->GetInstanceID()] = RecordedRenderer{engine::Handle<engine::Renderer>(r), std::move(mats)};
    });
    materialValueCtrl.OnFirstFrame(orgMatDatas, &chooseShaders, useMultiMats);
}

void YarvReplaceMat2Mixer::OnInit() {
    if (!actor) {
        TMLDebug::LogError(timelineCtrl, std::string(DEBUG) + "目标为空");
        _dead = true;
        return;
    }
    _timing = std::make_unique<ClipRecordTimingHelper<YarvReplaceMat2Data>>(
        this, BeginTiming, [this](YarvReplaceMat2Data* d) { _RecordBeginMatInfo(d); }, BeginTiming, nullptr);
    _timing->OnFirstFrame();
}

void YarvReplaceMat2Mixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvReplaceMat2Data>();
    if (_dead || !data || !_timing) return;
    _timing->OnEnterClip(data);
    // A clip with an empty list just drives values: the renderers keep their arrays, and the flag
    // also tells OnLeaveClip that there are none to put back.
    if (data->Replace.empty()) noReplace = true;
    if (!noReplace) {
        for (const auto& [id, entry] : orgMatDatas) {
            engine::Renderer* r = entry.renderer.Get();
            if (!r) continue;
            MaterialArray next;
            // The new array is as long as Replace, whatever the renderer had before. Two sources
            // on three renderers make six instances, so renderers do not share them.
            next.reserve(data->Replace.size());
            for (const auto& source : data->Replace) {
                engine::Material* m = source.Get();
                // A null source still takes its place in the array, so the materials after it keep
                // their index. With no instance behind it, nothing is listed for destruction.
                engine::Material* instance = m ? engine::Material::Instantiate(*m) : nullptr;
                next.emplace_back(instance);
                if (instance) replaceMatsIns.emplace_back(instance);
            }
            r->sharedMaterials = std::move(next);
        }
    }
    // Has to follow the replacement, so that the values recorded and driven are those of the new
    // instances.
    materialValueCtrl.OnEnterClip(data->materialOperations);
}

void YarvReplaceMat2Mixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (_dead) return;
    DriveCurrent<YarvReplaceMat2Data>(materialValueCtrl, currentPlayables);
}

void YarvReplaceMat2Mixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvReplaceMat2Data>();
    // With leaveAsIs the whole undo is skipped: the instances stay alive because the renderers go
    // on using them.
    if (_dead || !data || leaveAsIs) return;
    // This matters when nothing was replaced, as the values were then written into materials the
    // renderers keep.
    materialValueCtrl.OnLeaveClip(data->materialOperations);
    if (!noReplace) PutBack(orgMatDatas);
    DestroyAll(replaceMatsIns);
}

void YarvReplaceMat2Mixer::OnMixerDestroy() {
    if (_timing) _timing->Destroy();
}

// ---- scene special effect ----

void SceneSpecialEffectCtrlMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    if (!actor) {
        TMLDebug::LogError(timelineCtrl, "[SceneSpecialEffectCtrl]: 目标为空");
        _dead = true;
        return;
    }
    // Per-renderer copies keep the changes off other objects that share the materials.
    CollectRenderers(actor.Get(), false, false, false, [&](engine::Renderer* r) {
        // The walk takes renderers of any kind on active objects, including those carrying
        // MatExcept. The copies made by materials() stay on the renderer, which is why the value
        // controller later finds them through sharedMaterials.
        orgMatDatas[r->GetInstanceID()] = RecordedRenderer{engine::Handle<engine::Renderer>(r), r->materials()};
    });
    // No shader filter is passed, so none of the recorded renderers' materials are held back.
    materialValueCtrl.OnFirstFrame(orgMatDatas, nullptr, false);
}

void SceneSpecialEffectCtrlMixer::OnEnterClip(engine::Playable clip) {
    if (_dead) return;
    // The clips of this track carry YarvReplaceMat2Data, but its Replace list is not read here;
    // the value and keyword operations are all that is used.
    if (auto* data = clip.GetBehaviourAs<YarvReplaceMat2Data>())
        materialValueCtrl.OnEnterClip(data->materialOperations);
}

void SceneSpecialEffectCtrlMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (_dead) return;
    DriveCurrent<YarvReplaceMat2Data>(materialValueCtrl, currentPlayables);
}

void SceneSpecialEffectCtrlMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvReplaceMat2Data>();
    if (_dead || !data || leaveAsIs) return;
    materialValueCtrl.OnLeaveClip(data->materialOperations);
    // The controller took its own renderer handles in OnFirstFrame, so clearing this record does
    // not stop later clips from being driven.
    orgMatDatas.clear();
}

// ---- tracks ----

engine::SceneObject* YarvAppendMaterialTrack::GetActor(const YarvTimelineCtrl* ctrl, engine::SceneObject* root) const {
    return FindNodeByPath(ctrl, "YarvAppendMaterialTrack", root, replacePath);
}

engine::Playable YarvAppendMaterialTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                           int inputCount) const {
    // The settings are copied, so a later change to the track does not reach a mixer already made.
    return CreateMixer<YarvAppendMaterialMixer>(graph, inputCount, [&](YarvAppendMaterialMixer& m) {
        YarvTimelineCtrl* ctrl = PlayerOn(owner);
        m.onlySkinnedMeshRenderer = onlySkinMeshRenderer;
        m.addAtTheHead = addAtTheHead;
        m.useMultiMats = useMultiMats;
        m.chooseShaders = shaderNames;
        m.BeginTiming = beginTiming;
        // Mutable because this method is const; it holds the target picked by the latest call, and
        // replacePath is resolved starting from it.
        actorRoot = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, ctrl));
        m.actor = engine::Handle<engine::SceneObject>(GetActor(ctrl, actorRoot.Get()));
    });
}

engine::Playable AppendMaterialAndTransferTrack::CreateTrackMixer(engine::PlayableGraph& graph,
                                                                  engine::SceneObject* owner, int inputCount) const {
    return CreateMixer<AppendMaterialAndTransferMixer>(graph, inputCount, [&](AppendMaterialAndTransferMixer& m) {
        YarvTimelineCtrl* ctrl = PlayerOn(owner);
        // Two targets are resolved: `self` supplies the position and `actor` owns the renderers.
        // The mixer's shader filter keeps its defaults, which let all materials through.
        m.self = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(selfSelect, ctrl));
        m.actor = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, ctrl));
        m.onlySkinnedMeshRenderer = onlySkinMeshRenderer;
        m.addAtTheHead = addAtTheHead;
        m.BeginTiming = beginTiming;
    });
}

engine::SceneObject* YarvReplaceMat2Track::GetActor(const YarvTimelineCtrl* ctrl, engine::SceneObject* root) const {
    return FindNodeByPath(ctrl, "YarvReplaceMat2Track", root, replacePath);
}

engine::Playable YarvReplaceMat2Track::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                        int inputCount) const {
    return CreateMixer<YarvReplaceMat2Mixer>(graph, inputCount, [&](YarvReplaceMat2Mixer& m) {
        YarvTimelineCtrl* ctrl = PlayerOn(owner);
        // A plain pointer, replaced at each call; it does not keep the mixer alive.
        mixer = &m;
        m.BeginTiming = beginTiming;
        actorRoot = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, ctrl));
        engine::SceneObject* root = actorRoot.Get();
        // The search starts at the selected root, not at the node replacePath leads to. If the
        // root, its ActorCtrl or the MatCtrl is missing, the collector is null and the mixer reads
        // the renderers' own materials.
        auto* actorCtrl = root ? root->GetComponentInChildren<YarvGame::Actor::ActorCtrl>() : nullptr;
        m.SetFields(onlySkinnedMeshRenderer, leaveAsIs, GetActor(ctrl, root),
                    actorCtrl && actorCtrl->MatCtrl() ? actorCtrl->MatCtrl()->Collector : nullptr);
    });
}

engine::Playable SceneSpecialEffectCtrlTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                               int inputCount) const {
    return CreateMixer<SceneSpecialEffectCtrlMixer>(graph, inputCount, [&](SceneSpecialEffectCtrlMixer& m) {
        m.leaveAsIs = leaveAsIs;
        m.actor = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, PlayerOn(owner)));
    });
}

// ---- reading ----

const engine::fields::Members<TransferOperation>& TransferOperationMembers() {
    // Built on the first call and kept until the program ends, which RecordList relies on: its
    // setter holds a reference to this table.
    static const engine::fields::Members<TransferOperation> members = [] {
        engine::fields::Members<TransferOperation> m;
        m["sceneObjectProperty"] = engine::fields::Value(&TransferOperation::sceneObjectProperty);
        m["shaderProperty"] = engine::fields::Value(&TransferOperation::shaderProperty);
        return m;
    }();
    return members;
}

engine::fields::MemberSetter<std::vector<std::string>> StringList() {
    // All or nothing: a value that is not a list, or a list with one item that is not a string,
    // returns false and leaves the old names untouched, because the items are gathered apart and
    // moved in at the end. An empty list is valid and clears the names.
    return [](std::vector<std::string>& list, const engine::FieldValue& value) {
        auto* saved = std::get_if<engine::FieldList>(&value);
        if (!saved) return false;
        std::vector<std::string> items;
        items.reserve(saved->items.size());
        for (const auto& item : saved->items) {
            auto* s = std::get_if<std::string>(&item);
            if (!s) return false;
            items.push_back(*s);
        }
        list = std::move(items);
        return true;
    };
}

void RegisterMaterialTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    // The RecordList setters made below hold a reference to this table, so it has to outlive this
    // function.
    const auto& ops = MaterialOperationData::Members();

    // The quoted names are the keys given to the registry. Renaming a C++ member does not change
    // them, while editing a string changes the name that authored data has to use.
    types.AddTrack<YarvAppendMaterialTrack>("YarvAppendMaterialTrack")
        .Field("targetSelect", RecordOf<T>(&YarvAppendMaterialTrack::targetSelect, TargetSelectMembers()))
        .Field("onlySkinMeshRenderer", &YarvAppendMaterialTrack::onlySkinMeshRenderer)
        .Field("addAtTheHead", &YarvAppendMaterialTrack::addAtTheHead)
        .Field("useMultiMats", &YarvAppendMaterialTrack::useMultiMats)
        .Field("shaderNames", FieldOf<T>(&YarvAppendMaterialTrack::shaderNames, StringList()))
        .Field("beginTiming", &YarvAppendMaterialTrack::beginTiming)
        .Field("replacePath", &YarvAppendMaterialTrack::replacePath);
    types.AddClip<YarvAppendMaterialClip>("YarvAppendMaterialClip");
    types.AddBehaviour<YarvAppendMaterialData>("YarvAppendMaterialData")
        .Field("materialOperations",
               FieldOf<B>(&YarvAppendMaterialData::materialOperations, RecordList<MaterialOperationData>(ops)));

    types.AddTrack<AppendMaterialAndTransferTrack>("AppendMaterialAndTransferTrack")
        .Field("onlySkinMeshRenderer", &AppendMaterialAndTransferTrack::onlySkinMeshRenderer)
        .Field("selfSelect", RecordOf<T>(&AppendMaterialAndTransferTrack::selfSelect, TargetSelectMembers()))
        .Field("targetSelect", RecordOf<T>(&AppendMaterialAndTransferTrack::targetSelect, TargetSelectMembers()))
        .Field("addAtTheHead", &AppendMaterialAndTransferTrack::addAtTheHead)
        .Field("useMaterialSetWay", &AppendMaterialAndTransferTrack::useMaterialSetWay)
        .Field("beginTiming", &AppendMaterialAndTransferTrack::beginTiming);
    types.AddClip<AppendMaterialAndTransferClip>("AppendMaterialAndTransferClip");
    types.AddBehaviour<AppendMaterialAndTransferData>("AppendMaterialAndTransferData")
        .Field("materialOperations",
               FieldOf<B>(&AppendMaterialAndTransferData::materialOperations, RecordList<MaterialOperationData>(ops)))
        .Field("transferOperations", FieldOf<B>(&AppendMaterialAndTransferData::transferOperations,
                                                RecordList<TransferOperation>(TransferOperationMembers())));

    types.AddTrack<YarvReplaceMat2Track>("YarvReplaceMat2Track")
        .Field("targetSelect", RecordOf<T>(&YarvReplaceMat2Track::targetSelect, TargetSelectMembers()))
        .Field("onlySkinnedMeshRenderer", &YarvReplaceMat2Track::onlySkinnedMeshRenderer)
        .Field("leaveAsIs", &YarvReplaceMat2Track::leaveAsIs)
        .Field("beginTiming", &YarvReplaceMat2Track::beginTiming)
        .Field("replacePath", &YarvReplaceMat2Track::replacePath);
    types.AddClip<YarvReplaceMat2Clip>("YarvReplaceMat2Clip");
    types.AddBehaviour<YarvReplaceMat2Data>("YarvReplaceMat2Data")
        .Field("materialOperations",
               FieldOf<B>(&YarvReplaceMat2Data::materialOperations, RecordList<MaterialOperationData>(ops)));

    types.AddTrack<SceneSpecialEffectCtrlTrack>("SceneSpecialEffectCtrlTrack")
        .Field("targetSelect", RecordOf<T>(&SceneSpecialEffectCtrlTrack::targetSelect, TargetSelectMembers()))
        .Field("leaveAsIs", &SceneSpecialEffectCtrlTrack::leaveAsIs);
    // An alias of the same C++ type as YarvReplaceMat2Clip, registered under a second name. Its
    // data type is already registered above, so no behaviour is added for it.
    types.AddClip<SceneSpecialEffectCtrlClip>("SceneSpecialEffectCtrlClip");
}

}  // namespace YarvTimeline
