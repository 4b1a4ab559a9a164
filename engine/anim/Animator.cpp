#include "engine/anim/Animator.h"

#include <cmath>
#include <cstdint>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

int Animator::AddLayer(std::string name, bool ikPass) {
    layers_.push_back({std::move(name), {}, -1, 0.0f, ikPass});
    return static_cast<int>(layers_.size()) - 1;
}

bool Animator::AddState(int layer, State state) {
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
    if (l.current < 0) l.current = 0;
    return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return info;
    const Layer& l = layers_[layer];
    const State& s = l.states[l.current];
    info.name = s.name;
    info.shortNameHash = StringToHash(s.name);
    info.normalizedTime = l.normalizedTime;
    info.length = s.length;
    info.loop = s.loop;
    return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return {};
    const State& s = layers_[layer].states[layers_[layer].current];
    if (s.clip.empty()) return {};
    return {AnimatorClipInfo{s.clip, 1.0f}};
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    float start = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && i != layer) continue;
        Layer& l = layers_[i];
        for (size_t k = 0; k < l.states.size(); ++k) {
            if (l.states[k].name != stateName) continue;
            l.current = static_cast<int>(k);
            l.normalizedTime = start;
            return;
        }
        if (layer >= 0) break;
    }
    Log::WarningF("Animator.Play: state '{}' could not be found on layer {}", stateName, layer);
}

void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
    const float seconds = std::isfinite(fixedTime) ? fixedTime : 0.0f;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && i != layer) continue;
        for (const State& s : layers_[i].states) {
            if (s.name != stateName) continue;
            Play(stateName, i, s.length > 0.0f ? seconds / s.length : 0.0f);
            return;
        }
        if (layer >= 0) break;
    }
    Log::WarningF("Animator.PlayInFixedTime: state '{}' could not be found on layer {}", stateName, layer);
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer) {
    crossFades_.push_back({std::string(stateName), normalizedTransitionDuration, layer});
    Play(stateName, layer, 0.0f);
}

void Animator::Update() {
    float dt = Time::deltaTime() * speed;
    if (dt != 0.0f) {
        for (Layer& l : layers_) {
            if (l.current < 0) continue;
            const State& s = l.states[l.current];
            if (s.length <= 0.0f) continue;
            l.normalizedTime += dt / s.length;
            if (!s.loop && l.normalizedTime > 1.0f) l.normalizedTime = 1.0f;
        }
    }
    Notify();
}

void Animator::Notify() {
    SceneObject* object = sceneObject();
    if (!object) return;
    // The receivers as they are now: a notice that adds or removes components changes the next frame's.
    receivers_.clear();
    for (size_t i = 0; i < object->componentCount(); ++i)
        if (dynamic_cast<IAnimatorNotified*>(object->GetComponentAt(i)))
            receivers_.emplace_back(object->GetComponentAt(i));
    if (receivers_.empty()) return;
    for (const auto& r : receivers_)
        if (auto* c = r.Get()) dynamic_cast<IAnimatorNotified*>(c)->OnAnimatorMove();
    for (int layer = 0; layer < layerCount(); ++layer) {
        if (!layers_[static_cast<size_t>(layer)].ikPass) continue;
        for (const auto& r : receivers_)
            if (auto* c = r.Get()) dynamic_cast<IAnimatorNotified*>(c)->OnAnimatorIK(layer);
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    for (auto& [key, v] : bools_)
        if (key == name) {
            v = value;
            return;
        }
    bools_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    for (const auto& [key, v] : bools_)
        if (key == name) return v;
    return false;
}

}  // namespace engine
