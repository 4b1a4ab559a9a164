#pragma once
// The director: plays one timeline on its object by building a playable graph for it.
//
// Play builds the graph: for every output track that is not muted (itself or through a group) the track's
// mixer with clip i's playable on input i at weight 0, and one output per track bound to the track's binding
// (so that the binding's receivers get the track's notifications); the timeline's own markers get an output
// bound to the director's object. A track's output takes a plain playable as its source, whose inputs are
// the mixer and, when the track has markers, a time-notification playable. Play raises `played` before it
// returns.
//
// Evaluate sets the clips' weights and times for the director's time (Timeline.h) and evaluates the graph;
// with the Manual update mode nothing else evaluates it. Pause and Resume stop and start the graph (a
// director never played does not resume); Stop raises `stopped` when the director was playing, then
// destroys every playable of the graph once.
//
// The timeline is named (`playableAssetName`) and found among the loaded timeline files when the director
// wakes (an instantiated template) or plays; bindings are named the same way, by track name, each resolved
// first as a path below the director's object and then as a scene object's name or path.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/Callback.h"
#include "engine/core/Component.h"
#include "engine/playables/Playable.h"
#include "engine/timeline/Timeline.h"

namespace engine {

class ComponentRegistry;
class TimelineAssetFile;

enum class DirectorUpdateMode { DSPClock, GameTime, UnscaledGameTime, Manual };
enum class DirectorWrapMode { Hold, Loop, None };

class PlayableDirector : public Component {
public:
    PlayableDirector() = default;
    PlayableDirector(const PlayableDirector& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PlayableDirector>(*this); }
    ~PlayableDirector() override;

    std::string playableAssetName;
    bool playOnAwake = true;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::Hold;
    // Track name -> the name or path of the object its output is bound to.
    std::vector<std::pair<std::string, std::string>> bindingNames;

    // The timeline, resolved by name when not given; null when none is loaded under that name.
    const TimelineAsset* playableAsset();
    std::shared_ptr<const TimelineAsset> sharedAsset();
    void SetPlayableAsset(std::shared_ptr<const TimelineAsset> timeline);

    double time() const { return time_; }
    void SetTime(double time) { time_ = time; }
    double duration();
    // Playing while the graph plays; a paused director, and one that is not playing, reports paused.
    PlayState state() const;
    PlayableGraph* playableGraph() const { return graph_.get(); }

    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Evaluate();

    void SetGenericBinding(const TrackAsset* track, Object* value);
    // Exposed references: scene objects or components that a timeline's tracks and clips name by an id,
    // kept per director so that one timeline serves several scenes. An unknown or destroyed one is none.
    void SetReferenceValue(const std::string& id, Object* value);
    Object* GetReferenceValue(std::string_view id) const;
    Object* GetGenericBinding(const TrackAsset* track);

    Event<PlayableDirector*> played;
    Event<PlayableDirector*> stopped;
    Event<PlayableDirector*> paused;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Registers the director for saved object trees ("PlayableDirector").
    static void RegisterComponent(ComponentRegistry& registry);

private:
    struct BuiltTrack {
        const TrackAsset* track = nullptr;
        Playable mixer;
        std::vector<Playable> clips;
    };
    void ResolveBindings();
    void BuildGraph();
    void Advance(double delta);

    std::shared_ptr<const TimelineAsset> timeline_;
    std::vector<std::pair<const TrackAsset*, Handle<Object>>> bindings_;
    std::map<std::string, Handle<Object>, std::less<>> references_;
    bool bindingsResolved_ = false;
    std::unique_ptr<PlayableGraph> graph_;
    std::vector<BuiltTrack> built_;
    double time_ = 0;
    double lastEvaluated_ = 0;
};

// The timeline a loaded file holds, read once per file; null (with an error naming the file and the
// reason) when the reader refuses it.
std::shared_ptr<const TimelineAsset> LoadTimeline(const TimelineAssetFile& file);

}  // namespace engine
