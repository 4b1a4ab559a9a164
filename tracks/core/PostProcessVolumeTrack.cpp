/*
 * Gives each clip of the track a global volume object of its own for as long as the clip is
 * entered. The mixer drives it in three steps: entering builds the object under the player and
 * fills in layer, priority and profile; each update copies the clip's input weight onto it;
 * leaving disposes of it. The steps pass through PostProcessCommonLogic, which knows only the
 * IVolume interface, so the mixer and the concrete volume meet only where the volume is made. The
 * volume lives in the clip's data, which is how later updates and the leave step find it.
 * LayerHelper stands apart and only lists layer names.
 */
#include "tracks/core/PostProcessVolumeTrack.h"

#include <algorithm>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

// ---- PostProcessVolume ----

engine::SceneObject* PostProcessVolume::CreateGo(YarvTimelineCtrl* timelineCtrl, int32_t layerNum) {
    engine::SceneObject* go = engine::SceneObject::Create("DynamicPostProcessVolume");
    go->SetHideFlags(engine::HideFlags::DontSave);
    go->SetLayer(layerNum);
    if (timelineCtrl) go->transform()->SetParent(timelineCtrl->transform(), false);
    go->transform()->SetLocalPosition(glm::vec3(0.0f));
    auto* component = go->AddComponent<engine::Volume>();
    component->isGlobal = true;
    // Weight 0 keeps the new volume without effect until the first mixer update gives it the
    // clip's weight.
    component->weight = 0;
    // Both handles are filled only here, and the setters do nothing until then, so this has to run
    // before them.
    sceneObject = engine::Handle<engine::SceneObject>(go);
    volume = engine::Handle<engine::Volume>(component);
    return go;
}

std::string PostProcessVolume::LayerName() const {
    const engine::Volume* v = volume.Get();
    return v ? engine::LayerMask::LayerToName(v->sceneObject()->layer()) : std::string();
}

void PostProcessVolume::SetLayerName(const std::string& name) {
    engine::Volume* v = volume.Get();
    // A name that yields a negative layer number leaves the object on its present layer.
    const int layer = engine::LayerMask::NameToLayer(name);
    if (v && layer >= 0) v->sceneObject()->SetLayer(layer);
}

float PostProcessVolume::Priority() const { return volume ? volume->priority : 0.0f; }

void PostProcessVolume::SetPriority(float priority) {
    if (engine::Volume* v = volume.Get()) v->priority = priority;
}

engine::Object* PostProcessVolume::ProfileAsset() const { return volume ? volume->sharedProfile() : nullptr; }

void PostProcessVolume::SetProfileAsset(engine::Object* profile) {
    if (engine::Volume* v = volume.Get()) v->SetSharedProfile(profile);
}

void PostProcessVolume::SetWeight(float weight) {
    if (engine::Volume* v = volume.Get()) v->weight = weight;
}

void PostProcessVolume::Dispose() {
    // Returns early when nothing was created or the handle no longer resolves, so leaving a clip
    // without a live volume is harmless.
    engine::SceneObject* go = sceneObject.Get();
    if (!go) return;
    if (engine::Player::isPlaying())
        engine::Destroy(go);
    else
        engine::DestroyImmediate(go);
}

// ---- PostProcessCommonLogic ----

void PostProcessCommonLogic::OnEnterClip(IVolume* volume, int32_t layerNum, int32_t priority,
                                         engine::Object* profileAsset, YarvTimelineCtrl* timelineCtrl) {
    if (!volume) return;
    // Creation comes first because priority and profile are written to the component it adds; set
    // earlier, they would be lost.
    volume->CreateGo(timelineCtrl, layerNum);
    volume->SetPriority(static_cast<float>(priority));
    volume->SetProfileAsset(profileAsset);
}

void PostProcessCommonLogic::OnProcessFrame(IVolume* volume, float weight) {
    if (volume) volume->SetWeight(weight);
}

void PostProcessCommonLogic::OnLeaveClip(IVolume* volume) {
    if (volume) volume->Dispose();
}

// ---- LayerHelper ----

const std::vector<std::string>& LayerHelper::LayerNameList() {
    // The one static list is emptied and refilled on every call, so a reference kept by a caller
    // shows the latest rebuild.
    layerNameList.clear();
    for (int layer = 0; layer < engine::LayerMask::kLayers; ++layer) {
        std::string name = engine::LayerMask::LayerToName(layer);
        // Unnamed layers are skipped, which shifts later positions: if layer 0 is named, 1 is not
        // and 2 is, layer 2 sits at position 1.
        if (!name.empty()) layerNameList.push_back(std::move(name));
    }
    return layerNameList;
}

int32_t LayerHelper::LayerIndex(const std::string& layerName) {
    const std::vector<std::string>& names = LayerNameList();
    auto it = std::find(names.begin(), names.end(), layerName);
    return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
}

// ---- the track ----

engine::Playable YarvPostProcessVolumeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvPostProcessVolumeData>(graph, *this);
}

void YarvPostProcessVolumeMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvPostProcessVolumeData>();
    if (!data) return;
    // Each entry makes a fresh volume, replacing the pointer left by an earlier entry of the same
    // clip.
    data->volume = std::make_shared<PostProcessVolume>();
    // A profile already set on the data wins, and the selected object is then not looked up at
    // all.
    if (!data->profileAsset && timelineCtrl) {
        engine::SceneObject* target = YarvTimelineUtils::GetTarget(data->select, timelineCtrl);
        if (const engine::Volume* lender = target ? target->GetComponent<engine::Volume>() : nullptr) {
            // The lender's layer comes along with its profile and replaces the clip's layerNum.
            // When the selected object has no volume, layerNum stays and the volume is made
            // without a profile.
            data->layerNum = target->layer();
            data->profileAsset = engine::Handle<engine::VolumeProfile>(lender->sharedProfile());
        }
    }
    PostProcessCommonLogic::OnEnterClip(data->volume.get(), data->layerNum, data->priority, data->profileAsset.Get(),
                                        timelineCtrl);
}

void YarvPostProcessVolumeMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // While paused, the volumes keep the weights of the last update.
    if (IsPaused) return;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvPostProcessVolumeData>();
        // Inputs that have not been entered yet have no volume and are passed over.
        if (data && data->volume)
            PostProcessCommonLogic::OnProcessFrame(data->volume.get(), MixerPlayable.GetInputWeight(i));
    }
}

void YarvPostProcessVolumeMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvPostProcessVolumeData>();
    if (data) PostProcessCommonLogic::OnLeaveClip(data->volume.get());
}

engine::Playable YarvPostProcessVolumeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                              int inputCount) const {
    return CreateMixer<YarvPostProcessVolumeMixer>(graph, inputCount, [](YarvPostProcessVolumeMixer&) {});
}

void RegisterPostProcessVolumeTracks(engine::TimelineTypeRegistry& types) {
    using D = YarvPostProcessVolumeData;
    types.AddTrack<YarvPostProcessVolumeTrack>("YarvPostProcessVolumeTrack");
    types.AddClip<YarvPostProcessVolumeClip>("YarvPostProcessVolumeClip");
    // The names given here are the keys for the data's fields; select is registered as a nested
    // record with its own member table.
    types.AddBehaviour<D>("YarvPostProcessVolumeData")
        .Field("layerNum", &D::layerNum)
        .Field("priority", &D::priority)
        .Field("select", RecordOf<engine::PlayableBehaviour>(&D::select, TargetSelectMembers()));
}

}  // namespace YarvTimeline
