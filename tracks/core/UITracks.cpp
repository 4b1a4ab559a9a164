/*
 * Spawns an interface object when a clip is entered and releases it when the clip is left, in two
 * variants that share the helpers in the unnamed namespace. The loaded resource and its first
 * parent are kept in the clip's own data, through UIInstance, so the mixers hold no list of what
 * they spawned. Enter goes through Spawn, pause through LiveInstance and leave through GiveBack,
 * which does nothing when there is no live instance. The effect variant gets its name from a
 * template and its root from the track provider; the other gets its name from its data and its
 * root from a fixed scene path.
 */
#include "tracks/core/UITracks.h"

#include "engine/log/Log.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/PlayEffectController.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/TimelineMonoBase.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {

// The actor whose side decides the mirroring: the owner's, else the first actor's; none when the chosen
// object has no actor.
IActor* DecidingActor(YarvTimelineCtrl* ctrl) {
    if (!ctrl) return nullptr;
    if (engine::SceneObject* owner = ctrl->ownerActor.Get()) return ctrl->GetActor(owner);
    // Only the front entry is tried: if its handle no longer resolves, the result is null even
    // when later entries are live.
    if (!ctrl->actors.empty())
        if (engine::SceneObject* first = ctrl->actors.front().Get()) return ctrl->GetActor(first);
    return nullptr;
}

// Spawned under root with its loader's parent kept; the scale mirrors for the other side when asked.
// False when the loader gave nothing.
bool Spawn(UIInstance& ui, std::shared_ptr<IRes> res, engine::SceneObject* root, YarvTimelineCtrl* ctrl) {
    // A null resource and one without a scene object both count as a failed load, and ui is not
    // written in either case.
    engine::SceneObject* instance = res ? res->SceneObject() : nullptr;
    if (!instance) return false;
    ui.res = std::move(res);
    // The parent has to be read before SetParent below replaces it, because GiveBack puts the
    // instance back there.
    ui.oriParent = engine::Handle<engine::Transform>(instance->transform()->parent());
    instance->transform()->SetParent(root->transform(), false);
    instance->transform()->SetLocalPosition(glm::vec3(0.0f));
    // Mirroring is a negative x scale and needs both the flag and an actor whose forceId is not 1.
    // With mirror set, forceId 2 gives (-1, 1, 1), while forceId 1 or no actor gives (1, 1, 1).
    // The scale is written outright, so the one the instance came with is lost.
    float m = 1;
    if (IActor* actor = DecidingActor(ctrl); actor && actor->forceId() != 1 && ui.mirror) m = -1;
    instance->transform()->SetLocalScale({m, 1.0f, 1.0f});
    return true;
}

// The live instance of an entered clip, none once released or destroyed elsewhere.
engine::SceneObject* LiveInstance(const UIInstance& ui) {
    return ui.res && !ui.res->isReleased() ? ui.res->SceneObject() : nullptr;
}

// Puts the instance back under the parent the loader gave it and hands it back.
void GiveBack(UIInstance& ui, bool notify) {
    engine::SceneObject* instance = LiveInstance(ui);
    if (!instance) return;
    instance->transform()->SetParent(ui.oriParent.Get(), false);
    instance->transform()->SetLocalPosition(glm::vec3(0.0f));
    // The release notice goes out while the resource is still held, so its receivers get an
    // instance that has not been released yet.
    if (notify) TimelineMonoBaseCtrl::OnTimelineRelease(instance);
    // The resource is moved out first, so ui.res is already empty while Release runs and a second
    // GiveBack for the same clip returns early.
    std::shared_ptr<IRes> res = std::move(ui.res);
    res->Release();
}

}  // namespace

// ---- UI effect ----

engine::Playable YarvUIEffectClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable p = CreateDataPlayable<YarvUIEffectData>(graph, *this);
    // The template is resolved once, when the playable is created, and stored in the playable's
    // own data, where OnInit and OnEnterClip read it.
    if (auto* data = p.GetBehaviourAs<YarvUIEffectData>())
        data->EffectTemplate = engine::Handle<engine::SceneObject>(GetPrefab(graph.GetResolver()));
    return p;
}

// Only reports clips without a template, before any is entered; such a clip stays in the track and
// OnEnterClip skips it.
void YarvUIEffectMixer::OnInit() {
    const std::vector<engine::Playable>* clips = allPlayables();
    if (!clips) return;
    for (engine::Playable clip : *clips) {
        const auto* data = clip.GetBehaviourAs<YarvUIEffectData>();
        if (data && !data->EffectTemplate)
            TMLDebug::LogError(timelineCtrl, "空引用报错：YarvUIEffectClip面板中Prefab字段未赋值！");
    }
}

void YarvUIEffectMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvUIEffectData>();
    ITrackProvider* provider = YarvTimelineCtrl::TrackProvider();
    engine::SceneObject* root = provider ? provider->UIEffectRoot() : nullptr;
    const engine::SceneObject* templ = data ? data->EffectTemplate.Get() : nullptr;
    IResLoader* loader = timelineCtrl ? timelineCtrl->resLoader() : nullptr;
    // Any missing piece ends the enter without an instance. A loader can only come from a non-null
    // timelineCtrl, so the code after this line may use timelineCtrl unchecked.
    if (!root || !templ || !loader) return;
    // The loader gets only the template's name; the template object itself is neither copied nor
    // moved here.
    if (!Spawn(*data, loader->Generate(templ->name(), root->transform()), root, timelineCtrl)) return;
    engine::SceneObject* instance = data->res->SceneObject();
    TimelineMonoBaseCtrl::OnTimelinePlay(instance, true);
    // Set before Play, so that the time scale mode is already in place when the effect starts.
    if (timelineCtrl->IsUnScaleTime) PlayEffectController::SetParticleTimeScale(instance, true);
    PlayEffectController::Play(instance, 0);
}

void YarvUIEffectMixer::OnLeaveClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvUIEffectData>()) GiveBack(*data, true);
}

// Resuming takes the same path with isPause false. Entered clips whose spawn failed, or whose
// resource was released elsewhere, are passed over.
void YarvUIEffectMixer::OnPause(bool isPause) {
    for (engine::Playable clip : currentPlayables) {
        const auto* data = clip.GetBehaviourAs<YarvUIEffectData>();
        engine::SceneObject* instance = data ? LiveInstance(*data) : nullptr;
        if (!instance) continue;
        PlayEffectController::Pause(instance, isPause);
        TimelineMonoBaseCtrl::OnTimelinePause(instance, isPause);
    }
}

engine::Playable YarvUIEffectTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<YarvUIEffectMixer>(graph, inputCount, [](YarvUIEffectMixer&) {});
}

// ---- create UI ----

engine::Playable YarvCreateUIClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvCreateUIData>(graph, *this);
}

// The name is read from the clip's template data, without a playable; missing data or data of
// another type gives an empty string.
std::string YarvCreateUIClip::GetPrefabName() const {
    const auto* data = dynamic_cast<const YarvCreateUIData*>(templateData.get());
    return data ? data->prefabName : std::string();
}

void YarvCreateUIMixer::OnInit() {
    const std::vector<engine::Playable>* clips = allPlayables();
    if (!clips) return;
    for (engine::Playable clip : *clips) {
        const auto* data = clip.GetBehaviourAs<YarvCreateUIData>();
        // Either name being empty is reported, but entering a clip reads only prefabName.
        if (data && (data->prefabName.empty() || data->moduleName.empty()))
            TMLDebug::LogError(timelineCtrl, "空引用报错：YarvCreateUIClip面板中Prefab字段未赋值！");
    }
}

void YarvCreateUIMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvCreateUIData>();
    if (!data) return;
    // The node is looked up by path on each enter, so no pointer to it is kept between clips.
    engine::SceneObject* root = engine::SceneObject::Find(kEffectsParentPath);
    if (!root) {
        engine::Log::ErrorF("[YarvCreateUIMixer] no UI effects node at \"{}\"", kEffectsParentPath);
        return;
    }
    IResLoader* loader = timelineCtrl ? timelineCtrl->resLoader() : nullptr;
    if (loader) Spawn(*data, loader->Generate(data->prefabName, root->transform()), root, timelineCtrl);
}

// No release notice here, since entering a clip of this kind sends no OnTimelinePlay either.
void YarvCreateUIMixer::OnLeaveClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvCreateUIData>()) GiveBack(*data, false);
}

void YarvCreateUIMixer::OnPause(bool isPause) {
    for (engine::Playable clip : currentPlayables) {
        const auto* data = clip.GetBehaviourAs<YarvCreateUIData>();
        if (engine::SceneObject* instance = data ? LiveInstance(*data) : nullptr)
            YarvTimelineUtils::PauseEffect(instance, isPause);
    }
}

engine::Playable YarvCreateUITrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<YarvCreateUIMixer>(graph, inputCount, [](YarvCreateUIMixer&) {});
}

void RegisterUITracks(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvUIEffectTrack>("YarvUIEffectTrack");
    types.AddClip<YarvUIEffectClip>("YarvUIEffectClip");
    // Only the authored setting is registered; the resource and its parent are run-time state,
    // which the data's copy constructor also resets. The member pointer's type is bool
    // UIInstance::*, because mirror is declared in that base.
    types.AddBehaviour<YarvUIEffectData>("YarvUIEffectData").Field("mirror", &YarvUIEffectData::mirror);
    types.AddTrack<YarvCreateUITrack>("YarvCreateUITrack");
    types.AddClip<YarvCreateUIClip>("YarvCreateUIClip");
    types.AddBehaviour<YarvCreateUIData>("YarvCreateUIData")
        .Field("prefabName", &YarvCreateUIData::prefabName)
        .Field("moduleName", &YarvCreateUIData::moduleName)
        .Field("mirror", &YarvCreateUIData::mirror);
}

}  // namespace YarvTimeline
