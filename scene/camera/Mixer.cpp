/*
 * Turns the distance between a trigger point and each unit's colliders into a blend factor and
 * passes it to a virtual hook. One pass gathers the units, mixes the local ones at once while
 * summing their factors, and holds the global ones back until that sum is final. The camera
 * subclass supplies both ends: it collects units from its hierarchy and writes factors into a
 * mixing camera. The working lists are members reused between passes, so a hook must not start
 * another pass on the same mixer.
 */
#include "scene/camera/Mixer.h"

#include <algorithm>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"

namespace YarvGame {

// Referenced by the link options of this library's users, so that the publication below is linked in
// although the client's own code may never call into this file.
extern "C" {
int yarv_scene_camera_mixer_anchor = 0;
}

const std::vector<MixUnit*>& Mixer::GetMixerUnits() {
    units_.clear();
    return units_;
}

void Mixer::DoUpdate() {
    const engine::Transform* trigger = Trigger.Get();
    const glm::vec3 p = trigger ? trigger->position() : glm::vec3(0.0f);
    const std::vector<MixUnit*>& units = GetMixerUnits();
    globals_.clear();
    float sum = 0.0f;
    for (MixUnit* unit : units) {
        if (!unit || !unit->IsValid()) continue;
        if (unit->IsGlobal()) {
            // Deferred because a global's share may depend on every local: with
            // OneMinusGlobalWeight on, locals summing to 0.75 leave a global of weight 1 a factor
            // of 0.25.
            globals_.push_back(unit);
            continue;
        }
        // Without a trigger only global units are mixed.
        if (!trigger) continue;
        engine::SceneObject* owner = unit->sceneObject();
        temp_colliders.clear();
        for (size_t i = 0; i < owner->componentCount(); ++i)
            if (auto* c = dynamic_cast<engine::Collider*>(owner->GetComponentAt(i))) temp_colliders.push_back(c);
        if (temp_colliders.empty()) continue;
        // Starts at infinity so that a unit whose colliders are all disabled fails the range test
        // below.
        float d = std::numeric_limits<float>::infinity();
        for (engine::Collider* c : temp_colliders)
            if (c->enabled()) d = std::min(d, glm::distance(p, c->ClosestPoint(p)));
        temp_colliders.clear();
        const float b = unit->BlendDistance();
        if (d > b) continue;
        float factor = 1.0f;
        // With d = 1 and b = 4 the curve is read at 0.25, and a result of 0.25 gives a factor of
        // 0.75. At d = 0 the curve is skipped and the factor stays 1.
        if (d > 0.0f && b > 0.0f) factor = 1.0f - animationCurve.Evaluate(d / b);
        factor *= std::clamp(unit->Weight(), 0.0f, 1.0f);
        Mix(unit, factor);
        sum += factor;
    }
    // Not clamped: local factors above 1 in sum leave the global units a negative weight.
    for (MixUnit* unit : globals_) Mix(unit, OneMinusGlobalWeight ? (1.0f - sum) * unit->Weight() : unit->Weight());
}

void VirtualCamMixer::Awake() {
    // Looked up before zeroing, since ZeroWeights does nothing while the handle is empty.
    mixingCamera = sceneObject()->GetComponent<engine::MixingCamera>();
    ZeroWeights();
}

void VirtualCamMixer::ZeroWeights() {
    if (engine::MixingCamera* camera = mixingCamera.Get())
        for (int i = 0; i < engine::MixingCamera::kMaxChildren; ++i) camera->SetWeight(i, 0.0f);
}

void VirtualCamMixer::DoUpdate() {
    ZeroWeights();
    Mixer::DoUpdate();
}

void VirtualCamMixer::Mix(MixUnit* unit, float factor) {
    auto* camUnit = dynamic_cast<VirtualCamMixerUnit*>(unit);
    engine::MixingCamera* camera = mixingCamera.Get();
    if (!camUnit || !camera) return;
    camera->SetWeight(camUnit->virtualCamera.Get(), factor);
}

const std::vector<MixUnit*>& VirtualCamMixer::GetMixerUnits() {
    sceneObject()->GetComponentsInChildren(found_, false);
    // The search fills a list of the concrete type, so the pointers are copied into the base-typed
    // list that the pass walks.
    units_.assign(found_.begin(), found_.end());
    return units_;
}

}  // namespace YarvGame

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvGame_Mixer) {
    using namespace YarvGame;
    engine::LuaClass<MixUnit>("MixUnit")
        .Property("IsGlobal", &MixUnit::IsGlobal, &MixUnit::SetIsGlobal)
        .Property("BlendDistance", &MixUnit::BlendDistance, &MixUnit::SetBlendDistance)
        .Property("Weight", &MixUnit::Weight, &MixUnit::SetWeight)
        .Method("IsValid", &MixUnit::IsValid);
    // The GetMixerUnits lambda returns the vector by value, so a script's list is not refilled by
    // the next pass.
    engine::LuaClass<Mixer>("Mixer")
        .Field("Trigger", &Mixer::Trigger)
        .Field("animationCurve", &Mixer::animationCurve)
        .Field("OneMinusGlobalWeight", &Mixer::OneMinusGlobalWeight)
        .Method("DoUpdate", &Mixer::DoUpdate)
        .Method("Mix", &Mixer::Mix)
        .Method("GetMixerUnits", [](Mixer& m) { return m.GetMixerUnits(); });
    engine::LuaClass<VirtualCamMixerUnit>("VirtualCamMixerUnit")
        .Base<MixUnit>()
        .Field("virtualCamera", &VirtualCamMixerUnit::virtualCamera)
        .Field("isGlobal", &VirtualCamMixerUnit::isGlobal)
        .Field("blendDistance", &VirtualCamMixerUnit::blendDistance)
        .Field("weight", &VirtualCamMixerUnit::weight);
    engine::LuaClass<VirtualCamMixer>("VirtualCamMixer")
        .Base<Mixer>()
        .Field("mixingCamera", &VirtualCamMixer::mixingCamera);
}
