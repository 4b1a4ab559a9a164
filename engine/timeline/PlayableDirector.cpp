/*
 * Plays a timeline on a scene object by turning its tracks into a playable graph and driving that
 * graph from one time value. Play resolves track bindings by name and builds the graph; Update
 * then advances time_, and Evaluate writes clip weights and local times into the graph before
 * evaluating it. The graph exists from Play to Stop, and many methods take its presence as the
 * sign that playback has begun. Built tracks, bindings and the timeline refer to each other by raw
 * track pointers, so bindings are dropped when the timeline changes.
 */
#include "engine/timeline/PlayableDirector.h"

#include <cmath>
#include <map>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/timeline/TimelineFormat.h"

namespace engine {

// Parses each timeline file once and shares the result between directors. The cache is a plain
// static map without a lock, so calls must stay on one thread.
std::shared_ptr<const TimelineAsset> LoadTimeline(const TimelineAssetFile& file) {
    struct Entry {
        Handle<Object> file;
        std::shared_ptr<const TimelineAsset> timeline;
    };
    static std::map<int32_t, Entry> cache;
    const int32_t id = file.GetInstanceID();
    auto it = cache.find(id);
    // An id match is not enough: the handle must still refer to this very file object.
    if (it != cache.end() && it->second.file == &file) return it->second.timeline;
    // On a miss, entries whose file object is gone are removed, which keeps the cache from growing
    // as files come and go.
    for (auto i = cache.begin(); i != cache.end();) i = i->second.file ? std::next(i) : cache.erase(i);
    TimelineReadResult read = ReadTimeline(file.textView());
    if (!read.timeline) Log::ErrorF("timeline \"{}\" cannot be read: {}", file.name(), read.error);
    // A failed read is stored as well, with a null timeline, so later calls return null without
    // parsing and logging again.
    cache[id] = Entry{Handle<Object>(&file), read.timeline};
    return read.timeline;
}

// Copies settings, references and the current time, but not the graph, the resolved bindings or
// the event handlers. The copy resolves bindingNames itself, starting below its own transform.
PlayableDirector::PlayableDirector(const PlayableDirector& other)
    : Component(other),
      playableAssetName(other.playableAssetName),
      playOnAwake(other.playOnAwake),
      timeUpdateMode(other.timeUpdateMode),
      extrapolationMode(other.extrapolationMode),
      bindingNames(other.bindingNames),
      timeline_(other.timeline_),
      references_(other.references_),
      time_(other.time_) {}

PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::SetReferenceValue(const std::string& id, Object* value) {
    references_[id] = Handle<Object>(value);
}

Object* PlayableDirector::GetReferenceValue(std::string_view id) const {
    auto it = references_.find(id);
    return it == references_.end() ? nullptr : it->second.Get();
}

// Loads lazily and retries on each call until the named file is loaded. A timeline already set
// takes precedence over the name.
std::shared_ptr<const TimelineAsset> PlayableDirector::sharedAsset() {
    if (!timeline_ && !playableAssetName.empty())
        if (TimelineAssetFile* file = TimelineAssetFile::FindLoaded(playableAssetName)) timeline_ = LoadTimeline(*file);
    return timeline_;
}

const TimelineAsset* PlayableDirector::playableAsset() { return sharedAsset().get(); }

void PlayableDirector::SetPlayableAsset(std::shared_ptr<const TimelineAsset> timeline) {
    timeline_ = std::move(timeline);
    // The bindings are keyed by the previous timeline's track pointers, so they go, and the
    // cleared flag lets the names resolve again.
    bindings_.clear();
    bindingsResolved_ = false;
}

double PlayableDirector::duration() {
    const TimelineAsset* t = playableAsset();
    return t ? t->duration() : 0.0;
}

PlayState PlayableDirector::state() const {
    return graph_ && graph_->IsPlaying() ? PlayState::Playing : PlayState::Paused;
}

void PlayableDirector::ResolveBindings() {
    const TimelineAsset* t = playableAsset();
    // Without a timeline the flag stays unset, so Play can resolve what Awake could not.
    if (!t || bindingsResolved_) return;
    // Set before the loop: a name that is not found warns once and is not searched for again.
    bindingsResolved_ = true;
    for (const auto& [trackName, objectName] : bindingNames) {
        const TrackAsset* track = nullptr;
        // There is no early exit, so among tracks of the same name the last one gets the binding.
        for (const TrackAsset* candidate : t->GetOutputTracks())
            if (candidate->name == trackName) track = candidate;
        // A binding already set from code wins over the one by name.
        if (!track || GetGenericBinding(track)) continue;
        Object* found = nullptr;
        if (Transform* below = transform()->Find(objectName)) found = below->sceneObject();
        if (!found) found = SceneObject::Find(objectName);
        if (!found) {
            Log::WarningF("director \"{}\": the binding \"{}\" of track \"{}\" is not in the scene", name(), objectName,
                          trackName);
            continue;
        }
        bindings_.emplace_back(track, Handle<Object>(found));
    }
}

void PlayableDirector::SetGenericBinding(const TrackAsset* track, Object* value) {
    for (auto& [t, h] : bindings_)
        if (t == track) {
            h = Handle<Object>(value);
            return;
        }
    bindings_.emplace_back(track, Handle<Object>(value));
}

Object* PlayableDirector::GetGenericBinding(const TrackAsset* track) {
    for (auto& [t, h] : bindings_)
        if (t == track) return h.Get();
    return nullptr;
}

// Builds one chain per unmuted track: clips into a mixer, the mixer into a root, the root into an
// output. Without a timeline the graph stays empty but exists, so Play still works. Muting and
// bindings are read here once; later changes count at the next build.
void PlayableDirector::BuildGraph() {
    const TimelineAsset* t = playableAsset();
    graph_ = std::make_unique<PlayableGraph>(sceneObject());
    built_.clear();
    if (!t) return;
    built_.reserve(t->GetOutputTracks().size());
    for (const TrackAsset* track : t->GetOutputTracks()) {
        if (track->IsMutedInHierarchy()) continue;
        BuiltTrack b;
        b.track = track;
        const int clipCount = static_cast<int>(track->clips.size());
        b.mixer = track->CreateTrackMixer(*graph_, sceneObject(), clipCount);
        // Grows a mixer that was made with fewer inputs than the track has clips; a larger one is
        // left alone.
        if (b.mixer.GetInputCount() < clipCount) b.mixer.SetInputCount(clipCount);
        for (int i = 0; i < clipCount; ++i) {
            const ClipAsset& asset = *track->clips[static_cast<size_t>(i)];
            Playable clip = asset.CreatePlayable(*graph_, sceneObject());
            // Mixers read a clip's progress as its time over its duration.
            if (!clip.IsNull()) clip.SetDuration(asset.duration);
            // Clips start at weight 0, and Evaluate sets the real weight. Input i, b.clips[i] and
            // track->clips[i] must stay the same clip, since Evaluate pairs them by index.
            graph_->Connect(clip, b.mixer, i, 0.0f);
            b.clips.push_back(clip);
        }
        // The root has no behaviour of its own; it joins the mixer at input 0 with the marker
        // notifications at input 1.
        Playable root = graph_->CreatePlayable(nullptr, 0);
        graph_->Connect(b.mixer, root, 0, 1.0f);
        if (!track->markers.empty())
            graph_->Connect(graph_->CreatePlayable(std::make_unique<TimeNotificationBehaviour>()), root, 1, 1.0f);
        graph_->CreateOutput(track->name, GetGenericBinding(track)).SetSourcePlayable(root);
        built_.push_back(std::move(b));
    }
    // Markers on the timeline itself belong to no track, so they get their own output, bound to
    // the director's object.
    if (!t->markers.empty()) {
        Playable root = graph_->CreatePlayable(nullptr, 0);
        graph_->Connect(graph_->CreatePlayable(std::make_unique<TimeNotificationBehaviour>()), root, 0, 1.0f);
        graph_->CreateOutput("Markers", sceneObject()).SetSourcePlayable(root);
    }
}

void PlayableDirector::Play() {
    // An existing graph is only resumed: nothing is rebuilt and played is not raised again.
    if (graph_) {
        Resume();
        return;
    }
    ResolveBindings();
    BuildGraph();
    // Makes the first delta count from the start position: with time_ at 2.0 and a step of 0.02,
    // Evaluate passes 0.02 rather than the whole distance from an older position.
    lastEvaluated_ = time_;
    graph_->Play();
    played.Raise(this);
}

// Keeps the graph and time_, so Resume continues from the same place.
void PlayableDirector::Pause() {
    if (!graph_ || !graph_->IsPlaying()) return;
    graph_->Stop();
    paused.Raise(this);
}

void PlayableDirector::Resume() {
    if (!graph_ || graph_->IsPlaying()) return;
    graph_->Play();
}

void PlayableDirector::Stop() {
    if (!graph_) return;
    const bool wasPlaying = graph_->IsPlaying();
    graph_->Stop();
    // The handlers run while the graph's playables still live: those that keep a playable let it go first.
    if (wasPlaying) stopped.Raise(this);
    // The graph is moved out first, so a Stop called during Destroy finds none and returns. A
    // stopped handler may itself have called Stop, which is why the pointer is checked again.
    // time_ keeps its value.
    std::unique_ptr<PlayableGraph> graph = std::move(graph_);
    built_.clear();
    if (graph) graph->Destroy();
}

// Weights and local times for all tracks are set first, and the graph is evaluated once
// afterwards, so every mixer sees the same moment.
void PlayableDirector::Evaluate() {
    if (!graph_) return;
    const double t = time_;
    for (const BuiltTrack& b : built_) {
        b.mixer.SetTime(t);
        for (size_t i = 0; i < b.clips.size(); ++i) {
            const ClipAsset& clip = *b.track->clips[i];
            b.mixer.SetInputWeight(static_cast<int>(i), clip.WeightAt(t));
            b.clips[i].SetTime(clip.LocalTime(t));
        }
    }
    // The delta is negative when time moved back: a loop from 4.9 to 0.1 gives -4.8.
    const double delta = t - lastEvaluated_;
    lastEvaluated_ = t;
    graph_->Evaluate(delta);
}

void PlayableDirector::Advance(double delta) {
    time_ += delta;
    const double end = duration();
    // Reaching the end exactly counts as passing it. With a duration of 5, going from 4.9 by 0.3
    // loops to 0.2, while Hold stays at 5 and goes on evaluating there. The check for a zero
    // duration avoids fmod by zero, which gives NaN.
    if (time_ >= end) {
        switch (extrapolationMode) {
            case DirectorWrapMode::Loop: time_ = end > 0 ? std::fmod(time_, end) : 0.0; break;
            case DirectorWrapMode::Hold: time_ = end; break;
            case DirectorWrapMode::None:
                time_ = end;
                // Applies the final pose before stopping, because Stop takes the graph away and
                // Evaluate would then do nothing.
                Evaluate();
                Stop();
                return;
        }
    }
    Evaluate();
}

void PlayableDirector::Awake() {
    sharedAsset();
    ResolveBindings();
}

void PlayableDirector::Start() {
    // The graph check leaves alone a director that was already played, even if it has been paused
    // since.
    if (playOnAwake && playableAsset() && !graph_) Play();
}

void PlayableDirector::Update() {
    if (!graph_ || !graph_->IsPlaying()) return;
    switch (timeUpdateMode) {
        // In manual mode nothing moves here; time advances only when other code calls for it.
        case DirectorUpdateMode::Manual: return;
        case DirectorUpdateMode::UnscaledGameTime: Advance(Time::unscaledDeltaTime()); return;
        default: Advance(Time::deltaTime()); return;
    }
}

// Raises stopped if the director was still playing, then destroys the graph.
void PlayableDirector::OnDestroy() { Stop(); }

void PlayableDirector::RegisterComponent(ComponentRegistry& registry) {
    using namespace fields;
    auto& type = Add<PlayableDirector>(registry, "PlayableDirector");
    // Only the name is stored while loading; sharedAsset finds the timeline later.
    type.fields["playableAsset"] = OfComponent<PlayableDirector>(Value(&PlayableDirector::playableAssetName));
    type.fields["playOnAwake"] = Bool(&PlayableDirector::playOnAwake);
    type.fields["timeUpdateMode"] = Enum(&PlayableDirector::timeUpdateMode);
    type.fields["extrapolationMode"] = Enum(&PlayableDirector::extrapolationMode);
    // Replaces the whole list with pairs of track name and object path; values that are not
    // strings are skipped.
    type.fields["bindings"] = Set<PlayableDirector, FieldRecord>([](PlayableDirector& d, const FieldRecord& r) {
        d.bindingNames.clear();
        for (const auto& [track, value] : r.fields)
            if (auto* path = std::get_if<std::string>(&value)) d.bindingNames.emplace_back(track, *path);
    });
}

}  // namespace engine
