#pragma once
// Two components actor templates may carry, both driven by the straight-line distance from a camera to the
// actor: a dither that fades the actor out as the main camera comes close, and a level-of-detail controller
// that loads the render assets of the level the distance calls for and fills them into the model's group.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "actor/core/DynamicLOD.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/LODGroup.h"
#include "engine/ui/Camera.h"

namespace YarvGame::Actor {

class AutoDitherByCameraDistance : public engine::Component {
public:
    engine::Handle<ActorCtrl> actor;
    float autoDitherMultiplier = 1.0f;
    float autoDitherRangeMin = 3.0f;
    float autoDitherRangeMax = 5.0f;
    float originDiterValue = 1.0f;

    // The opacity at that distance: 0 at and below min, 1 at and above max, linear (times the multiplier) in
    // between. A min above max is taken as max, so the actor is simply opaque from there on.
    static float OpacityAt(float distance, float min, float max, float multiplier);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AutoDitherByCameraDistance>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { actor = remap(actor); }
};

enum class ResState : int32_t { None = 0, Loading = 1, Loaded = 2, Cached = 3 };

struct LODPrefab {
    int32_t LodLevel = 0;
    float CameraDistance = 10.0f;
    std::string PrefabName;
};

struct LODState {
    ResState State = ResState::None;
    int32_t LoadId = 0;
};

class DynamicLODCtrl : public engine::Component, public IDynamicLOD {
public:
    std::vector<LODPrefab> _prefabs;
    engine::Handle<engine::Camera> RTCamaera;

    void SetLODInfo(int32_t level, float distance, const std::string& templateName);
    void LoadAssets(int32_t lod) override;
    void SetLODUsedCamera(engine::Camera* camera) override { RTCamaera = engine::Handle<engine::Camera>(camera); }
    engine::LODGroup* Group();
    // Read access for diagnostics and tests.
    ResState StateOf(int32_t level) const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The authored levels and camera; a copy reads its own group and loads its own levels.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<DynamicLODCtrl>();
        copy->_prefabs = _prefabs;
        copy->RTCamaera = RTCamaera;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { RTCamaera = remap(RTCamaera); }

private:
    void _Load(size_t index);
    void _FillAsset(engine::SceneObject* templ, size_t index);

    std::vector<engine::LOD> _LODs;
    bool lodsRead_ = false;
    engine::Handle<engine::LODGroup> _group;
    // Keyed by the entry's position in the sorted list, which is fixed once the component is created.
    std::map<size_t, LODState> _usingStates;
};

}  // namespace YarvGame::Actor
