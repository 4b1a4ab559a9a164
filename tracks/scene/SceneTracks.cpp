/*
 * Drives lights, the character light and decal materials from timeline clips, and puts back what
 * it recorded. The light mixer copies each light's values at init, writes a blend of them on every
 * update and restores them in OnDestroy. The fill light mixer records nothing and only switches on
 * enter and leave. The decal mixer records material values on enter, interpolates from those
 * records while clips run and writes them back on leave, counting holders so that overlapping
 * clips share one record.
 */
#include "tracks/scene/SceneTracks.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"
#include "engine/timeline/TimelineTypes.h"
#include "render/decals/ScreenSpaceDecalFeature.h"
#include "render/tags/ConfigTag.h"
#include "scene/camera/CameraModule.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/material/ActorMaterialHelpers.h"

namespace YarvTimeline {

using YarvGame::Rendering::ScreenSpaceDecalFeature;

// ---- tag-controlled light ----

engine::Playable YarvTagControlLightClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTagControlLightData>(graph, *this);
}

// Does its work once: `lights` is set even when the tag finds nothing, so a second call returns at
// the top. That matters because a later pass could record values OnUpdate has already blended.
void YarvTagControlLightMixer::InitBindings() {
    if (!m_TagName || lights) return;
    lights.emplace();
    for (engine::Light* l :
         YarvGame::Runtime::Common::ConfigTagMgr::GetComponentsByTag<engine::Light>(*m_TagName, true))
        lights->emplace_back(l);
    for (const auto& h : *lights) {
        engine::Light* l = h.Get();
        // A light the lookup returns twice gets a single record; otherwise OnUpdate would write it
        // twice.
        if (!l || std::any_of(records.begin(), records.end(), [&](const Own& o) { return o.light.Get() == l; }))
            continue;
        records.push_back(Own{h, l->color, l->intensity, l->bounceIntensity, l->range});
    }
}

// Sums the clips' settings by weight, then fills the remainder with each light's own values. For a
// light of intensity 2 and one clip of intensity 6 at weight 0.25, the result is 0.25 * 6 + 0.75 *
// 2 = 3. With all weights at zero the lights get their own values back.
void YarvTagControlLightMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    if (!lights || lights->empty()) return;
    glm::vec4 color(0.0f);
    float intensity = 0, bounce = 0, range = 0, total = 0;
    const std::vector<engine::Playable>* inputs = allPlayables();
    const size_t count = inputs ? inputs->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(static_cast<int>(i));
        const auto* data = (*inputs)[i].GetBehaviourAs<YarvTagControlLightData>();
        if (data) {
            color += w * glm::vec4(data->color);
            intensity += w * data->intensity;
            bounce += w * data->bounceIntensity;
            range += w * data->range;
        }
        total += w;
    }
    // Not normalised: two clips at full weight add up, less the light's own value once.
    const float k = 1.0f - total;
    // Starts from the recorded values, not from what the light shows now, so the blend does not
    // build up from frame to frame.
    for (const Own& own : records) {
        engine::Light* l = own.light.Get();
        if (!l) continue;
        l->color = color + k * own.color;
        l->intensity = intensity + k * own.intensity;
        l->bounceIntensity = bounce + k * own.bounceIntensity;
        l->range = range + k * own.range;
    }
}

// Writes back the values taken in InitBindings. Lights destroyed meanwhile have an empty handle
// and are skipped.
void YarvTagControlLightMixer::OnDestroy() {
    for (const Own& own : records) {
        engine::Light* l = own.light.Get();
        if (!l) continue;
        l->color = own.color;
        l->intensity = own.intensity;
        l->bounceIntensity = own.bounceIntensity;
        l->range = own.range;
    }
}

engine::Playable YarvTagControlLightTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                            int inputCount) const {
    return CreateMixer<YarvTagControlLightMixer>(graph, inputCount, [&](YarvTagControlLightMixer& m) {
        // An empty tag or the literal "None" leaves m_TagName unset. InitBindings then returns
        // before any lookup, and OnUpdate has no lights to write.
        if (!tagName.empty() && tagName != "None") m.m_TagName = tagName;
    });
}

// ---- fill light ----

void YarvChangeSceneObjectActiveMixer::ChangeActive(const YarvChangeSceneObjectActiveData&, bool active) {
    YarvTimelineCtrl* ctrl = timelineCtrl;
    IActor* owner = ctrl ? ctrl->GetActor(ctrl->ownerActor.Get()) : nullptr;
    // The light is switched only when the timeline's owner resolves to an actor with forceId 1 and
    // a game runtime exists. In other cases the call does nothing.
    if (!owner || owner->forceId() != 1 || !YarvTimelineCtrl::gameRuntime()) return;
    YarvGame::CameraModule::Instance()->EnableCharacterLight(active);
}

void YarvChangeSceneObjectActiveMixer::OnEnterClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvChangeSceneObjectActiveData>()) ChangeActive(*data, data->active);
}

void YarvChangeSceneObjectActiveMixer::OnLeaveClip(engine::Playable clip) {
    // The opposite of the clip's value, not the state before it: own-side skills rely on the light coming on.
    if (auto* data = clip.GetBehaviourAs<YarvChangeSceneObjectActiveData>()) ChangeActive(*data, !data->active);
}

// ---- decal ----

void ScreenSpaceDecalMixer::Hold(const ScreenSpaceDecalData* data, engine::Material* material, const std::string& name,
                                 MatValueType kind) {
    // Records are keyed by material instance and property name, so clips sharing a material share
    // its records. Say a property stands at 2: the first clip records 2 and drives it to 5, then a
    // second clip enters. The record stays 2 with two holders, not 5.
    Key key{material->GetInstanceID(), name};
    Recorded& rec = originValueDict[key];
    // Zero holders means a new record or one that every clip has let go. Released records stay in
    // the map, so the value is read again here in case the material has changed since.
    if (rec.holders == 0) {
        rec.kind = kind;
        if (kind == MatValueType::FLOAT)
            rec.f = material->GetFloat(name);
        else if (kind == MatValueType::COLOR)
            rec.v = material->GetColor(name);
        else
            rec.v = material->GetVector(name);
    }
    ++rec.holders;
    // One key is added for each count taken, even when a clip holds the same property twice, so
    // that OnLeaveClip lowers the count by the same number.
    held_[data].push_back(std::move(key));
}

void ScreenSpaceDecalMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<ScreenSpaceDecalData>();
    engine::Material* material = data ? data->material.Get() : nullptr;
    // A clip already held is turned away, which keeps its holds from being counted twice. Both
    // selected objects must exist, though only the position of `self` is used below.
    if (!actor || !self || !material || held_.count(data)) return;
    ScreenSpaceDecalFeature::AddMaterial(material);
    // Creates the entry even if no property ends up held. OnMixerUpdate and OnLeaveClip recognise
    // an entered clip by it, and without it the material would not be taken off the feature again.
    held_[data];
    for (const MaterialOperationData& op : data->materialOperations) {
        // Only SetValue operations on properties the material has are recorded. Textures are left
        // out, as Recorded has room for a float or a vector only.
        if (op.opType != MaterialOperationType::SetValue || op.shaderProperty.empty() ||
            !material->HasProperty(op.shaderProperty) || op.valueType == MatValueType::Texture)
            continue;
        Hold(data, material, op.shaderProperty, op.valueType);
    }
    // The position is sampled once on entry with w = 0; later movement of `self` is not followed.
    const glm::vec4 at(self->transform()->position(), 0.0f);
    for (const TransferOperation& op : data->transferOperations) {
        if (op.shaderProperty.empty() || !material->HasProperty(op.shaderProperty)) continue;
        // The hold must come before SetVector, or the record would contain the transferred
        // position instead of the material's own value.
        Hold(data, material, op.shaderProperty, MatValueType::Vector4);
        material->SetVector(op.shaderProperty, at);
    }
}

// Each value is interpolated from the record towards the operation's value, never from the current
// one, so repeated updates do not drift. With 2 recorded, a target of 6 and a factor of 0.25, the
// float becomes 2 + 0.25 * (6 - 2) = 3. If two running clips drive the same property, the later
// one in currentPlayables wins.
void ScreenSpaceDecalMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    for (engine::Playable p : currentPlayables) {
        auto* data = p.GetBehaviourAs<ScreenSpaceDecalData>();
        engine::Material* material = data ? data->material.Get() : nullptr;
        if (!material || !held_.count(data)) continue;
        const float t = NormalizedClipTime(p);
        for (const MaterialOperationData& op : data->materialOperations) {
            if (op.opType != MaterialOperationType::SetValue || op.shaderProperty.empty() ||
                !material->HasProperty(op.shaderProperty))
                continue;
            auto it = originValueDict.find(Key{material->GetInstanceID(), op.shaderProperty});
            // The first holder fixes the record's kind. An operation of another kind on the same
            // property is skipped, because its start value was never read.
            if (it == originValueDict.end() || it->second.kind != op.valueType) continue;
            // The curve is evaluated at the clip's normalized time and clamped, so the result
            // stays between the recorded value and the target.
            const float h = std::clamp(op.factorCurve.Evaluate(t), 0.0f, 1.0f);
            const Recorded& r = it->second;
            switch (op.valueType) {
                case MatValueType::FLOAT: material->SetFloat(op.shaderProperty, r.f + h * (op.floatValue - r.f)); break;
                case MatValueType::COLOR:
                    material->SetColor(op.shaderProperty, r.v + (glm::vec4(op.colorValue) - r.v) * h);
                    break;
                case MatValueType::Vector4:
                    material->SetVector(op.shaderProperty, r.v + (op.vectorValue - r.v) * h);
                    break;
                case MatValueType::Texture: break;
            }
        }
    }
}

void ScreenSpaceDecalMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<ScreenSpaceDecalData>();
    auto held = data ? held_.find(data) : held_.end();
    // Covers a clip that OnEnterClip turned away: it holds nothing, so there is nothing to undo.
    if (held == held_.end()) return;
    if (engine::Material* material = data->material.Get()) {
        for (const Key& key : held->second) {
            auto it = originValueDict.find(key);
            if (it == originValueDict.end()) continue;
            const Recorded& r = it->second;
            if (r.kind == MatValueType::FLOAT)
                material->SetFloat(key.second, r.f);
            else if (r.kind == MatValueType::COLOR)
                material->SetColor(key.second, r.v);
            else
                material->SetVector(key.second, r.v);
        }
        // The feature keeps each material once: the first leave takes it off the screen.
        ScreenSpaceDecalFeature::RemoveMaterial(material);
    }
    // Runs even when the material is gone, so that the counts still match the clips that remain.
    for (const Key& key : held->second)
        if (auto it = originValueDict.find(key); it != originValueDict.end() && it->second.holders > 0)
            --it->second.holders;
    // Erased last, since both loops above read the key list through this iterator.
    held_.erase(held);
}

engine::Playable ScreenSpaceDecalTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                         int inputCount) const {
    return CreateMixer<ScreenSpaceDecalMixer>(graph, inputCount, [&](ScreenSpaceDecalMixer& m) {
        // The selectors are resolved through the player on the track's owner: selfSelect gives the
        // object whose position is transferred, targetSelect the one that must exist for a clip to
        // take effect.
        YarvTimelineCtrl* ctrl = PlayerOn(owner);
        m.self = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(selfSelect, ctrl));
        m.actor = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, ctrl));
    });
}

// ---- reading ----

void RegisterSceneTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using T = engine::TrackAsset;
    types.AddTrack<YarvTagControlLightTrack>("YarvTagControlLightTrack")
        .Field("tagName", &YarvTagControlLightTrack::tagName);
    types.AddClip<YarvTagControlLightClip>("YarvTagControlLightClip");
    types.AddBehaviour<YarvTagControlLightData>("YarvTagControlLightData")
        .Field("color", &YarvTagControlLightData::color)
        .Field("intensity", &YarvTagControlLightData::intensity)
        .Field("bounceIntensity", &YarvTagControlLightData::bounceIntensity)
        .Field("range", &YarvTagControlLightData::range);

    types.AddTrack<YarvChangeSceneObjectActiveTrack>("YarvChangeSceneObjectActiveTrack");
    types.AddClip<YarvChangeSceneObjectActiveClip>("YarvChangeSceneObjectActiveClip");
    types.AddBehaviour<YarvChangeSceneObjectActiveData>("YarvChangeSceneObjectActiveData")
        .Field("active", &YarvChangeSceneObjectActiveData::active);

    using D = ScreenSpaceDecalTrack;
    // The two selectors are nested records, read through their own member list rather than as
    // single values.
    types.AddTrack<D>("ScreenSpaceDecalTrack")
        .Field("onlySkinMeshRenderer", &D::onlySkinMeshRenderer)
        .Field("selfSelect", RecordOf<T>(&D::selfSelect, TargetSelectMembers()))
        .Field("targetSelect", RecordOf<T>(&D::targetSelect, TargetSelectMembers()))
        .Field("addAtTheHead", &D::addAtTheHead)
        .Field("useMaterialSetWay", &D::useMaterialSetWay);
    types.AddClip<ScreenSpaceDecalClip>("ScreenSpaceDecalClip");
    // Both fields are lists of records, and each element type brings its own member table.
    types.AddBehaviour<ScreenSpaceDecalData>("ScreenSpaceDecalData")
        .Field("materialOperations", FieldOf<B>(&ScreenSpaceDecalData::materialOperations,
                                                RecordList<MaterialOperationData>(MaterialOperationData::Members())))
        .Field("transferOperations", FieldOf<B>(&ScreenSpaceDecalData::transferOperations,
                                                RecordList<TransferOperation>(TransferOperationMembers())));
}

}  // namespace YarvTimeline
