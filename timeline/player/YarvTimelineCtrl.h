#pragma once
// The timeline player: plays the timeline of the director on its object by hand, one fixed step at a time
// from the game's frame, with markers pushed by hand, a loop range, forced jumps and stops, and the events
// the game and the tracks listen to.
//
// A frame's step (_ManualUpdate, registered with the game runtime while a play runs) evaluates at every
// whole step strictly before the frame's end and before the duration, each with DeltaTime equal to the step,
// then once at the frame's end with the remainder; all in 32-bit floats. The markers of the window from the
// frame's start (included) to its end (excluded) are pushed once per frame, before stepping. An exception in
// a step is logged and ends that frame's step.
//
// At the end of every play Completed (unless the stop was forced) and then Stopped are raised, each handler
// in its own guard so that one handler's error neither skips the others nor keeps Stopped from being
// raised; then both lose their handlers, as Paused, OnShow and OnEnterLoop did before.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/common/Callback.h"
#include "engine/core/Component.h"
#include "engine/timeline/PlayableDirector.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TmlDynamicAsset.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvTimeline {

class YarvMixerBase;

class YarvTimelineCtrl : public engine::Component {
public:
    YarvTimelineCtrl() = default;
    YarvTimelineCtrl(const YarvTimelineCtrl& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<YarvTimelineCtrl>(*this); }
    ~YarvTimelineCtrl() override;

    // ---- the process-wide environment ----
    // Made on first read: by CreateDefaultEnv when set, else stand-alone.
    static ITimelineEnv* Env();
    static void SetEnv(std::shared_ptr<ITimelineEnv> env);
    static std::function<std::shared_ptr<ITimelineEnv>()> CreateDefaultEnv;
    static ITrackProvider* TrackProvider();
    static void SetTrackProvider(std::shared_ptr<ITrackProvider> provider);
    // Null with the error "[YarvTimelineCtrl] 请先指定EditorEnv" while unset.
    static ITimelineEditorEnv* EditorEnv();
    static void SetEditorEnv(std::shared_ptr<ITimelineEditorEnv> env);
    static IGameRuntime* gameRuntime() { return Env()->GameRuntime(); }
    static ICameraModule* cameraModule() { return Env()->CameraModule(); }
    static IFormation* formation() { return Env()->Formation(); }
    // Back to no environment, provider or authoring names (tests, the game's teardown).
    static void ResetStatics();

    // ---- authored ----
    bool IsCanPause = true;
    bool IsUnScaleTime = false;
    bool PlayFromLoopStart = false;
    bool RangeLoop = false;
    double loopStart = 0;
    double loopEnd = 0;
    bool needLoadMutedTrack = false;

    // ---- actors and nesting ----
    YarvTimelineCtrl* parent = nullptr;
    std::vector<YarvTimelineCtrl*> children;
    engine::Handle<engine::SceneObject> ownerActor;
    engine::Handle<engine::SceneObject> targetActor;
    std::vector<engine::Handle<engine::SceneObject>> actors;
    std::map<int32_t, engine::Handle<engine::SceneObject>> DynamicActors;
    // The track event bus, cleared at every stop.
    std::map<std::string, engine::Event<float>, std::less<>> TrackActionDict;
    // Per-play values for the tracks, by the key their clips name.
    std::map<int32_t, engine::LuaValue> TrackData;

    // ---- events ----
    engine::Event<> Stopped;
    engine::Event<> Completed;
    engine::Event<> OnEnterLoop;
    engine::Event<bool> Paused;
    engine::Event<bool> OnShow;
    engine::Event<double> OnSegmentExit;

    // ---- properties ----
    IResLoader* resLoader();
    // The same loader shared, for holders that may outlive the player (the scripts).
    std::shared_ptr<IResLoader> sharedResLoader();
    // The director on this object; on first read it is kept from starting by itself and updated by hand.
    engine::PlayableDirector* director();
    double Duration();
    float MaxDeltaTime();
    void SetMaxDeltaTime(float step) { _maxDeltaTime = step; }
    float DeltaTime() const { return _deltaTime; }
    double Time();
    void SetTime(double time);
    const engine::TimelineAsset* Asset();
    glm::vec3 Offset() const;
    void SetOffset(const glm::vec3& position);
    bool ForceStopFlag() const { return forceStopFlag_; }
    void SetForceStopFlag(bool flag) { forceStopFlag_ = flag; }

    // ---- preparation and services for the tracks ----
    using SceneObjects = std::vector<engine::Handle<engine::SceneObject>>;
    using Tracks = std::vector<const engine::TrackAsset*>;
    using Markers = std::vector<const engine::Marker*>;

    // Once per player: what the clips of the tracks it plays will spawn is preloaded.
    void PreloadSync();
    bool preloaded() const { return preloaded_; }
    // Arguments that are null keep the field they would replace. Throws InvalidOperationException
    // without a timeline.
    std::vector<TmlDynamicAsset> CollectDynamicAssets(engine::SceneObject* owner, engine::SceneObject* target,
                                                      const SceneObjects* actors);
    // CollectDynamicAssets, then the declared animation states are prepared on their actors.
    void Setup(engine::SceneObject* owner, engine::SceneObject* target, const SceneObjects* actors);
    // Binds the first output whose track has that name; other names are ignored.
    void SetBinding(const std::string& trackName, engine::Object* value);
    // The environment's actor of an object, cached until the play stops; none is asked again.
    IActor* GetActor(engine::SceneObject* go);
    YarvTimelineCtrl* GetRoot();
    // Sets or clears the muted flag of the first output track with that name. The flag is the timeline's,
    // shared by every player of it until it is changed back. Throws without a timeline.
    void MuteTrack(const std::string& trackName, bool isMute);
    // Output tracks of exactly that type (by the type or by the name a track was read as), unless muted
    // themselves when includeMute is clear; none without a director or timeline.
    std::optional<Tracks> GetTracks(const std::type_info& type, bool includeMute = false);
    std::optional<Tracks> GetTracks(std::string_view typeName, bool includeMute = false);
    template <class T>
    std::optional<std::vector<const T*>> GetTracks(bool includeMute = false) {
        return Cast<T>(GetTracks(typeid(T), includeMute));
    }
    template <class T>
    std::optional<std::vector<const T*>> MuteTracksOfType(bool includeMute = false) {
        return SetMuted(GetTracks<T>(includeMute), true);
    }
    template <class T>
    std::optional<std::vector<const T*>> UnMuteTracksOfType(bool includeMute = false) {
        return SetMuted(GetTracks<T>(includeMute), false);
    }
    // The markers of exactly that type on the output tracks (muted ones as for GetTracks), in order.
    std::optional<Markers> GetMarkers(const std::type_info& type, bool includeMute = false);
    std::optional<Markers> GetMarkers(std::string_view typeName, bool includeMute = false);
    template <class T>
    std::optional<std::vector<const T*>> GetMarkers(bool includeMute = false) {
        return Cast<T>(GetMarkers(typeid(T), includeMute));
    }
    void RegisterTrackEvent(const std::string& key, FloatCallback action);
    void UnRegisterTrackEvent(const std::string& key, const FloatCallback& action);
    void SendTrackEvent(const std::string& key, float value);
    TmlActorsMemo StoreActors() const;

    // ---- playback ----
    void Play(const std::function<void()>& onPlay = {});
    void Stop(bool forceStop = false);
    void Pause(bool isPause);
    void Show(bool isShow);
    void StopLoop() { loopActive = false; }
    bool IsStopLoop() const { return !loopActive; }
    // Asks for a jump to `time` (above 0) at the next step.
    void ForceUpdateTimelineTime(double time);
    // Asks for a stop after the evaluation in progress.
    void SetForceStopMark();
    bool IsPlaying();
    void Evaluate();
    void OnSyncEffectTrackTime();
    void OnSegmentTriggerExit(double time) { OnSegmentExit.Raise(time); }
    void AddMixer(YarvMixerBase* mixer);
    // A mixer whose graph went away without this player's stop (its director destroyed first).
    void RemoveMixer(YarvMixerBase* mixer);
    void _ManualUpdate(float dt);
    void OnBattleEngineStopCallBack() { Stop(false); }

    const std::vector<const engine::Marker*>& markers() const { return m_Markers; }
    size_t mixerCount() const { return _mixers.size(); }

    void Awake() override;
    void OnDestroy() override;

    static void RegisterComponent(engine::ComponentRegistry& registry);

private:
    template <class T, class U>
    static std::optional<std::vector<const T*>> Cast(const std::optional<std::vector<const U*>>& list) {
        if (!list) return std::nullopt;
        std::vector<const T*> out;
        out.reserve(list->size());
        for (const U* item : *list) out.push_back(static_cast<const T*>(item));
        return out;
    }
    template <class T>
    static std::optional<std::vector<const T*>> SetMuted(std::optional<std::vector<const T*>> tracks, bool muted) {
        if (tracks)
            for (const T* track : *tracks) track->muted = muted;
        return tracks;
    }
    void InternalAwake();
    void LoadTimelinePrefabList();
    bool Skipped(const engine::TrackAsset* track) const;
    const engine::TimelineAsset* RequireAsset(const char* operation);
    template <class Match>
    std::optional<Tracks> FindTracks(bool includeMute, Match&& match);
    template <class Match>
    std::optional<Markers> FindMarkers(bool includeMute, Match&& match);

    void Initialize();
    void ChildInitialize();
    void OnPlayed(engine::PlayableDirector* director);
    void OnStopped(engine::PlayableDirector* director);
    void CollectNotificationInfo();
    void ManualPushNotifications(double target);
    void DestroyMixers();
    void RaiseGuarded(const engine::Event<>& event);

    std::shared_ptr<IResLoader> m_resLoader;
    engine::Handle<engine::PlayableDirector> _director;
    bool directorRead_ = false;
    double m_Duration = 0;
    float _maxDeltaTime = -1;
    float _deltaTime = 0;
    bool forceStopFlag_ = false;
    bool loopActive = true;
    bool firstEnterLoop = true;
    bool awaked = false;
    bool preloaded_ = false;
    bool initialized = false;
    // Output track by the stream (track) name; the first of a name wins.
    std::map<std::string, const engine::TrackAsset*, std::less<>> bindingDict;
    std::unordered_map<int32_t, IActor*> actorCache;
    std::vector<const engine::Marker*> m_Markers;
    std::vector<std::pair<int, std::vector<engine::Playable>>> m_Output2NotificationDic;
    double forceChangeTime = 0;
    bool forceSyncTrackTime = false;
    bool forceStopMark = false;
    // The mixers of the graph with their playables, which tell whether the graph still holds them.
    std::vector<std::pair<engine::Playable, YarvMixerBase*>> _mixers;
};

}  // namespace YarvTimeline
