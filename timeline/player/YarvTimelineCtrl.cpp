/*
 * Drives a timeline by hand: each runtime tick is cut into steps that set the director's time and
 * evaluate it. Play resets the state of the last play and registers with the game runtime and the
 * director; the end of a play runs through OnStopped, which undoes those registrations, destroys
 * the mixers and then raises the closing events. Requests made from inside a pass, such as a time
 * jump or a stop mark, are only noted and acted on between steps. The environment, track provider
 * and editor environment are static and shared by the players, and the last part publishes the
 * player to the scripts.
 */
#include "timeline/player/YarvTimelineCtrl.h"

#include <fmt/format.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvBases.h"

namespace YarvTimeline {

namespace {
// A static inside a function is made on first use, so the slot is ready whatever order the
// program's other statics start in.
std::shared_ptr<ITimelineEnv>& EnvSlot() {
    static std::shared_ptr<ITimelineEnv> env;
    return env;
}
std::shared_ptr<ITrackProvider>& ProviderSlot() {
    static std::shared_ptr<ITrackProvider> provider;
    return provider;
}
std::shared_ptr<ITimelineEditorEnv>& EditorSlot() {
    static std::shared_ptr<ITimelineEditorEnv> editor;
    return editor;
}
}  // namespace

std::function<std::shared_ptr<ITimelineEnv>()> YarvTimelineCtrl::CreateDefaultEnv;

ITimelineEnv* YarvTimelineCtrl::Env() {
    auto& env = EnvSlot();
    // The factory comes first; when it is unset or answers null, the stand-alone environment fills
    // the slot. A filled slot is kept until SetEnv or ResetStatics, so setting CreateDefaultEnv
    // later does not replace it.
    if (!env) {
        if (CreateDefaultEnv) env = CreateDefaultEnv();
        if (!env) env = std::make_shared<DefaultTmlEnv>();
    }
    return env.get();
}

void YarvTimelineCtrl::SetEnv(std::shared_ptr<ITimelineEnv> env) { EnvSlot() = std::move(env); }

ITrackProvider* YarvTimelineCtrl::TrackProvider() {
    auto& provider = ProviderSlot();
    if (!provider) provider = std::make_shared<DefaultTrackProvider>();
    return provider.get();
}

void YarvTimelineCtrl::SetTrackProvider(std::shared_ptr<ITrackProvider> provider) {
    ProviderSlot() = std::move(provider);
}

ITimelineEditorEnv* YarvTimelineCtrl::EditorEnv() {
    // There is no fallback as for the other two slots: after the log line the caller gets null.
    if (!EditorSlot()) engine::Log::Error("[YarvTimelineCtrl] 请先指定EditorEnv");
    return EditorSlot().get();
}

void YarvTimelineCtrl::SetEditorEnv(std::shared_ptr<ITimelineEditorEnv> env) { EditorSlot() = std::move(env); }

void YarvTimelineCtrl::ResetStatics() {
    EnvSlot().reset();
    ProviderSlot().reset();
    EditorSlot().reset();
    // Cleared with the slots, or the next Env call would build its environment from the old
    // factory.
    CreateDefaultEnv = nullptr;
}

// Copies the settings only. The director handle, mixers, event handlers, loader and registration
// state start from their defaults, so the copy takes no part in a play of the original.
YarvTimelineCtrl::YarvTimelineCtrl(const YarvTimelineCtrl& other)
    : Component(other),
      IsCanPause(other.IsCanPause),
      IsUnScaleTime(other.IsUnScaleTime),
      PlayFromLoopStart(other.PlayFromLoopStart),
      RangeLoop(other.RangeLoop),
      loopStart(other.loopStart),
      loopEnd(other.loopEnd),
      needLoadMutedTrack(other.needLoadMutedTrack),
      _maxDeltaTime(other._maxDeltaTime) {}

YarvTimelineCtrl::~YarvTimelineCtrl() = default;

IResLoader* YarvTimelineCtrl::resLoader() {
    if (!m_resLoader) m_resLoader = Env()->CreateResLoader();
    return m_resLoader.get();
}

std::shared_ptr<IResLoader> YarvTimelineCtrl::sharedResLoader() {
    // Makes the loader if there is none yet. The shared pointer keeps the object in memory beyond
    // the player, though OnDestroy still calls Release on it.
    resLoader();
    return m_resLoader;
}

engine::PlayableDirector* YarvTimelineCtrl::director() {
    if (engine::PlayableDirector* d = _director.Get()) return d;
    // After the first lookup an empty handle answers null without a new search, so the director
    // has to be on the object before anything here first asks for it.
    if (directorRead_ && !_director) return nullptr;
    directorRead_ = true;
    engine::PlayableDirector* d = sceneObject()->GetComponent<engine::PlayableDirector>();
    _director = engine::Handle<engine::PlayableDirector>(d);
    if (d) {
        // From here on the time moves through this class: the director neither starts by itself
        // nor follows a clock, and ManualPushNotifications tests for the manual mode set here.
        d->playOnAwake = false;
        d->timeUpdateMode = engine::DirectorUpdateMode::Manual;
    }
    return d;
}

double YarvTimelineCtrl::Duration() {
    // A length that is not above zero counts as not yet known and is asked for again on the next
    // call.
    if (!(m_Duration > 0))
        if (engine::PlayableDirector* d = director()) m_Duration = d->duration();
    return m_Duration;
}

float YarvTimelineCtrl::MaxDeltaTime() {
    // Negative means not set. An asset at 60 frames per second gives 1/60, about 0.0167 seconds;
    // without an asset the step is that of about 30 frames per second. Either result is stored and
    // used from then on.
    if (_maxDeltaTime < 0) {
        const engine::TimelineAsset* asset = Asset();
        _maxDeltaTime = asset ? static_cast<float>(1.0 / asset->frameRate) : 0.033333f;
    }
    return _maxDeltaTime;
}

double YarvTimelineCtrl::Time() {
    engine::PlayableDirector* d = director();
    return d ? d->time() : 0.0;
}

void YarvTimelineCtrl::SetTime(double time) {
    if (engine::PlayableDirector* d = director()) d->SetTime(time);
}

const engine::TimelineAsset* YarvTimelineCtrl::Asset() {
    engine::PlayableDirector* d = director();
    return d ? d->playableAsset() : nullptr;
}

glm::vec3 YarvTimelineCtrl::Offset() const { return transform()->position(); }

void YarvTimelineCtrl::SetOffset(const glm::vec3& position) { transform()->SetPosition(position); }

void YarvTimelineCtrl::Awake() {
    // A player of its own gets what its clips spawn ready as soon as it exists, so that its tracks find it
    // however it is played; a player nested in another one (a player on the object or above it besides this
    // one) preloads when asked.
    size_t players = 0;
    // The count includes this player, so 1 means it stands alone and 2 or more means it is nested
    // or shares its object.
    for (engine::Transform* t = transform(); t; t = t->parent())
        players += t->sceneObject()->GetComponents<YarvTimelineCtrl>().size();
    if (players <= 1)
        PreloadSync();
    else
        InternalAwake();
}

void YarvTimelineCtrl::OnDestroy() {
    // Forced, so that a player going away does not report a completed play. The loader is released
    // after the mixers have been destroyed inside Stop.
    Stop(true);
    if (m_resLoader) m_resLoader->Release();
}

// ---- playback ----

void YarvTimelineCtrl::Initialize() {
    engine::PlayableDirector* d = director();
    // Pairs the registrations with their removal in OnStopped: a second Play without a stop
    // between resets the times below but registers nothing twice.
    if (!initialized) {
        IGameRuntime* runtime = gameRuntime();
        // IsCanPause has to keep its value until OnStopped, which tests it again before removing
        // this callback.
        if (IsCanPause) runtime->RegPause(BoolCallback::Bind(this, &YarvTimelineCtrl::Pause));
        runtime->RegStop(VoidCallback::Bind(this, &YarvTimelineCtrl::OnBattleEngineStopCallBack));
        runtime->RegUpdate(FloatCallback::Bind(this, &YarvTimelineCtrl::_ManualUpdate));
        if (d) {
            d->played.Add(engine::Event<engine::PlayableDirector*>::Handler::Bind(this, &YarvTimelineCtrl::OnPlayed));
            d->stopped.Add(engine::Event<engine::PlayableDirector*>::Handler::Bind(this, &YarvTimelineCtrl::OnStopped));
        }
        initialized = true;
    }
    // Clears requests left from an earlier play; 0 means that no jump is pending.
    forceChangeTime = 0;
    forceSyncTrackTime = false;
    forceStopMark = false;
    if (d) {
        d->SetTime(0);
        if (PlayFromLoopStart) d->SetTime(loopStart);
    }
    for (YarvTimelineCtrl* child : children)
        if (child) child->ChildInitialize();
    forceStopFlag_ = false;
    loopActive = true;
    firstEnterLoop = true;
}

void YarvTimelineCtrl::ChildInitialize() {
    // The parent's values are taken before going down, so a grandchild receives what its own
    // parent has just been given. The position is copied too, which puts nested players where the
    // outer one stands.
    if (parent) {
        ownerActor = parent->ownerActor;
        targetActor = parent->targetActor;
        actors = parent->actors;
        SetOffset(parent->Offset());
    }
    for (YarvTimelineCtrl* child : children)
        if (child) child->ChildInitialize();
}

void YarvTimelineCtrl::Play(const std::function<void()>& onPlay) {
    Initialize();
    // Runs after the reset and before the director starts, so handlers or a start time set here
    // survive and already hold for the first evaluation.
    if (onPlay) onPlay();
    if (engine::PlayableDirector* d = director()) d->Play();
    // Shows the first frame at once instead of on the next tick.
    Evaluate();
}

void YarvTimelineCtrl::Pause(bool isPause) {
    if (engine::PlayableDirector* d = director()) {
        if (isPause)
            d->Pause();
        else
            d->Resume();
    }
    // Comes after the director's own change, and also when there is no director, so mixers and
    // other listeners hear of the pause either way.
    Paused.Raise(isPause);
}

void YarvTimelineCtrl::Show(bool isShow) { OnShow.Raise(isShow); }

void YarvTimelineCtrl::Stop(bool forceStop) {
    // Set before the director is stopped, because its stopped event leads to OnStopped, where this
    // flag decides whether Completed is raised.
    forceStopFlag_ = forceStop;
    engine::PlayableDirector* d = director();
    // Resumes first, so that paused mixers get OnPause(false) before they are destroyed; mixers
    // that are not paused ignore it.
    if (!d || d->state() == engine::PlayState::Paused) Pause(false);
    if (d) d->Stop();
    // A forced stop runs the ending itself and so does not depend on the director raising its
    // event. If the event has already done it, the registrations are gone and this second run
    // skips them.
    if (forceStop) OnStopped(d);
}

void YarvTimelineCtrl::ForceUpdateTimelineTime(double time) {
    if (director()) forceChangeTime = time;
}

void YarvTimelineCtrl::SetForceStopMark() {
    // Only noted here; _ManualUpdate stops the play once the evaluation that set the mark has
    // returned, so a track can ask for a stop without tearing down the graph it is running in.
    if (director()) forceStopMark = true;
}

bool YarvTimelineCtrl::IsPlaying() {
    engine::PlayableDirector* d = director();
    return d && d->state() == engine::PlayState::Playing;
}

void YarvTimelineCtrl::Evaluate() {
    engine::PlayableDirector* d = director();
    if (!d) return;
    if (RangeLoop) {
        const double now = d->time();
        // Happens at most once per play, since Initialize raises the flag again. With a loop from
        // 2 to 5, a time of 1.9 does nothing and 2.0 raises OnEnterLoop, unless the loop has been
        // stopped; the flag is used up in that case too.
        if (firstEnterLoop && loopStart <= now && now <= loopEnd) {
            firstEnterLoop = false;
            if (loopActive) OnEnterLoop.Raise();
        }
        // What ran past the loop's end is dropped.
        if (loopActive && d->time() >= loopEnd) d->SetTime(loopStart);
    }
    d->Evaluate();
    if (forceSyncTrackTime) {
        // The time after the jump has been evaluated by now, so the mixers synchronise with the
        // new position.
        forceSyncTrackTime = false;
        OnSyncEffectTrackTime();
    }
    // With a length of 3 and a time of 3.02, loop mode goes back to 0 and drops the 0.02; other
    // modes end the play.
    if (d->time() >= Duration()) {
        if (d->extrapolationMode == engine::DirectorWrapMode::Loop)
            d->SetTime(0);
        else
            d->Stop();
    }
}

void YarvTimelineCtrl::OnSyncEffectTrackTime() {
    // Walks by index and reads the size each round, because a hook may change the list. The
    // playable is tested before the pointer is used: the graph owns the mixer, and an invalid
    // playable means the mixer may be gone.
    for (size_t i = 0; i < _mixers.size(); ++i)
        if (_mixers[i].first.IsValid()) _mixers[i].second->OnSyncTime();
}

void YarvTimelineCtrl::AddMixer(YarvMixerBase* mixer) {
    if (mixer) _mixers.emplace_back(mixer->mixerPlayable(), mixer);
}

void YarvTimelineCtrl::RemoveMixer(YarvMixerBase* mixer) {
    std::erase_if(_mixers, [mixer](const auto& entry) { return entry.second == mixer; });
}

void YarvTimelineCtrl::_ManualUpdate(float dt) {
    engine::PlayableDirector* d = director();
    if (!d || d->state() != engine::PlayState::Playing) return;
    try {
        // With a largest step of 0.1, a time of 1.0 and a dt of 0.25, the target is 1.25: the loop
        // evaluates 1.1 and 1.2, the next value 1.3 passes the target, and the tail evaluates 1.25
        // with a delta of 0.05. A dt of 0.05 goes straight to the tail.
        _deltaTime = MaxDeltaTime();
        float t = static_cast<float>(d->time());
        float target = t + dt;
        // Pushed once for the whole span of the tick, while the director still holds the old time;
        // a jump taken below does not change that span.
        ManualPushNotifications(target);
        for (;;) {
            // At time 1.0 with a target of 1.25, a jump to 4.0 moves the target to 4.25 and
            // stepping goes on from 4.0. The sync flag makes the next Evaluate call OnSyncTime on
            // the mixers.
            if (forceChangeTime != 0) {
                // The rest of the frame keeps its length across the jump.
                target += static_cast<float>(forceChangeTime - t);
                t = static_cast<float>(forceChangeTime);
                forceChangeTime = 0;
                forceSyncTrackTime = true;
            }
            t += _deltaTime;
            // Also leaves at the timeline's end, so that passing it is left to the tail, whose
            // Evaluate then loops or stops.
            if (t >= target || Duration() <= t) break;
            d->SetTime(t);
            Evaluate();
            // The mark is lowered before stopping, and the return drops the rest of the tick.
            if (forceStopMark) {
                forceStopMark = false;
                Stop(false);
                return;
            }
            // A track stopped the play: the stopped player keeps its time at the start.
            if (!d->playableGraph()) return;
        }
        // Measured from the director's time, because t has already gone one step further.
        _deltaTime = target - static_cast<float>(d->time());
        d->SetTime(target);
        Evaluate();
        if (forceStopMark) {
            forceStopMark = false;
            Stop(false);
        }
    } catch (const std::exception& e) {
        // An error thrown by a track ends this tick only: the update callback stays registered, so
        // a play still running is stepped again on the next tick.
        engine::Log::Exception(fmt::format("[{}]:step:{}", name(), engine::DescribeException(e)));
    }
}

// ---- markers ----

void YarvTimelineCtrl::OnPlayed(engine::PlayableDirector*) { CollectNotificationInfo(); }

void YarvTimelineCtrl::CollectNotificationInfo() {
    // Starts from empty lists, since a director may report played more than once in a play. The
    // markers are plain pointers into the asset, which has to outlive them; OnStopped empties the
    // list.
    m_Markers.clear();
    m_Output2NotificationDic.clear();
    engine::PlayableDirector* d = director();
    const engine::TimelineAsset* asset = d ? d->playableAsset() : nullptr;
    if (!asset) return;
    for (const auto& m : asset->markers)
        if (m->isNotification()) m_Markers.push_back(m.get());
    for (const engine::TrackAsset* track : asset->GetOutputTracks())
        for (const auto& m : track->markers)
            if (m->isNotification()) m_Markers.push_back(m.get());
    engine::PlayableGraph* graph = d->playableGraph();
    if (!graph) return;
    for (int o = 0; o < graph->GetOutputCount(); ++o) {
        // Only direct inputs of the output's source are looked at. An output without notification
        // behaviours keeps an empty list, and no marker is pushed to it.
        std::vector<engine::Playable> notifications;
        engine::Playable source = graph->GetOutput(o).GetSourcePlayable();
        for (int i = 0; i < source.GetInputCount(); ++i)
            if (source.GetInput(i).GetPlayableType() == typeid(engine::TimeNotificationBehaviour))
                notifications.push_back(source.GetInput(i));
        m_Output2NotificationDic.emplace_back(o, std::move(notifications));
    }
}

void YarvTimelineCtrl::ManualPushNotifications(double target) {
    engine::PlayableDirector* d = director();
    if (!d || !d->playableGraph() || !d->playableGraph()->IsValid() || !d->playableAsset() ||
        d->timeUpdateMode != engine::DirectorUpdateMode::Manual)
        return;
    const double now = d->time();
    engine::PlayableGraph& graph = *d->playableGraph();
    for (size_t m = 0; m < m_Markers.size(); ++m) {
        const engine::Marker* marker = m_Markers[m];
        const double at = marker->time;
        // The start of the span counts and the target does not, so consecutive ticks share no
        // marker: going from 1.0 to 1.2, a marker at 1.0 fires and one at 1.2 waits for the next
        // tick. The second half does the same for time running backwards.
        if (!((now <= at && at < target) || (target < at && at <= now))) continue;
        for (const auto& [output, notifications] : m_Output2NotificationDic) {
            if (output >= graph.GetOutputCount()) continue;
            for (const engine::Playable& origin : notifications)
                graph.GetOutput(output).PushNotification(origin, *marker, nullptr);
        }
    }
}

// ---- the end of a play ----

void YarvTimelineCtrl::DestroyMixers() {
    // A mixer may stop the player from its hooks: the list is taken first.
    auto mixers = std::move(_mixers);
    // Moving alone does not promise an empty vector. Each Destroy below calls RemoveMixer, which
    // then works on this empty list and not on the one being walked.
    _mixers.clear();
    for (auto& [playable, mixer] : mixers)
        if (playable.IsValid()) mixer->Destroy();
}

void YarvTimelineCtrl::RaiseGuarded(const engine::Event<>& event) {
    // Works on a snapshot, so a handler may add or remove handlers during the loop. Each call has
    // its own guard: one that throws is logged and the ones after it still run.
    auto handlers = event.Snapshot();
    if (!handlers) return;
    for (const auto& handler : *handlers) {
        try {
            handler();
        } catch (const std::exception& e) {
            engine::Log::Error("[TimelineCtrl] Stop at CompleteCallFunc Error:" + name());
            engine::Log::Exception(engine::DescribeException(e));
        }
    }
}

void YarvTimelineCtrl::OnStopped(engine::PlayableDirector*) {
    engine::PlayableDirector* d = director();
    if (initialized) {
        // Lowered before the removals, which mirror the registrations in Initialize one by one;
        // Bind with the same object and method gives an equal callback, and that is how they are
        // found.
        initialized = false;
        IGameRuntime* runtime = gameRuntime();
        if (IsCanPause) runtime->UnRegPause(BoolCallback::Bind(this, &YarvTimelineCtrl::Pause));
        runtime->UnRegStop(VoidCallback::Bind(this, &YarvTimelineCtrl::OnBattleEngineStopCallBack));
        runtime->UnRegUpdate(FloatCallback::Bind(this, &YarvTimelineCtrl::_ManualUpdate));
        if (d) {
            d->played.Remove(
                engine::Event<engine::PlayableDirector*>::Handler::Bind(this, &YarvTimelineCtrl::OnPlayed));
            d->stopped.Remove(
                engine::Event<engine::PlayableDirector*>::Handler::Bind(this, &YarvTimelineCtrl::OnStopped));
        }
    }
    // Mixers go first, while the track events and the actor cache that their last hooks may use
    // are still filled. They take their own handlers off Paused and OnShow, and the clears below
    // drop the rest.
    DestroyMixers();
    OnShow.Clear();
    Paused.Clear();
    OnEnterLoop.Clear();
    if (d) d->SetTime(0);
    m_Output2NotificationDic.clear();
    m_Markers.clear();
    TrackActionDict.clear();
    actorCache.clear();
    // Raised last, when the play's state is already gone: Completed only if the stop was not
    // forced, then Stopped in both cases. The handlers are cleared afterwards, so they serve one
    // play and have to be added again for the next.
    if (!forceStopFlag_) RaiseGuarded(Completed);
    RaiseGuarded(Stopped);
    Stopped.Clear();
    Completed.Clear();
}

void YarvTimelineCtrl::RegisterComponent(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    auto& type = Add<YarvTimelineCtrl>(registry, "YarvTimelineCtrl");
    // These keys are the names used in saved trees, so renaming a member must leave its string as
    // it is.
    type.fields["IsCanPause"] = Bool(&YarvTimelineCtrl::IsCanPause);
    type.fields["IsUnScaleTime"] = Bool(&YarvTimelineCtrl::IsUnScaleTime);
    type.fields["PlayFromLoopStart"] = Bool(&YarvTimelineCtrl::PlayFromLoopStart);
    type.fields["RangeLoop"] = Bool(&YarvTimelineCtrl::RangeLoop);
    type.fields["loopStart"] = OfComponent<YarvTimelineCtrl>(Value(&YarvTimelineCtrl::loopStart));
    type.fields["loopEnd"] = OfComponent<YarvTimelineCtrl>(Value(&YarvTimelineCtrl::loopEnd));
    type.fields["needLoadMutedTrack"] = Bool(&YarvTimelineCtrl::needLoadMutedTrack);
}

namespace {

// A script function's callback on the track event bus: the same function gives an equal callback, so that
// the scripts can unregister what they registered. An error in it is logged, as for native callbacks.
FloatCallback ScriptTrackAction(const engine::LuaFunction& action) {
    // Its address is the second half of the identity and sets callbacks made here apart from those
    // made elsewhere.
    static const char tag = 0;
    lua_State* L = action.StateForCall();
    if (!L || action.Type() != LUA_TFUNCTION) throw engine::LuaArgumentError("a track event takes a function");
    action.Push(L);
    const void* identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    // The captured action holds on to the function, so its address cannot pass to another function
    // while the callback is registered.
    return FloatCallback::WithIdentity(identity, &tag, [action](float value) { action.CallLogged({value}); });
}

// Parts of the player's timeline for the scripts, each keeping the whole timeline alive while held.
template <class T>
std::optional<std::vector<std::shared_ptr<const T>>> Owned(YarvTimelineCtrl& c,
                                                           const std::optional<std::vector<const T*>>& parts) {
    // No answer stays distinct from an empty list.
    if (!parts) return std::nullopt;
    std::shared_ptr<const engine::TimelineAsset> timeline = c.director() ? c.director()->sharedAsset() : nullptr;
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(parts->size());
    // Uses the aliasing constructor: the pointer leads to the part while the ownership is that of
    // the timeline, so a part is not deleted on its own.
    for (const T* part : *parts) out.emplace_back(timeline, part);
    return out;
}

// A factory of environments set by the scripts: the environment it answers must be one the scripts made
// (so that the player may keep it); anything else is refused and the stand-alone environment is used.
struct ScriptEnvFactory {
    engine::LuaFunction factory;
    std::shared_ptr<ITimelineEnv> operator()() const {
        auto results = factory.CallLogged({});
        lua_State* L = factory.StateForCall();
        // A failed call answers null, upon which Env falls back to DefaultTmlEnv.
        if (!results || !L) return nullptr;
        engine::LuaValue answer = results->empty() ? engine::LuaValue() : (*results)[0];
        // Both reads below look at the top of the stack, so the value is popped only after them,
        // and before the early return to keep the stack balanced.
        answer.Push(L);
        ITimelineEnv* env = engine::lua_detail::ToObject<ITimelineEnv>(L, -1);
        engine::LuaObjectBox* box = engine::LuaClassRegistry::ToBox(L, -1);
        lua_pop(L, 1);
        if (!env || !box || !box->owned) {
            engine::Log::Error("[YarvTimelineCtrl] CreateDefaultEnv must return an environment made by the scripts");
            return nullptr;
        }
        return std::shared_ptr<ITimelineEnv>(box->owned, env);
    }
};

}  // namespace

// Scripts read the asset type as text and cannot set it; an asset they construct keeps the void
// type and reads as an empty string.
YARV_LUA_PUBLISH(TmlDynamicAsset) {
    engine::LuaClass<TmlDynamicAsset>("TmlDynamicAsset")
        .Constructor<>()
        .Property(
            "AssetType",
            [](TmlDynamicAsset& a) { return std::string(a.AssetType == AssetTypes::AniClip ? "AnimationClip" : ""); })
        .Field("Name", &TmlDynamicAsset::Name);
}

YARV_LUA_PUBLISH(TmlActorsMemo) {
    engine::LuaClass<TmlActorsMemo>("TmlActorsMemo")
        .Constructor<>()
        .Field("Owner", &TmlActorsMemo::Owner)
        .Field("Target", &TmlActorsMemo::Target)
        .Field("Actors", &TmlActorsMemo::Actors)
        .Method("Restore", &TmlActorsMemo::Restore);
}

YARV_LUA_PUBLISH(YarvTimelineCtrl) {
    using C = YarvTimeline::YarvTimelineCtrl;
    engine::LuaClass<C>("YarvTimelineCtrl")
        .Base<engine::Component>()
        .StaticProperty("Env", [] { return C::Env(); })
        .StaticProperty("TrackProvider", [] { return C::TrackProvider(); })
        .StaticProperty("EditorEnv", [] { return C::EditorEnv(); })
        .StaticProperty("gameRuntime", [] { return C::gameRuntime(); })
        .StaticProperty("cameraModule", [] { return C::cameraModule(); })
        .StaticProperty("formation", [] { return C::formation(); })
        .Property("children", [](C& c) { return c.children; })
        .Property("parent", [](C& c) { return c.parent; })
        .Property("DeltaTime", &C::DeltaTime)
        .Property("MaxDeltaTime", &C::MaxDeltaTime, &C::SetMaxDeltaTime)
        .Property("Duration", &C::Duration)
        .Property("Time", &C::Time, &C::SetTime)
        .Property("Offset", &C::Offset, [](C& c, glm::vec3 p) { c.SetOffset(p); })
        .Property("director", [](C& c) { return c.director(); })
        .Property("ForceStopFlag", &C::ForceStopFlag, &C::SetForceStopFlag)
        .Method("SetForceStopFlag", &C::SetForceStopFlag)
        .Method("OnSyncEffectTrackTime", &C::OnSyncEffectTrackTime)
        .Method("Evaluate", &C::Evaluate)
        .Method("SetForceStopMark", &C::SetForceStopMark)
        .Method("OnSegmentTriggerExit", &C::OnSegmentTriggerExit)
        .Method("Play", [](C& c, std::function<void()> onPlay) { c.Play(onPlay); })
        .Method("Stop", [](C& c, bool forceStop) { c.Stop(forceStop); })
        .Method("Pause", &C::Pause)
        .Method("Show", &C::Show)
        .Method("StopLoop", &C::StopLoop)
        .Method("IsStopLoop", &C::IsStopLoop)
        .Method("IsPlaying", &C::IsPlaying)
        .Method("ForceUpdateTimelineTime", &C::ForceUpdateTimelineTime)
        .Method("PreloadSync", &C::PreloadSync)
        .Method("Setup",
                [](C& c, engine::SceneObject* owner, engine::SceneObject* target,
                   std::optional<C::SceneObjects> actors) { c.Setup(owner, target, actors ? &*actors : nullptr); })
        .Method(
            "CollectDynamicAssets",
            [](C& c, engine::SceneObject* owner, engine::SceneObject* target, std::optional<C::SceneObjects> actors) {
                // A missing list is passed as null, which keeps it apart from an empty one. The
                // pointer leads into this call's own argument and is good only until the call
                // returns.
                return c.CollectDynamicAssets(owner, target, actors ? &*actors : nullptr);
            })
        .Method("SetBinding", &C::SetBinding)
        .Method("GetRoot", &C::GetRoot)
        .Method("MuteTrack", &C::MuteTrack)
        .Method("SendTrackEvent", &C::SendTrackEvent)
        .Method("RegisterTrackEvent",
                [](C& c, const std::string& key, const engine::LuaFunction& action) {
                    c.RegisterTrackEvent(key, ScriptTrackAction(action));
                })
        .Method("StoreActors", &C::StoreActors)
        .Event("Stopped", &C::Stopped)
        .Event("Completed", &C::Completed)
        .Event("OnEnterLoop", &C::OnEnterLoop)
        .Event("Paused", &C::Paused)
        .Event("OnShow", &C::OnShow)
        .Event("OnSegmentExit", &C::OnSegmentExit)
        .Field("loopStart", &C::loopStart)
        .Field("loopEnd", &C::loopEnd)
        .Field("ownerActor", &C::ownerActor)
        .Field("targetActor", &C::targetActor)
        .Field("actors", &C::actors)
        .Field("needLoadMutedTrack", &C::needLoadMutedTrack)
        .Field("TrackData", &C::TrackData)
        .Property("preloaded", &C::preloaded)
        .Field("PlayFromLoopStart", &C::PlayFromLoopStart)
        .Field("RangeLoop", &C::RangeLoop)
        .Field("IsCanPause", &C::IsCanPause)
        .Field("IsUnScaleTime", &C::IsUnScaleTime)
        .Property("Asset", [](C& c) { return c.director() ? c.director()->sharedAsset() : nullptr; })
        .Method("UnRegisterTrackEvent",
                [](C& c, const std::string& key, const engine::LuaFunction& action) {
                    // Wraps the function anew; the wrapper equals the registered one because it is
                    // made from the same script function.
                    c.UnRegisterTrackEvent(key, ScriptTrackAction(action));
                })
        .Method("GetActor",
                [](C& c, engine::SceneObject* go) { return dynamic_cast<engine::Component*>(c.GetActor(go)); })
        .StaticProperty(
            "CreateDefaultEnv",
            []() -> std::optional<engine::LuaFunction> {
                // The scripts see the factory they set; a native one is not theirs to call.
                const auto* own = C::CreateDefaultEnv.target<ScriptEnvFactory>();
                // The lookup answers null unless the stored callable is exactly a
                // ScriptEnvFactory, so an empty or native factory reads as nil.
                return own ? std::optional(own->factory) : std::nullopt;
            },
            [](std::optional<engine::LuaFunction> factory) {
                // Cleared first, so that nil removes the factory. An environment already in the
                // slot stays in use.
                C::CreateDefaultEnv = nullptr;
                if (factory) C::CreateDefaultEnv = ScriptEnvFactory{*factory};
            })
        .Method("GetTracks",
                [](C& c, const std::string& typeName, std::optional<bool> includeMute) {
                    // Muted tracks are left out unless the script asks for them.
                    return Owned(c, c.GetTracks(std::string_view(typeName), includeMute.value_or(false)));
                })
        .Method("GetMarkers",
                [](C& c, const std::string& typeName, std::optional<bool> includeMute) {
                    return Owned(c, c.GetMarkers(std::string_view(typeName), includeMute.value_or(false)));
                })
        .Property("resLoader", [](C& c) { return c.sharedResLoader(); })
        .Property("TrackActionDict",
                  [](C& c) {
                      // Read-only for the scripts: each key with the number of callbacks it calls.
                      std::map<std::string, int32_t> keys;
                      // Built afresh on each read, so changing the table does not touch the
                      // player's events.
                      for (const auto& [key, event] : c.TrackActionDict)
                          keys[key] = static_cast<int32_t>(event.count());
                      return keys;
                  })
        .Field("DynamicActors", &C::DynamicActors);
}

}  // namespace YarvTimeline
