#pragma once
// The map camera: drags, bounds, moves and offsets of the shared driver, plus the target it makes on
// demand, bounds taken from two scene objects and widened or narrowed with the adaptive field of
// view, the lens, and cube markers on the bounds in debug mode.

#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "scene/camera/map/MapCameraDriver.h"

namespace YarvGame {

class VirtualCamMapSceneCtrl : public MapCameraDriver {
public:
    bool AutoCheckFOV = false;
    bool ForceAdapterBorderZ = false;
    glm::vec3 boundLBOriginLocalPos{0.0f};
    glm::vec3 boundRTOriginLocalPos{0.0f};
    engine::Handle<engine::SceneObject> DebugBorderLeft;
    engine::Handle<engine::SceneObject> DebugBorderRight;
    bool ignoreFov = false;

    // Made on first read when none is set: a new object "VirtualTarget" at the origin.
    engine::Transform* Target() override;

    // The base's authored values and this controller's two switches.
    template <class T>
    static std::unique_ptr<T> CloneScene(const T& from) {
        auto copy = CloneAuthored(from);
        copy->AutoCheckFOV = from.AutoCheckFOV;
        copy->ForceAdapterBorderZ = from.ForceAdapterBorderZ;
        return copy;
    }

    void Init(engine::VirtualCamera* virtualCamera, VirtualCamMapConfig* config, bool IgnoreFov);
    void SetBounds(engine::SceneObject* left, engine::SceneObject* right);
    void SetBounds(const glm::vec3& leftBelow, const glm::vec3& rightTop, bool checkBorder);
    void InitBounds(bool check_border);
    void SetDebugMode(bool isDebug, int32_t scale);
    // The adaptive field of view was applied to `camera`: the bounds follow it.
    void OnFOVUpdate(engine::VirtualCamera* camera, engine::SceneObject* obj);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return CloneScene(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        MapCameraDriver::RemapReferences(remap);
        DebugBorderLeft = remap(DebugBorderLeft);
        DebugBorderRight = remap(DebugBorderRight);
    }

protected:
    void ApplyLens() override;
    void OverlayApplied() override { InitBounds(false); }

private:
    // The bound transforms moved by the field-of-view widening; false when no widening applies.
    bool AdaptBorders();

    uint32_t fovListener_ = 0;
};

}  // namespace YarvGame
