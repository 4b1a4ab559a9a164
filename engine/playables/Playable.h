#pragma once
// Playable graphs driven by hand: playables with weighted inputs, outputs that carry a bound object and
// take notifications, and behaviours whose hooks the graph calls.
//
// Hooks, in the order a graph calls them:
//   OnPlayableCreate   when the playable is made (inside CreatePlayable)
//   OnGraphStart       Play, and Play again after a Stop (a pause), every playable in creation order
//   OnBehaviourPlay    the first Play, after every OnGraphStart
//   PrepareFrame       Evaluate: for each output in order, the playables it reaches, inputs before the
//                      playable that takes them (so clip data before its mixer); each playable once
//   ProcessFrame       the same walk after every PrepareFrame, with the output's bound object
//   OnGraphStop        Stop (pause) and Destroy while started, every playable in creation order
//   OnPlayableDestroy  Destroy (or DestroyPlayable), once per playable
// A playable that a walk reaches from two outputs is prepared and processed in the first walk only.
//
// Behaviours are copied by Clone (their copy constructor): values are copied, and members held by
// shared pointer (curves, arrays, lists) or by handle (object references) are shared with the original.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {

class PlayableGraph;
class PlayableBehaviour;

enum class PlayState { Paused, Playing };

// What one evaluation tells every playable.
struct FrameData {
    int64_t frameId = 0;   // counts the graph's evaluations
    double deltaTime = 0;  // seconds since the previous evaluation
    float weight = 1.0f;   // the weight the walk reached this playable with
    float effectiveWeight = 1.0f;
    bool evaluate = true;  // an evaluation by hand rather than a frame of the graph's own clock
};

// A handle to one playable of a graph; the null playable (default) is of no graph. A handle of a destroyed
// playable reads as invalid.
class Playable {
public:
    Playable() = default;
    static Playable Null() { return {}; }

    bool IsNull() const { return graph_ == nullptr; }
    bool IsValid() const;

    PlayableGraph* graph() const { return graph_; }
    int GetInputCount() const;
    void SetInputCount(int count) const;
    Playable GetInput(int port) const;
    float GetInputWeight(int port) const;
    void SetInputWeight(int port, float weight) const;

    double GetTime() const;
    void SetTime(double time) const;
    double GetDuration() const;
    void SetDuration(double duration) const;
    // When set, SetTime sets the inputs' times too.
    void SetPropagateSetTime(bool propagate) const;

    PlayableBehaviour* GetBehaviour() const;
    template <class T>
    T* GetBehaviourAs() const {
        return dynamic_cast<T*>(GetBehaviour());
    }
    // The behaviour's dynamic type; typeid(void) for the null or a destroyed playable.
    const std::type_info& GetPlayableType() const;

    bool operator==(const Playable& other) const {
        return graph_ == other.graph_ && index_ == other.index_ && generation_ == other.generation_;
    }
    bool operator!=(const Playable& other) const { return !(*this == other); }

private:
    friend class PlayableGraph;
    Playable(PlayableGraph* graph, uint32_t index, uint32_t generation)
        : graph_(graph), index_(index), generation_(generation) {}

    PlayableGraph* graph_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;

    virtual void OnGraphStart(Playable playable) {}
    virtual void OnGraphStop(Playable playable) {}
    virtual void OnPlayableCreate(Playable playable) {}
    virtual void OnPlayableDestroy(Playable playable) {}
    virtual void OnBehaviourPlay(Playable playable, const FrameData& info) {}
    virtual void OnBehaviourPause(Playable playable, const FrameData& info) {}
    virtual void PrepareFrame(Playable playable, const FrameData& info) {}
    virtual void ProcessFrame(Playable playable, const FrameData& info, Object* playerData) {}

    // A copy for a new playable made from a template; null when the type cannot be copied.
    virtual std::unique_ptr<PlayableBehaviour> Clone() const { return nullptr; }

protected:
    PlayableBehaviour() = default;
    PlayableBehaviour(const PlayableBehaviour&) = default;
    PlayableBehaviour& operator=(const PlayableBehaviour&) = default;
};

// A behaviour type whose copies are made by its copy constructor.
template <class Derived, class Base = PlayableBehaviour>
class CopyableBehaviour : public Base {
public:
    std::unique_ptr<PlayableBehaviour> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// What a notification carries: markers of timelines are notifications.
class INotification {
public:
    virtual ~INotification() = default;
    virtual std::string id() const { return {}; }
};

// Components that take notifications pushed to an output bound to their object.
class INotificationReceiver {
public:
    virtual ~INotificationReceiver() = default;
    virtual void OnNotify(Playable origin, const INotification& notification, Object* context) = 0;
};

// An output: a named end of the graph with a source playable and the object it is bound to.
class PlayableOutput {
public:
    const std::string& name() const { return name_; }
    Playable GetSourcePlayable() const { return source_; }
    void SetSourcePlayable(Playable source) { source_ = source; }
    Object* GetTarget() const { return target_.Get(); }
    void SetTarget(Object* target) { target_ = Handle<Object>(target); }
    // The notifications go to the receivers on the target's scene object (the target itself, or the object
    // of a component target), in component order; nothing when the output is bound to nothing.
    void PushNotification(Playable origin, const INotification& notification, Object* context = nullptr) const;

private:
    friend class PlayableGraph;
    std::string name_;
    Playable source_;
    Handle<Object> target_;
};

// A behaviour of its own kind that only marks where a track's notifications come from.
class TimeNotificationBehaviour final : public CopyableBehaviour<TimeNotificationBehaviour> {};

class PlayableGraph {
public:
    // The resolver is the object whose references the graph's playables are made for (a director's object).
    explicit PlayableGraph(SceneObject* resolver = nullptr);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    SceneObject* GetResolver() const;
    // The name profilers and debuggers show the graph under; empty unless given.
    const std::string& GetEditorName() const { return editorName_; }
    void SetEditorName(std::string name) { editorName_ = std::move(name); }
    bool IsValid() const { return !destroyed_; }
    bool IsPlaying() const { return playing_; }

    // Makes a playable with the behaviour (none: a plain playable) and the given number of empty inputs,
    // and calls its OnPlayableCreate.
    Playable CreatePlayable(std::unique_ptr<PlayableBehaviour> behaviour, int inputCount = 0);
    // Connects source's output to target's input port (grown when needed) with a weight.
    bool Connect(Playable source, Playable target, int port, float weight = 0.0f);
    void Disconnect(Playable target, int port);

    PlayableOutput& CreateOutput(std::string name, Object* target = nullptr);
    // Removes the output from the graph; references to it are then invalid.
    void DestroyOutput(PlayableOutput& output);
    int GetOutputCount() const { return static_cast<int>(outputs_.size()); }
    PlayableOutput& GetOutput(int index) { return *outputs_[static_cast<size_t>(index)]; }
    const PlayableOutput& GetOutput(int index) const { return *outputs_[static_cast<size_t>(index)]; }

    int GetPlayableCount() const;
    // Every live playable in creation order.
    std::vector<Playable> GetPlayables() const;

    void Play();
    void Stop();
    // One evaluation of every output's playables.
    void Evaluate(double deltaTime = 0.0);
    // Stops the graph if started and destroys every playable, each once; the graph is then invalid.
    void Destroy();
    void DestroyPlayable(Playable playable);

private:
    friend class Playable;
    struct Input {
        Playable source;
        float weight = 0.0f;
    };
    struct Node {
        std::unique_ptr<PlayableBehaviour> behaviour;
        std::vector<Input> inputs;
        double time = 0;
        double duration = 0;
        uint32_t generation = 1;
        int64_t lastPrepared = -1;
        int64_t lastProcessed = -1;
        bool live = false;
        bool dying = false;
        bool propagateTime = false;
    };
    Node* NodeOf(const Playable& p);
    const Node* NodeOf(const Playable& p) const;
    template <class Hook>
    void Walk(Playable p, FrameData info, int depth, int64_t Node::*mark, Hook&& hook);

    Handle<SceneObject> resolver_;
    std::vector<Node> nodes_;
    std::vector<std::unique_ptr<PlayableOutput>> outputs_;
    int64_t frameId_ = 0;
    bool playing_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::string editorName_;
};

}  // namespace engine
