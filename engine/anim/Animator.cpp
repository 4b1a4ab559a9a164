/*
 * Runs layered state machines without blending: each layer has one current state and a normalized
 * time. Step takes over a newly assigned controller's layout, applies transitions for changed int
 * parameters, moves each layer, sends the clip events passed, and finally notifies the object's
 * components. Play is the single way from one state to another, so transitions, cross-fades and
 * callers all trigger the same exit and enter behaviours. Those behaviours and event receivers may
 * call back into the animator, which is why lists are copied and layers fetched again around such
 * calls.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/anim/StateBehaviours.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

// Bytes are read as unsigned so that non-ASCII names hash alike whether or not char is signed, and
// the multiplication wraps modulo 2^32. An empty name gives the starting value, which is
// -2128831035 as a signed int.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

int Animator::AddLayer(std::string name, bool ikPass) {
    // The controller's layout has to be in place first: building it later would clear the layer
    // added here.
    FollowController();
    layers_.push_back({std::move(name), {}, -1, 0.0f, ikPass, {}});
    return static_cast<int>(layers_.size()) - 1;
}

bool Animator::AddState(int layer, State state) {
    FollowController();
    if (layer < 0 || layer >= layerCount()) {
        Log::WarningF("Animator: no layer {} for state '{}'", layer, state.name);
        return false;
    }
    Layer& l = layers_[layer];
    for (const State& s : l.states) {
        if (s.name == state.name) {
            Log::WarningF("Animator: layer {} already has a state '{}'", layer, state.name);
            return false;
        }
    }
    l.states.push_back(std::move(state));
    // The first state becomes current without going through Play, so no enter behaviour is called
    // for it.
    if (l.current < 0) l.current = 0;
    return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    FollowController();
    AnimatorStateInfo info;
    // A layer without states has current at -1, which must not be used as an index.
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return info;
    const Layer& l = layers_[layer];
    const State& s = l.states[l.current];
    info.name = s.name;
    info.shortNameHash = StringToHash(s.name);
    info.normalizedTime = l.normalizedTime;
    info.length = StateLength(s);
    info.loop = s.loop;
    return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    FollowController();
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return {};
    const State& s = layers_[layer].states[layers_[layer].current];
    if (s.clip.empty()) return {};
    const AnimationClip* clip = ClipOf(s);
    // When the controller has no such clip, the state's own clip name is reported instead.
    return {AnimatorClipInfo{clip ? clip->name() : s.clip, 1.0f}};
}

bool Animator::AddStateBehaviour(int layer, std::string_view stateName,
                                 std::shared_ptr<StateMachineBehaviour> behaviour) {
    FollowController();
    if (layer >= 0 && layer < layerCount() && behaviour) {
        Layer& l = layers_[layer];
        for (size_t k = 0; k < l.states.size(); ++k) {
            if (l.states[k].name != stateName) continue;
            // The list grows only up to the state that needs it, so readers must check its size
            // before indexing by state.
            if (l.behaviours.size() <= k) l.behaviours.resize(k + 1);
            l.behaviours[k].push_back(std::move(behaviour));
            return true;
        }
    }
    Log::WarningF("Animator.AddStateBehaviour: state '{}' could not be found on layer {}", stateName, layer);
    return false;
}

// With layer -1 the layers are searched in order and only the first one that has the state moves.
// Replaying the current state counts as leaving and entering it again.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    FollowController();
    float start = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && i != layer) continue;
        Layer& l = layers_[i];
        for (size_t k = 0; k < l.states.size(); ++k) {
            if (l.states[k].name != stateName) continue;
            // The behaviours may play another state: they are walked over copies of their lists.
            if (l.current >= 0 && static_cast<size_t>(l.current) < l.behaviours.size()) {
                // Taken before the layer changes, so that the exit behaviours are told the old
                // state and how far it had come.
                const AnimatorStateInfo leaving = GetCurrentAnimatorStateInfo(i);
                auto exits = l.behaviours[l.current];
                for (auto& b : exits) b->OnStateExit(*this, leaving, i);
            }
            // Fetched again because an exit behaviour may have added a layer, which can move the
            // vector's storage and leave `l` dangling.
            Layer& now = layers_[i];
            // State and time are both set before the enter behaviours run, so that they can query
            // the new state or play yet another one.
            now.current = static_cast<int>(k);
            now.normalizedTime = start;
            // States past the end of the behaviour list have none, hence the empty list.
            auto enters = k < now.behaviours.size() ? now.behaviours[k] : decltype(now.behaviours)::value_type{};
            if (!enters.empty()) {
                const AnimatorStateInfo entered = GetCurrentAnimatorStateInfo(i);
                for (auto& b : enters) b->OnStateEnter(*this, entered, i);
            }
            return;
        }
        if (layer >= 0) break;
    }
    Log::WarningF("Animator.Play: state '{}' could not be found on layer {}", stateName, layer);
}

void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
    FollowController();
    const float seconds = std::isfinite(fixedTime) ? fixedTime : 0.0f;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && i != layer) continue;
        for (const State& s : layers_[i].states) {
            if (s.name != stateName) continue;
            // The layer found is passed on explicitly, so Play looks only there. A state of length
            // 0 starts at 0, which avoids a division by zero.
            Play(stateName, i, s.length > 0.0f ? seconds / s.length : 0.0f);
            return;
        }
        if (layer >= 0) break;
    }
    Log::WarningF("Animator.PlayInFixedTime: state '{}' could not be found on layer {}", stateName, layer);
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer) {
    // Recorded before the state is looked up, so a cross-fade to an unknown state leaves a record
    // as well as a warning.
    crossFades_.push_back({std::string(stateName), normalizedTransitionDuration, layer});
    Play(stateName, layer, 0.0f);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer) {
    crossFades_.push_back({std::string(stateName), fixedTransitionDuration, layer, true});
    Play(stateName, layer, 0.0f);
}

void Animator::AddParameter(std::string name, AnimatorControllerParameterType type) {
    // Adding a name again changes its type but keeps its value, so there is one entry per name.
    FollowController();
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            p.type = type;
            return;
        }
    }
    parameters_.push_back({std::move(name), type, 0.0f});
}

bool Animator::HasParameter(std::string_view name) const {
    FollowController();
    for (const Parameter& p : parameters_)
        if (p.name == name) return true;
    return false;
}

// The lookup shared by the typed getters and setters. `what` is the calling method's name for the
// warning, and null covers both a missing parameter and one of another type.
const Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                                   const char* what) const {
    FollowController();
    for (const Parameter& p : parameters_) {
        if (p.name != name) continue;
        if (p.type == type) return &p;
        Log::WarningF("Animator.{}: parameter '{}' is of another type", what, name);
        return nullptr;
    }
    Log::WarningF("Animator.{}: parameter '{}' does not exist", what, name);
    return nullptr;
}

Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                             const char* what) {
    // The const overload does the search. Casting const away is allowed because this overload is
    // reached only through a non-const animator.
    return const_cast<Parameter*>(std::as_const(*this).FindParameter(name, type, what));
}

void Animator::SetInteger(std::string_view name, int value) {
    Parameter* p = FindParameter(name, AnimatorControllerParameterType::Int, "SetInteger");
    // Setting the value it already has does not count as a change, so code may set the same int
    // every frame without restarting the state it leads to.
    if (!p || p->value == static_cast<float>(value)) return;
    p->value = static_cast<float>(value);
    // Only the name is noted; ApplyTransitions reads the value at the next step.
    changedInts_.push_back(p->name);
}

int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorControllerParameterType::Int, "GetInteger");
    return p ? static_cast<int>(p->value) : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Parameter* p = FindParameter(name, AnimatorControllerParameterType::Float, "SetFloat")) p->value = value;
}

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorControllerParameterType::Float, "GetFloat");
    return p ? p->value : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Parameter* p = FindParameter(name, AnimatorControllerParameterType::Bool, "SetBool"))
        p->value = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorControllerParameterType::Bool, "GetBool");
    return p && p->value != 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
    if (Parameter* p = FindParameter(name, AnimatorControllerParameterType::Trigger, "SetTrigger")) p->value = 1.0f;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Parameter* p = FindParameter(name, AnimatorControllerParameterType::Trigger, "ResetTrigger")) p->value = 0.0f;
}

void Animator::AddIntTransition(int layer, std::string parameter, int value, std::string state) {
    FollowController();
    intTransitions_.push_back({layer, std::move(parameter), value, std::move(state)});
}

// An override controller's replacement wins. Without one, the search goes on in its base
// controller, by the same clip name.
const AnimationClip* Animator::ClipOf(const State& state) const {
    if (state.clip.empty()) return nullptr;
    const AnimatorController* controller = runtimeAnimatorController.Get();
    if (!controller) return nullptr;
    if (const auto* over = dynamic_cast<const AnimatorOverrideController*>(controller)) {
        if (const AnimationClip* clip = over->OverrideOf(state.clip)) return clip;
        controller = over->runtimeAnimatorController.Get();
        if (!controller) return nullptr;
    }
    for (const auto& clip : controller->animationClips)
        if (clip && clip->name() == state.clip) return clip.Get();
    return nullptr;
}

// The clip's own length takes precedence; the state's length serves when there is no clip or the
// clip has no length.
float Animator::StateLength(const State& state) const {
    const AnimationClip* clip = ClipOf(state);
    return clip && clip->length > 0.0f ? clip->length : state.length;
}

// Plays the states whose transitions match the parameters changed since the last step. The value
// compared is the current one: if an int is set to 1 and then to 2 between steps, only transitions
// on 2 are taken. Several matches on one layer are played in turn, and the last one stays.
void Animator::ApplyTransitions() {
    if (changedInts_.empty()) return;
    std::vector<std::string> changed;
    // Emptied before any state is played, so an int set by a behaviour during this pass waits for
    // the next step.
    changed.swap(changedInts_);
    for (const IntTransition& t : intTransitions_) {
        if (std::find(changed.begin(), changed.end(), t.parameter) == changed.end()) continue;
        const Parameter* p = FindParameter(t.parameter, AnimatorControllerParameterType::Int, "transition");
        if (p && static_cast<int>(p->value) == t.value) Play(t.state, t.layer, 0.0f);
    }
}

// Times count from the start of loop 0, not from the current loop. Nothing is sent when time
// stands still or runs backwards.
void Animator::FireEvents(const State& state, float fromSeconds, float toSeconds) {
    const AnimationClip* clip = ClipOf(state);
    if (!clip || clip->events.empty() || toSeconds <= fromSeconds) return;
    const float length = clip->length > 0.0f ? clip->length : state.length;
    if (length <= 0.0f) return;
    // A frame long enough to pass the clip many times fires each loop's events at most a few times over.
    const int firstLoop = static_cast<int>(std::floor(fromSeconds / length));
    // Loop indices turn an event's time within the clip into a time on the running clock. With
    // length 2, a move from 3.5 to 4.5 touches loops 1 and 2; an event at 0.25 falls at 2.25,
    // which is past, and at 4.25, which fires.
    const int lastLoop = std::min(static_cast<int>(std::floor(toSeconds / length)), firstLoop + 8);
    // Most frames pass no event: only then is the list copied, so that steady frames allocate nothing.
    bool any = false;
    for (int loop = firstLoop; loop <= lastLoop && !any; ++loop)
        for (const AnimationEvent& e : clip->events) {
            const float at = static_cast<float>(loop) * length + e.time;
            if (at > fromSeconds && at <= toSeconds) any = true;
        }
    if (!any) return;
    // Copied: a receiver may change the clip's events.
    const std::vector<AnimationEvent> events = clip->events;
    // Events go out loop by loop, and within a loop in the order of the list rather than sorted by
    // time.
    for (int loop = firstLoop; loop <= lastLoop; ++loop) {
        for (const AnimationEvent& e : events) {
            const float at = static_cast<float>(loop) * length + e.time;
            if (at > fromSeconds && at <= toSeconds) SendAnimationEvent(sceneObject(), e);
        }
    }
}

void Animator::Update() {
    // Manual time skips the whole step: transitions and notices wait too, and int changes stay
    // noted until Step is called by hand.
    if (graphTimeManual_) return;
    Step(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void Animator::Step(float deltaTime) {
    FollowController();
    // Applied before time moves, so a state entered here already advances in this step.
    ApplyTransitions();
    const float dt = deltaTime * speed;
    // With no time to add, as when speed is 0, the layers stand still, but transitions have been
    // applied and the notices below are still raised.
    if (dt != 0.0f) {
        for (int i = 0; i < layerCount(); ++i) {
            Layer& l = layers_[static_cast<size_t>(i)];
            if (l.current < 0) continue;
            // Copied because event receivers and behaviours may add states or layers while it is
            // still in use.
            const State s = l.states[static_cast<size_t>(l.current)];
            const float length = StateLength(s);
            if (length <= 0.0f) continue;
            const float before = l.normalizedTime;
            // A step of 0.5 seconds in a clip of 2 seconds adds 0.25. Looping states keep counting
            // past 1, so 2.25 means two full loops and a quarter of the third.
            float after = before + dt / length;
            if (!s.loop && after > 1.0f) after = 1.0f;
            // Stored before the events are sent: a receiver may play another state, and writing
            // afterwards would overwrite that state's start time. `l` is not used past this point
            // for the same reason.
            l.normalizedTime = after;
            FireEvents(s, before * length, after * length);
            // A state that plays once hands back to the state its layer's int transitions name now.
            if (!s.loop && after >= 1.0f && before < 1.0f) {
                // Reached only in the step in which the state arrives at its end, since its time
                // then holds at 1. If a one-shot \"wave\" ends while int \"mode\" is 0 and a
                // transition maps 0 to \"idle\", the layer goes to \"idle\"; without a match it
                // holds the last frame.
                for (const IntTransition& t : intTransitions_) {
                    // Transitions back to the ending state are passed over, so it does not restart
                    // itself. Checking that the parameter exists avoids a warning from GetInteger.
                    if (t.layer != i || t.state == s.name || !HasParameter(t.parameter)) continue;
                    if (GetInteger(t.parameter) == t.value) {
                        Play(t.state, i, 0.0f);
                        break;
                    }
                }
            }
        }
    }
    Notify();
}

void Animator::FollowController() const {
    // An override controller is reduced to its base before the comparison with builtFrom_, so
    // swapping overrides of one base changes the clips without rebuilding or restarting the
    // states.
    const AnimatorController* source = runtimeAnimatorController.Get();
    if (const auto* over = dynamic_cast<const AnimatorOverrideController*>(source))
        source = over->runtimeAnimatorController.Get();
    // This runs at the start of most public calls, so the usual case has to leave early: no
    // controller, no layout, or a layout already taken over.
    if (!source || !source->layout || source == builtFrom_.Get()) return;
    const_cast<Animator*>(this)->BuildFrom(*source);
}

// Replaces layers, parameters and transitions, including any added by hand, with fresh copies of
// the controller's. Each layer starts at its first state, without an enter call.
void Animator::BuildFrom(const AnimatorController& controller) {
    builtFrom_ = Handle<AnimatorController>(&controller);
    layers_.clear();
    parameters_.clear();
    intTransitions_.clear();
    // Changes noted for the old parameters must not set off the new transitions.
    changedInts_.clear();
    const AnimatorControllerLayout& layout = *controller.layout;
    // The layout's parameters start at 0, which reads as false for bools.
    for (const auto& p : layout.parameters) parameters_.push_back({p.name, p.type, 0.0f});
    for (size_t i = 0; i < layout.layers.size(); ++i) {
        const AnimatorControllerLayout::Layer& from = layout.layers[i];
        Layer& layer = layers_.emplace_back(Layer{from.name, {}, -1, 0.0f, from.ikPass, {}});
        for (const auto& state : from.states) {
            layer.states.push_back({state.name, state.clip, state.length, state.loop});
            // One entry per state, even when it stays empty, keeps the behaviour index equal to
            // the state index.
            auto& made = layer.behaviours.emplace_back();
            for (size_t b = 0; b < state.behaviours.size(); ++b) {
                const std::string where =
                    fmt::format("layer \"{}\" state \"{}\" behaviour {}", from.name, state.name, b);
                // A behaviour the registry returns as null is left out, and the rest of the state
                // is still built.
                if (auto behaviour =
                        StateBehaviourRegistry::Default().Make(state.behaviours[b], controller.name(), where))
                    made.push_back(std::move(behaviour));
            }
        }
        if (!layer.states.empty()) layer.current = 0;
        // Transitions of the various layers share one list, so each carries its layer's index.
        for (const auto& t : from.transitions)
            intTransitions_.push_back({static_cast<int>(i), t.parameter, t.value, t.state});
    }
}

void Animator::RegisterComponent(ComponentRegistry& registry) {
    using namespace fields;
    RegisterAnimatorControllerAsset(registry);
    auto& type = Add<Animator>(registry, "Animator");
    // The field names are spelled out apart from the members, so renaming a member leaves saved
    // trees readable.
    type.fields["runtimeAnimatorController"] = OfComponent<Animator>(Ref(&Animator::runtimeAnimatorController));
    type.fields["speed"] = Float(&Animator::speed);
    type.fields["cullingMode"] = Enum(&Animator::cullingMode);
    type.fields["updateMode"] = Enum(&Animator::updateMode);
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
    // The flag is up only while Notify is calling OnAnimatorIK, so a call from OnAnimatorMove or
    // an ordinary update ends here.
    if (!inIkPass_) {
        Log::Warning("Animator.SetLookAtWeight: look-at goals are set only in the inverse-kinematics pass");
        return;
    }
    lookAtWeight_ = weight;
}

void Animator::SetLookAtPosition(const glm::vec3& position) {
    if (!inIkPass_) {
        Log::Warning("Animator.SetLookAtPosition: look-at goals are set only in the inverse-kinematics pass");
        return;
    }
    lookAtPosition_ = position;
}

void SendAnimationEvent(SceneObject* object, const AnimationEvent& event) {
    if (!object) return;
    Handle<SceneObject> keep(object);
    bool taken = false;
    // The handle is tested before each component because a receiver may destroy the object, and
    // the count is read anew because it may add or remove components.
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        auto* receiver = dynamic_cast<IAnimationEventReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            // The receiver is called on the left of `||`, so it still gets the event when an
            // earlier one has taken it.
            taken = receiver->ReceiveAnimationEvent(event) || taken;
        } catch (const std::exception& e) {
            // An exception is logged and the next receiver has its turn. A receiver that throws
            // does not count as having taken the event.
            Log::Exception(std::string(e.what()));
        }
    }
    if (!taken)
        Log::ErrorF("'{}' AnimationEvent has no function name specified or no receiver on {}", event.functionName,
                    object->name());
}

void Animator::Notify() {
    SceneObject* object = sceneObject();
    if (!object) return;
    // The receivers as they are now: a notice that adds or removes components changes the next frame's.
    receivers_.clear();
    // Collected into a member so that its storage is reused from frame to frame, and as handles so
    // that a component removed by an earlier notice is skipped when its turn comes.
    for (size_t i = 0; i < object->componentCount(); ++i)
        if (dynamic_cast<IAnimatorNotified*>(object->GetComponentAt(i)))
            receivers_.emplace_back(object->GetComponentAt(i));
    if (receivers_.empty()) return;
    for (const auto& r : receivers_)
        if (auto* c = r.Get()) dynamic_cast<IAnimatorNotified*>(c)->OnAnimatorMove();
    // The outer loop runs over the layers, so the receivers are all told about one layer before
    // the next is raised.
    for (int layer = 0; layer < layerCount(); ++layer) {
        if (!layers_[static_cast<size_t>(layer)].ikPass) continue;
        for (const auto& r : receivers_)
            if (auto* c = r.Get()) {
                // Raised around each single call, which confines the look-at setters to the notice
                // itself.
                inIkPass_ = true;
                dynamic_cast<IAnimatorNotified*>(c)->OnAnimatorIK(layer);
                inIkPass_ = false;
            }
    }
}

}  // namespace engine
