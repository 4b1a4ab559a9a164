#pragma once
// The animator: layers of named states, each playing one clip, with the current state's normalized
// time advanced by the frame clock while the component is enabled. No blending: a state plays its
// clip at full weight.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/AnimatorControllerFormat.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;          // the state's name; empty when the layer has no state
    int shortNameHash = 0;     // StringToHash of the name
    float normalizedTime = 0;  // whole loops plus the fraction of the current one
    float length = 0;          // seconds of one loop
    bool loop = false;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

struct AnimatorClipInfo {
    std::string clipName;
    float weight = 1.0f;
};

// Components on an animator's (or legacy animation's) object that take the events of the clips it plays.
// True when the receiver has a function of the event's name (and ran it).
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual bool ReceiveAnimationEvent(const AnimationEvent& event) = 0;
};

// Sends the event to the enabled receivers on `object`; an event nobody takes logs an error.
class SceneObject;
void SendAnimationEvent(SceneObject* object, const AnimationEvent& event);

enum class AnimatorCullingMode : int32_t { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };
enum class AnimatorUpdateMode : int32_t { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

// Components on an animator's object that take its notices: every frame the animator runs, after its
// states have moved, the root-motion notice (OnAnimatorMove), then the inverse-kinematics notice of each
// layer that asks for that pass (OnAnimatorIK with the layer index), in component order.
class IAnimatorNotified {
public:
    virtual ~IAnimatorNotified() = default;
    virtual void OnAnimatorMove() {}
    virtual void OnAnimatorIK(int layerIndex) {}
};

class Animator;

// A behaviour attached to an animator state: told when the state machine enters the state and when it
// leaves it for another (or the same, replayed).
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
};

// The animator plays the state machine of its controller when the controller (or the base of an override
// controller) carries one (AnimatorControllerFormat.h): the first time it is used after the controller was
// assigned, its layers, states, parameters and transitions become the controller's, and the states' behaviours
// are made from StateBehaviourRegistry::Default(). A controller without states leaves the layers as they were
// built by hand, and swapping to an override controller of the same base keeps the states where they are.
class Animator : public Component {
public:
    struct State {
        std::string name;
        std::string clip;  // empty: a state without motion (no clip info)
        float length = 1.0f;
        bool loop = true;
    };

    // A stable hash of a state name (FNV-1a over the bytes, as a signed 32-bit value).
    static int StringToHash(std::string_view name);

    // Adds a layer and returns its index; the first state added to a layer is where it starts. With
    // `ikPass` the layer raises the inverse-kinematics notice every frame.
    int AddLayer(std::string name, bool ikPass = false);
    // False (and a warning) for a layer that does not exist or a name already used on that layer.
    bool AddState(int layer, State state);
    int layerCount() const {
        FollowController();
        return static_cast<int>(layers_.size());
    }
    // Attaches a behaviour to a state (shared by copies of the animator, as the controller asset they come
    // from would be); false (and a warning) when the layer has no such state.
    bool AddStateBehaviour(int layer, std::string_view stateName, std::shared_ptr<StateMachineBehaviour> behaviour);

    // An empty info (nothing playing) for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;

    // Plays the state from normalizedTime (non-finite: from 0). Layer -1 means the first layer that
    // has such a state. A state that cannot be found logs a warning and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    // Plays the state from `fixedTime` seconds into its clip (non-finite: from 0), as Play does.
    void PlayInFixedTime(std::string_view stateName, int layer = -1, float fixedTime = 0.0f);

    // A cross-fade into a state over a share of its length. Nothing is blended: it is recorded, and the
    // layer moves to the state at once (when it exists, as Play does; else a warning).
    struct CrossFadeRecord {
        std::string stateName;
        float normalizedTransitionDuration = 0.0f;  // seconds when `fixedTime`
        int layer = -1;
        bool fixedTime = false;
    };
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1);
    // The same over a duration in seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer = -1);

    // Parameters of the controller. Setting or reading one that was not added, or as another type, logs a
    // warning and changes nothing (reads answer 0 / false). A trigger stays set until a transition uses it
    // or it is reset.
    void AddParameter(std::string name, AnimatorControllerParameterType type);
    bool HasParameter(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // The controller's transitions on an int parameter: when `parameter` takes `value`, `layer` moves to
    // `state` at the next update; a state that plays once returns, when it ends, to the state of the
    // parameter's current value.
    void AddIntTransition(int layer, std::string parameter, int value, std::string state);

    // Moves every layer by `deltaTime` seconds (times speed), fires the clip events passed and raises the
    // notices, as a frame does; for animators stepped by hand.
    void Step(float deltaTime);

    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    // UnscaledTime steps on the frame's real seconds rather than its scaled ones.
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // Look-at goals, only inside the inverse-kinematics notice (elsewhere a warning, nothing kept).
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                         float clampWeight = 0.5f);
    void SetLookAtPosition(const glm::vec3& position);
    float lookAtWeight() const { return lookAtWeight_; }
    const glm::vec3& lookAtPosition() const { return lookAtPosition_; }

    // The clip a state plays: the controller's clip of its clip name, or its override's.
    const AnimationClip* ClipOf(const State& state) const;
    const std::vector<CrossFadeRecord>& crossFades() const { return crossFades_; }
    void ClearCrossFades() { crossFades_.clear(); }

    float speed = 1.0f;
    // The animator's own graph follows the frame's clock unless switched to manual time: then a frame leaves
    // its states where they are, so that a graph someone else plays into it alone decides what it shows (Step
    // by hand still moves them). Copies keep the switch.
    bool graphTimeManual() const { return graphTimeManual_; }
    void SetGraphTimeManual(bool manual) { graphTimeManual_ = manual; }
    // The controller whose clips the states play (an override controller too); none when unset.
    Handle<AnimatorController> runtimeAnimatorController;

    void Update() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Animator>(*this); }

    // Registers the animator for saved object trees ("Animator", its controller named with {"$asset": name})
    // and the controllers templates carry.
    static void RegisterComponent(ComponentRegistry& registry);

private:
    struct Layer {
        std::string name;
        std::vector<State> states;
        int current = -1;
        float normalizedTime = 0.0f;
        bool ikPass = false;
        // By state index; shorter than the states when the later ones have none.
        std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours;
    };
    struct Parameter {
        std::string name;
        AnimatorControllerParameterType type;
        float value = 0.0f;  // ints and bools as their numbers
    };
    struct IntTransition {
        int layer;
        std::string parameter;
        int value;
        std::string state;
    };
    Parameter* FindParameter(std::string_view name, AnimatorControllerParameterType type, const char* what);
    const Parameter* FindParameter(std::string_view name, AnimatorControllerParameterType type, const char* what) const;
    float StateLength(const State& state) const;
    void ApplyTransitions();
    void FireEvents(const State& state, float fromSeconds, float toSeconds);
    void Notify();
    // Takes the state machine of the assigned controller when it carries one that is not in place yet. The
    // layers are then a copy of the controller's, so that reading them (const) may first fill them: animators
    // are never made const, so the readers may build them.
    void FollowController() const;
    void BuildFrom(const AnimatorController& controller);
    Handle<AnimatorController> builtFrom_;
    std::vector<Parameter> parameters_;
    std::vector<IntTransition> intTransitions_;
    std::vector<std::string> changedInts_;
    bool graphTimeManual_ = false;
    bool inIkPass_ = false;
    float lookAtWeight_ = 0.0f;
    glm::vec3 lookAtPosition_{0.0f};
    std::vector<Layer> layers_;
    std::vector<CrossFadeRecord> crossFades_;
    std::vector<Handle<Component>> receivers_;
};

}  // namespace engine
