/*
 * Plays named clip states by moving each enabled state's time and sending the clip events that the
 * move passes. Play and the cross-fades go through StartState, which switches the competing states
 * off and the chosen one on at full weight. Step then advances the enabled states, ends those that
 * play once, and starts a queued state when nothing is playing any more. Sampling a clip is
 * separate: it only appends to a global list that a world reset clears.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {

// The returned reference points into a vector, so adding another state may invalidate it.
AnimationState& Animation::AddClip(AnimationClip* clip, std::string name) {
    if (AnimationState* existing = (*this)[name]) {
        existing->clip = Handle<AnimationClip>(clip);
        return *existing;
    }
    AnimationState& state = states_.emplace_back();
    state.name = std::move(name);
    state.clip = Handle<AnimationClip>(clip);
    return state;
}

AnimationState* Animation::operator[](std::string_view name) {
    for (AnimationState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

// The state's own mode comes first, then the component's; if both are Default the clip plays once.
WrapMode Animation::EffectiveWrap(const AnimationState& state) const {
    WrapMode mode = state.wrapMode == WrapMode::Default ? wrapMode : state.wrapMode;
    return mode == WrapMode::Default ? WrapMode::Once : mode;
}

// The started state keeps its time, so playing a state that is already running does not restart
// it. The states it displaces go back to 0.
void Animation::StartState(AnimationState& state, PlayMode mode) {
    for (AnimationState& other : states_) {
        if (&other == &state || (mode == PlayMode::StopSameLayer && other.layer != state.layer)) continue;
        other.enabled = false;
        other.weight = 0.0f;
        other.time = 0.0f;
    }
    state.enabled = true;
    state.weight = 1.0f;
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    AnimationState* state = (*this)[name];
    if (!state) return false;
    StartState(*state, mode);
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    AnimationState* state = (*this)[name];
    if (!state) return;
    crossFades_.push_back({std::string(name), fadeLength, false});
    StartState(*state, mode);
}

void Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode queue, PlayMode mode) {
    if (!(*this)[name]) return;
    if (queue == QueueMode::PlayNow) {
        crossFades_.push_back({std::string(name), fadeLength, true});
        StartState(*(*this)[name], mode);
        return;
    }
    // The name is kept rather than a pointer, because the vector of states may move before the
    // entry's turn comes.
    queued_.push_back({std::string(name), fadeLength, mode});
}

void Animation::Stop() {
    for (AnimationState& s : states_) {
        s.enabled = false;
        s.weight = 0.0f;
        s.time = 0.0f;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = (*this)[name]) {
        s->enabled = false;
        s->weight = 0.0f;
        s->time = 0.0f;
    }
}

void Animation::Play() {
    if (!states_.empty()) StartState(states_.front(), PlayMode::StopSameLayer);
}

void Animation::Rewind() {
    for (AnimationState& s : states_) s.time = 0.0f;
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = (*this)[name]) s->time = 0.0f;
}

bool Animation::IsPlaying(std::string_view name) const {
    for (const AnimationState& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

void Animation::Update() { Step(Time::deltaTime()); }

void Animation::Step(float deltaTime) {
    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState& s = states_[i];
        if (!s.enabled) continue;
        const float before = s.time;
        s.time += deltaTime * s.speed;
        const float length = s.length();
        const AnimationClip* clip = s.clip.Get();
        if (clip && length > 0.0f && s.time > before) {
            // Copied because receivers run inside the loop below and may change the clip's list.
            const std::vector<AnimationEvent> events = clip->events;
            const int first = static_cast<int>(std::floor(before / length));
            const bool loops = EffectiveWrap(s) == WrapMode::Loop || EffectiveWrap(s) == WrapMode::PingPong;
            // Loops from the one holding the old time to the one holding the new time are
            // searched, nine at most. With length 2, a move from 1.5 to 4.5 covers loops 0 to 2,
            // and an event at 0.5 is tried at 0.5, 2.5 and 4.5; the last two fire.
            const int last = loops ? std::min(static_cast<int>(std::floor(s.time / length)), first + 8) : first;
            for (int loop = first; loop <= last; ++loop)
                for (const AnimationEvent& e : events) {
                    const float at = static_cast<float>(loop) * length + e.time;
                    // The old time is excluded and the new one included, so an event exactly on a
                    // frame boundary is not sent twice.
                    if (at > before && at <= s.time) SendAnimationEvent(sceneObject(), e);
                }
        }
        // A once clip ends at its length; clamp-forever holds its last frame and keeps playing.
        if (EffectiveWrap(states_[i]) == WrapMode::Once && states_[i].time >= states_[i].length()) {
            states_[i].enabled = false;
            states_[i].weight = 0.0f;
            states_[i].time = 0.0f;
        }
    }
    // At most one entry starts per step, and only when no layer has a playing state. It first
    // advances on the next step. An entry whose state cannot be found is dropped.
    if (!queued_.empty() && !isPlaying()) {
        Queued next = queued_.front();
        queued_.erase(queued_.begin());
        if (AnimationState* s = (*this)[next.name]) {
            crossFades_.push_back({next.name, next.fadeLength, true});
            StartState(*s, next.mode);
        }
    }
}

std::vector<AnimationSample>& AnimationSamples() {
    // The initializer runs on the first call only, which registers the reset hook once.
    static std::vector<AnimationSample> samples = [] {
        World::RegisterReset("engine.animationSamples", [] { AnimationSamples().clear(); });
        return std::vector<AnimationSample>{};
    }();
    return samples;
}

void SampleAnimation(const AnimationClip& clip, SceneObject* target, float time) {
    AnimationSamples().push_back({Handle<SceneObject>(target), clip.name(), time});
}

}  // namespace engine
