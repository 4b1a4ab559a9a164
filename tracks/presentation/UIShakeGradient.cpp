/*
 * Runs two clip-driven interface effects. The shake mixer keeps the node handles itself, sets up a
 * tween component on each node when a clip is entered and disables it on leave. The gradient mixer
 * keeps its state in the clip's data instead: the spawned instance, its old parent and its canvas
 * group are filled on enter, the group is written by each mixer update, and all are let go on
 * leave. The registration at the end ties types and fields to their string names.
 */
#include "tracks/presentation/UIShakeGradient.h"

#include "engine/anim/TweenAnimation.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"
#include "tracks/frame/FamilyFrame.h"
#include "tracks/presentation/UIInstance.h"

namespace YarvTimeline {

// ---- dialog shake ----

namespace {

// Reuses the node's tween component when it has one, so repeated clips do not stack components.
// Each start overwrites the settings and then builds the tween from them, so the settings must
// come before CreateTween.
void StartShake(engine::SceneObject* node, const YarvDialogUIShakeData& data, float duration) {
    if (!node) return;
    auto* tween = node->GetComponent<engine::TweenAnimation>();
    if (!tween) tween = node->AddComponent<engine::TweenAnimation>();
    tween->animationType = engine::TweenAnimation::AnimationType::ShakePosition;
    tween->duration = duration;
    // The default offset (10, 10) becomes (10, 10, 0): nothing is asked for along z.
    tween->endValueV3 = glm::vec3(data.offset.x, data.offset.y, 0.0f);
    tween->optionalInt0 = data.vibrato;
    tween->optionalFloat0 = 90.0f;
    tween->easeType = engine::TweenEase::InternalCustom;
    tween->easeCurve = data.shakeCurve;
    tween->loops = data.loop ? -1 : 1;
    tween->loopType = engine::TweenLoopType::Restart;
    // OnLeaveClip pauses by this same id, so both places must keep using the one constant.
    tween->id = YarvDialogUIShakeData::kTweenId;
    tween->isActive = true;
    tween->autoPlay = true;
    tween->autoKill = false;
    tween->SetEnabled(true);
    tween->CreateTween(true, true);
    // The component already has the curve; this sets it on the built tween too, which may be
    // absent.
    if (const auto& built = tween->tween()) built->SetEase(data.shakeCurve);
}

}  // namespace

engine::Playable YarvDialogUIShakeClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvDialogUIShakeData>(graph, *this);
}

void YarvDialogUIShakeMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvDialogUIShakeData>();
    if (!data) return;
    const auto duration = static_cast<float>(clip.GetDuration());
    // Both bounds are needed, since the list's length comes from the data and there are three
    // slots: of five paths only the first three are looked at, and with one path the other slots
    // are not touched.
    for (size_t i = 0; i < data->shakeNodePaths.size() && i < kSlots; ++i) {
        const std::string& path = data->shakeNodePaths[i];
        if (path.empty()) continue;
        if (!shakeObjs[i]) shakeObjs[i] = engine::Handle<engine::SceneObject>(engine::SceneObject::Find(path));
        StartShake(shakeObjs[i].Get(), *data, duration);
    }
}

// Walks the slots rather than the leaving clip's paths, so each node still held is reset. The
// nodes are taken to rest at local position zero; no earlier position is recorded.
void YarvDialogUIShakeMixer::OnLeaveClip(engine::Playable) {
    for (auto& slot : shakeObjs) {
        engine::SceneObject* node = slot.Get();
        if (!node) continue;
        node->transform()->SetLocalPosition(glm::vec3(0.0f));
        if (auto* tween = node->GetComponent<engine::TweenAnimation>()) {
            tween->SetEnabled(false);
            // Every shake of the id stops, other tracks' too: the dialog shakes are one effect on screen.
            engine::TweenRunner::Pause(YarvDialogUIShakeData::kTweenId);
        }
    }
}

engine::Playable YarvDialogUIShakeTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                          int inputCount) const {
    return CreateMixer<YarvDialogUIShakeMixer>(graph, inputCount, [](YarvDialogUIShakeMixer&) {});
}

// ---- gradient ----

namespace {
// Script module and panel named in both the ShowUI and the CloseUI call; the two calls must agree
// on them.
constexpr const char* kUIModule = "UICtrlManager";
constexpr const char* kEffectsPanel = "UI_Effects";
}  // namespace

engine::Playable YarvUIGradientClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvUIGradientData>(graph, *this);
}

// Gives an empty name when the clip has no template data or data of another type, as the cast then
// yields null.
std::string YarvUIGradientClip::GetPrefabName() const {
    const auto* data = dynamic_cast<const YarvUIGradientData*>(templateData.get());
    return data ? data->prefab : std::string();
}

// Names the misconfigured clips up front, because OnEnterClip passes over an empty prefab without
// a message.
void YarvUIGradientMixer::OnInit() {
    const std::vector<engine::Playable>* clips = allPlayables();
    if (!clips) return;
    for (engine::Playable clip : *clips)
        if (const auto* data = clip.GetBehaviourAs<YarvUIGradientData>(); data && data->prefab.empty())
            TMLDebug::LogError(timelineCtrl, "空引用报错：YarvUIGradientClip面板中Prefab字段未赋值！");
}

// The data is taken non-const because the clip's own data stores the spawned instance for
// OnMixerUpdate and OnLeaveClip to find.
void YarvUIGradientMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvUIGradientData>();
    if (!data || data->prefab.empty()) return;
    engine::SceneObject* instance = SpawnUnderEffectRoot(timelineCtrl, data->prefab, {&data->res, &data->oriParent});
    // With None the instance is still spawned, but canvasGroup stays empty and so the weight never
    // touches its alpha.
    if (!instance || data->gradientEnum != UIGradientEnum::Alpha) return;
    data->canvasGroup = engine::Handle<engine::CanvasGroup>(instance->GetComponent<engine::CanvasGroup>());
    CallScript(kUIModule, "ShowUI", {kEffectsPanel});
}

void YarvUIGradientMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    const int count = MixerPlayable.GetInputCount();
    // Goes over all inputs, not just the running ones. An input without a live canvas group is
    // skipped, which covers clips not yet entered and clips already left. A weight of 0.4 gives an
    // alpha of 0.4.
    for (int i = 0; i < count; ++i) {
        const auto* data = MixerPlayable.GetInput(i).GetBehaviourAs<YarvUIGradientData>();
        if (engine::CanvasGroup* group = data ? data->canvasGroup.Get() : nullptr)
            group->alpha = MixerPlayable.GetInputWeight(i);
    }
}

void YarvUIGradientMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvUIGradientData>();
    // A clip whose spawn failed, or whose instance was released meanwhile, ends here without
    // calling the scripts.
    if (!data || !LiveUI(data->res)) return;
    CallScript(kUIModule, "CloseUI", {kEffectsPanel});
    GiveBackUI({&data->res, &data->oriParent});
    // Cleared so that later mixer updates stop writing alpha to an instance that has been given
    // back.
    data->canvasGroup = {};
}

engine::Playable YarvUIGradientTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                       int inputCount) const {
    return CreateMixer<YarvUIGradientMixer>(graph, inputCount, [](YarvUIGradientMixer&) {});
}

void RegisterUIShakeGradientTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using S = YarvDialogUIShakeData;
    using G = YarvUIGradientData;
    types.AddTrack<YarvDialogUIShakeTrack>("YarvDialogUIShakeTrack");
    types.AddClip<YarvDialogUIShakeClip>("YarvDialogUIShakeClip");
    // The strings are separate from the C++ member names, so renaming a member leaves the
    // registered name unchanged.
    types.AddBehaviour<S>("YarvDialogUIShakeData")
        .Field("shakeNodePaths", FieldOf<B>(&S::shakeNodePaths, TextList()))
        .Field("vibrato", &S::vibrato)
        .Field("offset", &S::offset)
        .Field("loop", &S::loop)
        .Field("shakeCurve", FieldOf<B>(&S::shakeCurve, CurveValue()));
    types.AddTrack<YarvUIGradientTrack>("YarvUIGradientTrack");
    types.AddClip<YarvUIGradientClip>("YarvUIGradientClip");
    types.AddBehaviour<G>("YarvUIGradientData").Field("gradientEnum", &G::gradientEnum).Field("prefab", &G::prefab);
}

}  // namespace YarvTimeline
