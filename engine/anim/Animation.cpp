#include "engine/anim/Animation.h"

#include "engine/time/Time.h"

namespace engine {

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

void Animation::Play() { playing_ = states_.empty() ? -1 : 0; }

void Animation::Rewind() {
    for (AnimationState& s : states_) s.time = 0.0f;
}

void Animation::Update() {
    if (playing_ < 0 || size_t(playing_) >= states_.size()) return;
    AnimationState& state = states_[size_t(playing_)];
    state.time += Time::deltaTime() * state.speed;
    const AnimationClip* clip = state.clip.Get();
    if (!clip || state.time >= clip->length) playing_ = -1;
}

}  // namespace engine
