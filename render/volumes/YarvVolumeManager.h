#pragma once
// One manager per volume kind: the enabled volumes in ascending priority (the last is the top), the blend
// of a camera's volumes into the blocks' accumulators, and the pick of the one block that applies.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/Camera.h"
#include "host/frame/GameModule.h"
#include "render/volumes/YarvVolume.h"

namespace YarvGame::Rendering {

// Makes the per-camera hook that blends and applies the volumes (once).
void EnsureVolumeRenderEvent();

// The volume layers a camera sees: its render settings' mask, or the settings' default for a camera without them
// (so a bare camera sees what a freshly added settings component would).
inline int32_t VolumeLayerMaskOf(const engine::Camera* camera) {
    const engine::SceneObject* object = camera ? camera->sceneObject() : nullptr;
    const auto* data = object ? object->GetComponent<engine::CameraRenderSettings>() : nullptr;
    return data ? data->volumeLayerMask : engine::CameraRenderSettings().volumeLayerMask;
}

template <class T>
class YarvVolumeManager : public LuaFramework::GameModule {
public:
    static YarvVolumeManager& Instance() { return *Shared(); }
    static std::shared_ptr<YarvVolumeManager> Shared() {
        auto& slot = instanceSlot();
        if (!slot) {
            slot = std::make_shared<YarvVolumeManager>();
            EnsureVolumeRenderEvent();
        }
        return slot;
    }
    static bool HasInstance() { return instanceSlot() != nullptr; }
    // Forgets the manager (world reset in tests); volumes still listed are dropped with it.
    static void Reset() { instanceSlot().reset(); }

    const std::vector<T*>& environmentVolumeList() const { return m_environmentVolumeList; }

    // No check for duplicates: a volume enabled twice is listed (and blended) twice.
    void Register(T* volume) {
        m_environmentVolumeList.push_back(volume);
        volume->set_weight(1.0f);
        UpdateProprity();
    }
    void UnRegister(T* volume) {
        auto it = std::find(m_environmentVolumeList.begin(), m_environmentVolumeList.end(), volume);
        if (it != m_environmentVolumeList.end()) m_environmentVolumeList.erase(it);
    }
    // Stable, so that volumes of equal priority keep their registration order.
    void UpdateProprity() {
        if (m_environmentVolumeList.empty()) return;
        std::stable_sort(m_environmentVolumeList.begin(), m_environmentVolumeList.end(),
                         [](T* a, T* b) { return a->proprity() < b->proprity(); });
    }
    T* GetTopVolume() const { return m_environmentVolumeList.empty() ? nullptr : m_environmentVolumeList.back(); }
    void BlendWithVolumeLayer(int32_t) {}

    static bool InMask(T* volume, int32_t mask) {
        const engine::SceneObject* o = volume->sceneObject();
        return o && (mask & (1 << (o->layer() & 31))) != 0;
    }

    void Blend(int32_t mask) {
        for (auto& g : blendDict_) g.params.clear();
        for (auto it = m_environmentVolumeList.rbegin(); it != m_environmentVolumeList.rend(); ++it) {
            if (!InMask(*it, mask)) continue;
            for (EnvironmentParameter* p : (*it)->GetParameterList()) Group(typeid(*p)).push_back(p);
        }
        for (auto& g : blendDict_) BlendGroup(g.params);
        for (auto& g : blendDict_) g.params.clear();
    }

    template <class C>
    C* GetVolumeParameter(const engine::Camera* camera) {
        return GetVolumeParameter<C>(camera, VolumeLayerMaskOf(camera));
    }

    template <class C>
    C* GetVolumeParameter(const engine::Camera* camera, int32_t mask) {
        if (camera && camera->cameraType == engine::CameraType::SceneView) mask = -1;
        for (auto it = m_environmentVolumeList.rbegin(); it != m_environmentVolumeList.rend(); ++it) {
            if (mask != -1 && !InMask(*it, mask)) continue;
            C* p = (*it)->template GetParameter<C>();
            if (!p) return nullptr;
            if (!p->overrideState) continue;
            if (p->enable) return p;
            if (p->weight >= 1.0f) return nullptr;
        }
        return nullptr;
    }

    std::vector<T*> m_environmentVolumeList;

private:
    static std::shared_ptr<YarvVolumeManager>& instanceSlot() {
        static std::shared_ptr<YarvVolumeManager> slot;
        return slot;
    }

    // One type's blocks, from the top volume down; the groups are kept across blends so that a steady
    // frame allocates nothing.
    struct TypeGroup {
        std::type_index type;
        std::vector<EnvironmentParameter*> params;
    };
    std::vector<EnvironmentParameter*>& Group(std::type_index type) {
        for (auto& g : blendDict_)
            if (g.type == type) return g.params;
        return blendDict_.push_back(TypeGroup{type, {}}), blendDict_.back().params;
    }

    static void BlendGroup(const std::vector<EnvironmentParameter*>& group) {
        float coverage = 1.0f;
        EnvironmentParameter* first = nullptr;
        for (EnvironmentParameter* p : group) {
            if (p->overrideState) {
                const float w = p->weight;
                const float s = coverage * w;
                coverage -= s;
                if (p->enable) {
                    if (!first) {
                        p->Blend();
                        first = p;
                    } else {
                        first->Blend(*p, w * s);
                    }
                }
            }
            if (coverage <= 1e-45f) break;
        }
    }

    std::vector<TypeGroup> blendDict_;
};

}  // namespace YarvGame::Rendering
