#include "engine/anim/Animation.h"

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

}  // namespace engine
