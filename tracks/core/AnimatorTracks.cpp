/*
 * Timeline tracks that drive an actor's animator: states and parameters, clips from an override
 * controller, a paused animator, and a recorded path that moves the actor. Each track creates a
 * mixer and gives it the actor or the selector to find one; each clip creates a playable holding
 * its data. The mixers then act in callbacks for the first frame, clip entry and exit, updates and
 * graph start or stop. The override and path mixers run a private playable graph and copy weights
 * and times into it. What a mixer changes on the actor is mostly undone when the clip or graph
 * ends.
 */
#include "tracks/core/AnimatorTracks.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/playables/ClipPlayables.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"

namespace YarvTimeline {

namespace {

constexpr const char* kSpeedEvent = "AnimatorSpeed";

// The timeline control on the track's owner, or nullptr when there is no owner or it has none.
YarvTimelineCtrl* PlayerOn(engine::SceneObject* owner) {
    return owner ? owner->GetComponent<YarvTimelineCtrl>() : nullptr;
}

// Each clip's named state or clip, for the actor the track's selector picks.
template <class D, class Name>
void CollectNames(const engine::TrackAsset& track, const TargetSelect& targetSelect, YarvTimelineCtrl* tmlCtrl,
                  std::vector<TmlDynamicAsset>& assetList, Name&& nameOf) {
    // Without an actor there is nothing to load for, so the list stays as it was.
    IActor* actor = YarvTimelineUtils::GetActor(targetSelect, tmlCtrl);
    if (!actor) return;
    for (const auto& clip : track.clips) {
        const auto* data = dynamic_cast<const D*>(clip->templateData.get());
        // Clips with another kind of data, or with an empty name, are passed over. The same name
        // in two clips is listed twice.
        if (data && !nameOf(*data).empty()) assetList.push_back({AssetTypes::AniClip, nameOf(*data), actor});
    }
}

}  // namespace

// ---- states and parameters ----

engine::Playable YarvAnimatorV2Clip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<YarvAnimatorV2Data>(graph, *this);
    // The data takes over the clip's place on the timeline, because the mixer sees only playables
    // and needs both times for sorting and for the fade.
    if (auto* data = playable.GetBehaviourAs<YarvAnimatorV2Data>()) {
        data->start = start;
        data->end = end();
    }
    return playable;
}

// Works on a copy, so the order of the mixer's inputs is untouched. The sort is stable: clips with
// the same start keep their input order, and a playable without this data counts as starting at 0.
void YarvAnimatorV2Mixer::SortData() {
    sortedPlayable.clear();
    if (const std::vector<engine::Playable>* all = allPlayables()) sortedPlayable = *all;
    std::stable_sort(sortedPlayable.begin(), sortedPlayable.end(), [](engine::Playable a, engine::Playable b) {
        const auto* da = a.GetBehaviourAs<YarvAnimatorV2Data>();
        const auto* db = b.GetBehaviourAs<YarvAnimatorV2Data>();
        return (da ? da->start : 0) < (db ? db->start : 0);
    });
}

// Derives each automatic cross-fade from the overlap with the clip before it, so sortedPlayable
// must already be in start order. With one clip from 0 to 2 and the next starting at 1.5, the
// second fades for 0.5 seconds; starting at 3 gives -1, which is raised to 0. The first clip gets
// 0, and a manual fade keeps its own time.
void YarvAnimatorV2Mixer::CalculateFadeTime() {
    const YarvAnimatorV2Data* previous = nullptr;
    for (const engine::Playable& p : sortedPlayable) {
        auto* data = p.GetBehaviourAs<YarvAnimatorV2Data>();
        if (!data) continue;
        if (data->controlType == ControlType::CrossFade && !data->manualFade)
            data->fadeTime = previous ? static_cast<float>(std::max(0.0, previous->end - data->start)) : 0.0f;
        // Any clip with data becomes the predecessor, including one that sets a parameter and so
        // has no fade of its own.
        previous = data;
    }
}

// Takes hold of the animator and its speed, then prepares the fades. SortData has to run before
// CalculateFadeTime, which compares neighbours.
void YarvAnimatorV2Mixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    if (!actor) return;
    animator = engine::Handle<engine::Animator>(actor->Animator());
    if (!animator) return;
    oriAnimatorSpeed = animator->speed;
    // Marks oriAnimatorSpeed as really read; OnGraphStop checks this so as not to write a speed
    // that was never taken.
    speedTaken_ = true;
    SortData();
    CalculateFadeTime();
}

// Stores the parameter's present value under the address of the clip's data. The list is cleared
// first, so entering a clip again replaces the old record, and a clip that sets no parameter keeps
// an empty one. The caller must have checked the animator.
void YarvAnimatorV2Mixer::RecordOriParameterValue(const YarvAnimatorV2Data& data) {
    std::vector<ParamInfo>& infos = oriParamInfoes[&data];
    infos.clear();
    if (data.controlType != ControlType::SetParameter || data.parameter.empty()) return;
    ParamInfo info{data.parameter, data.parameterType};
    using T = engine::AnimatorControllerParameterType;
    switch (data.parameterType) {
        case T::Float: info.floatValue = animator->GetFloat(data.parameter); break;
        case T::Int: info.intValue = animator->GetInteger(data.parameter); break;
        case T::Bool: info.boolValue = animator->GetBool(data.parameter); break;
        // A trigger has no value to read; its record holds only name and type.
        case T::Trigger: break;
    }
    infos.push_back(std::move(info));
}

void YarvAnimatorV2Mixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvAnimatorV2Data>();
    if (!IsValid() || !data) return;
    // Has to come before the writes below, or OnLeaveClip would restore the clip's own value.
    RecordOriParameterValue(*data);
    if (data->controlType == ControlType::SetParameter && !data->parameter.empty()) {
        using T = engine::AnimatorControllerParameterType;
        switch (data->parameterType) {
            case T::Float: animator->SetFloat(data->parameter, data->floatValue); break;
            case T::Int: animator->SetInteger(data->parameter, data->intValue); break;
            case T::Bool: animator->SetBool(data->parameter, data->boolValue); break;
            case T::Trigger: animator->SetTrigger(data->parameter); break;
        }
        return;
    }
    // The fade time is either the authored one or the overlap found by CalculateFadeTime.
    animator->CrossFadeInFixedTime(data->state, data->fadeTime);
}

// Undoes the clip's parameter according to leaveOperate. If a float was 0.3 and the clip set it to
// 1, Reset writes 0.3 again, Remain leaves 1, and the remaining choice writes 0.
void YarvAnimatorV2Mixer::OnLeaveClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvAnimatorV2Data>();
    if (!IsValid() || !data) return;
    using T = engine::AnimatorControllerParameterType;
    auto it = oriParamInfoes.find(data);
    if (it != oriParamInfoes.end() && data->leaveOperate != LeaveOperate::Remain) {
        const bool reset = data->leaveOperate == LeaveOperate::Reset;
        for (const ParamInfo& info : it->second) {
            switch (info.type) {
                case T::Float: animator->SetFloat(info.name, reset ? info.floatValue : 0.0f); break;
                case T::Int: animator->SetInteger(info.name, reset ? info.intValue : 0); break;
                // False unless resetting, so a bool is cleared in the same case where the numbers
                // go to zero.
                case T::Bool: animator->SetBool(info.name, reset && info.boolValue); break;
                case T::Trigger: break;  // fired, never restored
            }
        }
    }
    // Only a speed that came in through an event is taken back; otherwise the animator's speed is
    // left alone.
    if (isSpeedChanged) animator->speed = oriAnimatorSpeed;
}

// Receives the "AnimatorSpeed" event. The flag tells OnLeaveClip that there is a speed to give
// back.
void YarvAnimatorV2Mixer::OnSpeedChange(float speed) {
    if (!animator) return;
    animator->speed = speed;
    isSpeedChanged = true;
}

// The subscription lives while the graph plays: a pause drops it and gives the speed back, a resume makes
// it again, so it is never made twice.
void YarvAnimatorV2Mixer::OnGraphStart(engine::Playable) {
    if (!effectedByEvent || subscribed_ || !timelineCtrl) return;
    timelineCtrl->RegisterTrackEvent(kSpeedEvent, FloatCallback::Bind(this, &YarvAnimatorV2Mixer::OnSpeedChange));
    subscribed_ = true;
}

void YarvAnimatorV2Mixer::OnGraphStop(engine::Playable) {
    if (!effectedByEvent || !subscribed_) return;
    // Cleared even if the timeline control has gone, so that a later start can subscribe afresh.
    subscribed_ = false;
    if (timelineCtrl)
        timelineCtrl->UnRegisterTrackEvent(kSpeedEvent, FloatCallback::Bind(this, &YarvAnimatorV2Mixer::OnSpeedChange));
    // Needed apart from the unsubscribing, as the graph can stop in the middle of a clip, before
    // OnLeaveClip has restored the speed.
    if (animator && speedTaken_) animator->speed = oriAnimatorSpeed;
}

engine::Playable YarvAnimatorV2Track::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                       int inputCount) const {
    // The callback fills in the mixer's fields. Without a control or a target the actor is null,
    // and OnFirstFrame then returns before taking an animator.
    return CreateMixer<YarvAnimatorV2Mixer>(graph, inputCount, [&](YarvAnimatorV2Mixer& m) {
        YarvTimelineCtrl* ctrl = PlayerOn(owner);
        engine::SceneObject* target = YarvTimelineUtils::GetTarget(targetSelect, ctrl);
        m.actor = ctrl && target ? ctrl->GetActor(target) : nullptr;
        m.effectedByEvent = EffectedByEventTrack;
    });
}

// Lists the state names as animation clip assets for the selected actor; clips that only set a
// parameter normally have no state and drop out.
void YarvAnimatorV2Track::CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl,
                                               std::vector<TmlDynamicAsset>& assetList) const {
    CollectNames<YarvAnimatorV2Data>(*this, targetSelect, tmlCtrl, assetList,
                                     [](const YarvAnimatorV2Data& d) -> const std::string& { return d.state; });
}

// ---- override controller clips ----

engine::Playable YarvOverrideAnimatorClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvOverrideAnimatorData>(graph, *this);
}

// Builds a private graph that plays the override controller's replacement clips on the actor's
// animator. Its mixer has as many inputs as the track's mixer, and clip i goes to input i, so that
// OnUpdate can copy weights and times by index. When animator or controller is unsuitable, the
// error is logged and mixerPlayable is left without a mixer.
void YarvOverrideAnimatorMixer::OnFirstFrame(engine::Playable playable, const engine::FrameData&, engine::Object*) {
    if (!actor) return;
    playableGraph = std::make_unique<engine::PlayableGraph>();
    animator = engine::Handle<engine::Animator>(actor->Animator());
    if (!animator) {
        TMLDebug::LogError(timelineCtrl, "Can not find animator.");
        return;
    }
    engine::AnimatorController* controller = animator->runtimeAnimatorController.Get();
    auto* overrideController = dynamic_cast<engine::AnimatorOverrideController*>(controller);
    if (!overrideController) {
        TMLDebug::LogError(timelineCtrl,
                           fmt::format("the animator's controller is not an AnimatorOverrideController: {}",
                                       controller ? controller->name() : std::string("none")));
        return;
    }
    overrides = overrideController->overrides;
    const int count = playable.GetInputCount();
    mixerPlayable = engine::AnimationMixerPlayable::Create(*playableGraph, count);
    playableGraph->CreateOutput("Animation", animator.Get()).SetSourcePlayable(mixerPlayable);
    for (int i = 0; i < count; ++i) {
        const auto* data = playable.GetInput(i).GetBehaviourAs<YarvOverrideAnimatorData>();
        if (!data) continue;
        // The clip's data names the original clip; what plays is the replacement paired with it. A
        // pair without a replacement does not match.
        auto pair = std::find_if(overrides.begin(), overrides.end(), [&](const auto& p) {
            return p.first && p.first->name() == data->OverrideClipName && p.second;
        });
        // The input stays unconnected, which is why OnUpdate tests each one for null.
        if (pair == overrides.end()) continue;
        // Connected at weight 0, so nothing shows until OnUpdate copies the first weights.
        playableGraph->Connect(engine::AnimationClipPlayable::Create(*playableGraph, pair->second.Get()), mixerPlayable,
                               i, 0.0f);
    }
    playableGraph->Play();
    // Without events the times are set by hand in OnUpdate, so the mixer must not advance on its
    // own before the first update.
    if (!effectedByEvent) engine::AnimationMixerPlayable::Of(mixerPlayable)->playState = engine::PlayState::Paused;
}

// Mirrors the track's mixer, MixerPlayable, into the private one, mixerPlayable; the two names
// differ only in the first letter. Weights are copied in both modes. With events on, the clips
// keep their own clock, which OnSpeedChange can slow or hasten; with events off, each clip's time
// is taken from the matching track input, so seeking the timeline moves the animation too.
void YarvOverrideAnimatorMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    auto* mixer = engine::AnimationMixerPlayable::Of(mixerPlayable);
    if (!mixer) return;
    const int count = mixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        mixerPlayable.SetInputWeight(i, MixerPlayable.GetInputWeight(i));
        if (effectedByEvent) continue;
        engine::Playable input = mixerPlayable.GetInput(i);
        if (!input.IsNull()) input.SetTime(MixerPlayable.GetInput(i).GetTime());
        mixerPlayable.SetTime(timelineCtrl ? timelineCtrl->Time() : 0.0);
    }
    mixer->playState = engine::PlayState::Playing;
}

// Changes the private mixer's speed and not the animator's, so there is no animator speed to
// restore afterwards.
void YarvOverrideAnimatorMixer::OnSpeedChange(float speed) {
    if (!animator) return;
    if (auto* mixer = engine::AnimationMixerPlayable::Of(mixerPlayable)) mixer->speed = speed;
}

// Subscribes once per run of the graph; subscribed_ keeps a second start without a stop from
// registering the callback again.
void YarvOverrideAnimatorMixer::OnGraphStart(engine::Playable) {
    if (!effectedByEvent || subscribed_ || !timelineCtrl) return;
    timelineCtrl->RegisterTrackEvent(kSpeedEvent, FloatCallback::Bind(this, &YarvOverrideAnimatorMixer::OnSpeedChange));
    subscribed_ = true;
}

void YarvOverrideAnimatorMixer::OnGraphStop(engine::Playable) {
    if (!subscribed_) return;
    subscribed_ = false;
    if (timelineCtrl)
        timelineCtrl->UnRegisterTrackEvent(kSpeedEvent,
                                           FloatCallback::Bind(this, &YarvOverrideAnimatorMixer::OnSpeedChange));
}

// The private graph is not part of the timeline's graph and has to be destroyed here. The handle
// is cleared because its playable went with that graph.
void YarvOverrideAnimatorMixer::OnDestroy() {
    if (playableGraph && playableGraph->IsValid()) playableGraph->Destroy();
    mixerPlayable = engine::Playable::Null();
}

engine::Playable YarvOverrideAnimatorTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                             int inputCount) const {
    return CreateMixer<YarvOverrideAnimatorMixer>(graph, inputCount, [&](YarvOverrideAnimatorMixer& m) {
        m.actor = YarvTimelineUtils::GetActor(targetSelect, PlayerOn(owner));
        m.effectedByEvent = effectedByEventTrack;
    });
}

void YarvOverrideAnimatorTrack::CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl,
                                                     std::vector<TmlDynamicAsset>& assetList) const {
    CollectNames<YarvOverrideAnimatorData>(
        *this, targetSelect, tmlCtrl, assetList,
        [](const YarvOverrideAnimatorData& d) -> const std::string& { return d.OverrideClipName; });
}

// ---- animator paused ----

engine::Playable YarvPauseAnimatorClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvPauseAnimatorData>(graph, *this);
}

// Asks the actor each time and keeps no animator, so a changed one is picked up; nullptr without
// an actor.
engine::Animator* YarvPauseAnimatorMixer::AnimatorOf() const { return actor ? actor->Animator() : nullptr; }

// The track hands over only its selector, so the actor is looked up here, once the mixer has its
// timeline control.
void YarvPauseAnimatorMixer::OnInit() { actor = YarvTimelineUtils::GetActor(targetSelect, timelineCtrl); }

void YarvPauseAnimatorMixer::OnEnterClip(engine::Playable) {
    if (engine::Animator* a = AnimatorOf()) a->SetEnabled(false);
}

// Switches the animator on whatever its state was before the clip, since OnEnterClip does not
// record it.
void YarvPauseAnimatorMixer::OnLeaveClip(engine::Playable) {
    if (engine::Animator* a = AnimatorOf()) a->SetEnabled(true);
}

// Follows the visibility of the timeline while a clip is running: hiding it lets the animator run,
// showing it stops the animator again. Between clips the animator is left alone.
void YarvPauseAnimatorMixer::Show(bool isShow) {
    if (currentPlayables.empty()) return;
    if (engine::Animator* a = AnimatorOf()) a->SetEnabled(!isShow);
}

engine::Playable YarvPauseAnimatorTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                          int inputCount) const {
    return CreateMixer<YarvPauseAnimatorMixer>(graph, inputCount,
                                               [&](YarvPauseAnimatorMixer& m) { m.targetSelect = targetSelect; });
}

// ---- recorded path ----

engine::Playable YarvTrackAnimationClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvTrackAnimationData>(graph, *this);
}

engine::SceneObject* YarvTrackAnimationMixer::ActorObject() const { return actor ? actor->sceneObject() : nullptr; }

// Puts two nodes between the actor and the scene: "DynamicSceneObject" at the actor's place, below
// it "AnimationNode", and below that the actor with an identity pose. The clip animates the middle
// node and carries the actor along. The pose and parent saved first are what RestoreActor returns
// to. ActorObject() must not be null here, which OnEnterClip checks.
void YarvTrackAnimationMixer::InitRelations() {
    engine::Transform* actorTransform = ActorObject()->transform();
    actParent = engine::Handle<engine::Transform>(actorTransform->parent());
    hadParent_ = actorTransform->parent() != nullptr;
    // Position and rotation are saved in world space but scale in local space; RestoreActor has to
    // write them back the same way.
    initPosition = actorTransform->position();
    initRotation = actorTransform->rotation();
    initScale = actorTransform->localScale();

    engine::SceneObject* dynamic =
        engine::SceneObject::Create("DynamicSceneObject", timelineCtrl ? timelineCtrl->transform() : nullptr);
    dynamic->SetHideFlags(engine::HideFlags::DontSave);
    dynamic->transform()->SetPosition(initPosition);
    // Turns the path's frame a further 90 degrees about the actor's own y axis: an actor facing 30
    // degrees gives a frame at 120. The actor takes on this turn too, through its identity local
    // rotation.
    dynamic->transform()->SetRotation(initRotation * glm::quat(glm::radians(glm::vec3(0, 90, 0))));
    dynamicObject = engine::Handle<engine::SceneObject>(dynamic);

    engine::SceneObject* node = engine::SceneObject::Create("AnimationNode", dynamic->transform());
    node->SetHideFlags(engine::HideFlags::DontSave);
    node->transform()->SetLocalPosition(glm::vec3(0.0f));
    node->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    node->transform()->SetLocalScale(glm::vec3(1.0f));
    animationParent = engine::Handle<engine::SceneObject>(node);

    actorTransform->SetParent(node->transform(), false);
    actorTransform->SetLocalPosition(glm::vec3(0.0f));
    actorTransform->SetLocalRotation(glm::quat(1, 0, 0, 0));
    actorTransform->SetLocalScale(glm::vec3(1.0f));
    // The animator for the path belongs to the node, so the actor's own animator is not used for
    // it.
    animator = engine::Handle<engine::Animator>(node->AddComponent<engine::Animator>());
}

// Decides first whether this actor may be moved; if not, no nodes and no graph are made and the
// other callbacks pass over the clip. InitRelations must run before the graph is built, as it
// creates the animator the output is bound to.
void YarvTrackAnimationMixer::OnEnterClip(engine::Playable clip) {
    if (!ActorObject()) return;
    isIgnoreMove = YarvTimelineUtils::CheckIsIgnoreMove(actor);
    if (isIgnoreMove) return;
    InitRelations();
    graph = std::make_unique<engine::PlayableGraph>();
    animationMixerPlayable = engine::AnimationMixerPlayable::Create(*graph, 1, false);
    graph->CreateOutput("AnimationOoutput", animator.Get()).SetSourcePlayable(animationMixerPlayable);
    const auto* data = clip.GetBehaviourAs<YarvTrackAnimationData>();
    // Without a clip the graph still runs, but its single input stays empty.
    if (data && data->animClip)
        graph->Connect(engine::AnimationClipPlayable::Create(*graph, data->animClip.Get()), animationMixerPlayable, 0,
                       0.0f);
    graph->Play();
}

// Copies time and weight of the running track clip into the private graph, whose one input was
// connected at weight 0.
void YarvTrackAnimationMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (isIgnoreMove || !animationMixerPlayable.IsValid()) return;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        engine::Playable input = MixerPlayable.GetInput(i);
        // Skips inputs that are not running; otherwise an idle clip's weight and time would
        // overwrite those of the running one.
        if (std::find(currentPlayables.begin(), currentPlayables.end(), input) == currentPlayables.end()) continue;
        const double t = input.GetTime();
        const float w = MixerPlayable.GetInputWeight(i);
        for (int j = 0; j < animationMixerPlayable.GetInputCount(); ++j) {
            animationMixerPlayable.SetInputWeight(j, w);
            engine::Playable source = animationMixerPlayable.GetInput(j);
            if (!source.IsNull()) source.SetTime(t);
        }
        animationMixerPlayable.SetTime(t);
    }
}

// Can be called again after the graph is gone, as OnMixerDestroy does following OnLeaveClip: the
// pointer is then empty and only the handle is cleared once more.
void YarvTrackAnimationMixer::DestroyGraph() {
    if (graph && graph->IsValid()) {
        graph->Stop();
        graph->Destroy();
    }
    graph.reset();
    animationMixerPlayable = engine::Playable::Null();
}

// Brings the actor back to the parent and pose it had when the clip began, dropping the movement
// along the path.
void YarvTrackAnimationMixer::RestoreActor() {
    engine::SceneObject* object = ActorObject();
    if (!object) return;
    engine::Transform* t = object->transform();
    // A parent that went away meanwhile, like none at all, leaves the actor at the scene root.
    t->SetParent(hadParent_ ? actParent.Get() : nullptr, false);
    // The world pose has to follow the change of parent; set earlier, it would be moved by the new
    // parent's own transform.
    t->SetPosition(initPosition);
    t->SetRotation(initRotation);
    t->SetLocalScale(initScale);
}

// The order matters: the graph goes first because it drives the node's animator, then the actor
// leaves the intermediate nodes, and only then are these destroyed, since children go with their
// parent.
void YarvTrackAnimationMixer::OnLeaveClip(engine::Playable) {
    if (!ActorObject() || isIgnoreMove) return;
    DestroyGraph();
    if (!dynamicObject) return;
    RestoreActor();
    engine::DestroyImmediate(dynamicObject.Get());
    // With the handles empty, OnMixerDestroy finds nothing left to remove.
    dynamicObject = {};
    animationParent = {};
}

// Pauses by stopping the private graph, which the timeline's own pause does not reach; before the
// first clip and after it has ended there is none.
void YarvTrackAnimationMixer::OnPause(bool isPause) {
    if (!graph || !graph->IsValid()) return;
    if (isPause)
        graph->Stop();
    else
        graph->Play();
}

// Cleans up when the mixer goes away in the middle of a clip; after a normal OnLeaveClip it has
// nothing to undo.
void YarvTrackAnimationMixer::OnMixerDestroy() {
    DestroyGraph();
    if (!dynamicObject) return;
    // Never destroy the actor with the intermediate nodes.
    if (engine::SceneObject* object = ActorObject()) {
        // Walks up from the actor to see whether it still hangs below the intermediate nodes. If
        // it has been given another parent meanwhile, it is not in danger and keeps its present
        // place.
        for (engine::Transform* p = object->transform()->parent(); p; p = p->parent())
            if (p->sceneObject() == dynamicObject.Get()) {
                RestoreActor();
                break;
            }
    }
    engine::DestroyImmediate(dynamicObject.Get());
    dynamicObject = {};
    animationParent = {};
}

engine::Playable YarvTrackAnimationTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                           int inputCount) const {
    return CreateMixer<YarvTrackAnimationMixer>(graph, inputCount, [&](YarvTrackAnimationMixer& m) {
        m.actor = YarvTimelineUtils::GetActor(targetSelect, PlayerOn(owner));
    });
}

// ---- obsolete ----

engine::Playable YarvAnimatorClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvAnimatorData>(graph, *this);
}

engine::Playable YarvAnimatorTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                     int inputCount) const {
    // The message says that this track will be removed soon and that YarvOverrideAnimatorTrack
    // should be used. It is logged each time a mixer is created.
    engine::Log::Warning("该Track将在近期去除，请使用YarvOverrideAnimatorTrack");
    return CreateMixer<YarvAnimatorMixer>(graph, inputCount, [&](YarvAnimatorMixer& m) {
        m.actor = YarvTimelineUtils::GetActor(targetSelect, PlayerOn(owner));
    });
}

// Enters the track, clip and data types with their fields under text names. The names are separate
// from the C++ members, so renaming a member must leave the text unchanged. Case counts as well:
// the first track has "EffectedByEventTrack", the override track "effectedByEventTrack".
void RegisterAnimatorTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::TrackAsset;
    const auto& selector = TargetSelectMembers();
    types.AddTrack<YarvAnimatorV2Track>("YarvAnimatorV2Track")
        .Field("targetSelect", RecordOf<B>(&YarvAnimatorV2Track::targetSelect, selector))
        .Field("EffectedByEventTrack", &YarvAnimatorV2Track::EffectedByEventTrack);
    types.AddClip<YarvAnimatorV2Clip>("YarvAnimatorV2Clip");
    // The start and end times are not listed as fields, because YarvAnimatorV2Clip::CreatePlayable
    // fills them in from the clip.
    types.AddBehaviour<YarvAnimatorV2Data>("YarvAnimatorV2Data")
        .Field("controlType", &YarvAnimatorV2Data::controlType)
        .Field("manualFade", &YarvAnimatorV2Data::manualFade)
        .Field("state", &YarvAnimatorV2Data::state)
        .Field("fadeTime", &YarvAnimatorV2Data::fadeTime)
        .Field("framelength", &YarvAnimatorV2Data::framelength)
        .Field("parameterType", &YarvAnimatorV2Data::parameterType)
        .Field("parameter", &YarvAnimatorV2Data::parameter)
        .Field("floatValue", &YarvAnimatorV2Data::floatValue)
        .Field("intValue", &YarvAnimatorV2Data::intValue)
        .Field("boolValue", &YarvAnimatorV2Data::boolValue)
        .Field("leaveOperate", &YarvAnimatorV2Data::leaveOperate);

    types.AddTrack<YarvOverrideAnimatorTrack>("YarvOverrideAnimatorTrack")
        .Field("targetSelect", RecordOf<B>(&YarvOverrideAnimatorTrack::targetSelect, selector))
        .Field("effectedByEventTrack", &YarvOverrideAnimatorTrack::effectedByEventTrack);
    types.AddClip<YarvOverrideAnimatorClip>("YarvOverrideAnimatorClip");
    types.AddBehaviour<YarvOverrideAnimatorData>("YarvOverrideAnimatorData")
        .Field("OverrideClipName", &YarvOverrideAnimatorData::OverrideClipName);

    types.AddTrack<YarvPauseAnimatorTrack>("YarvPauseAnimatorTrack")
        .Field("targetSelect", RecordOf<B>(&YarvPauseAnimatorTrack::targetSelect, selector));
    types.AddClip<YarvPauseAnimatorClip>("YarvPauseAnimatorClip");
    types.AddBehaviour<YarvPauseAnimatorData>("YarvPauseAnimatorData");

    types.AddTrack<YarvTrackAnimationTrack>("YarvTrackAnimationTrack")
        .Field("targetSelect", RecordOf<B>(&YarvTrackAnimationTrack::targetSelect, selector));
    types.AddClip<YarvTrackAnimationClip>("YarvTrackAnimationClip");
    types.AddBehaviour<YarvTrackAnimationData>("YarvTrackAnimationData");

    types.AddTrack<YarvAnimatorTrack>("YarvAnimatorTrack")
        .Field("targetSelect", RecordOf<B>(&YarvAnimatorTrack::targetSelect, selector));
    types.AddClip<YarvAnimatorClip>("YarvAnimatorClip");
    types.AddBehaviour<YarvAnimatorData>("YarvAnimatorData")
        .Field("playForTarget", &YarvAnimatorData::playForTarget)
        .Field("stateName", &YarvAnimatorData::stateName);
}

}  // namespace YarvTimeline
