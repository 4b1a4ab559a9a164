#pragma once
// The map camera's scene variants: the world map, whose virtual camera runs on a path that drags
// move as a whole and pinches run along (with animated path position, path offset and lens); the
// character overview, where two fingers change the camera depth; the training simulation.

#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/UiEvent.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "scene/input/GestureControllers.h"

namespace YarvGame {

class WorldMapSceneCtrl : public VirtualCamMapSceneCtrl {
public:
    engine::Handle<Input::ZoomController> ZoomController;
    float ZoomSpeed = 0.1f;
    float ZoomFollowSpeed = 1.0f;
    float TranslateTime = 1.0f;
    float ResetSpeed = 1000.0f;
    float MiddlePathValue = 2.0f;
    // Raised with the new path position during animated and pinch-driven path changes.
    engine::UiEvent<float> OnPathValueChange;
    // The scripts' listener of the same event (one, assignable).
    std::function<void(float)> scriptOnPathValueChange;

    engine::Handle<engine::TrackedDolly> trackedDolly;
    float pathOldPosition = 0.0f;
    float pathNewPosition = 0.0f;
    float pathDuration = 0.0f;
    float pathTime = 0.0f;
    float pinchDampVelocity = 0.0f;
    float pathMinValue = 0.0f;
    float pathMaxValue = 3.4028235e38f;
    glm::vec3 pathOldOffset{0.0f};
    glm::vec3 pathNewOffset{0.0f};
    float pathOffsetDuration = 0.0f;
    float pathOffsetTime = 0.0f;
    float oldFov = 0.0f;
    float newFov = 0.0f;
    float fovDuration = 0.0f;
    float fovTime = 0.0f;
    bool startFov = false;
    std::function<void()> onFovFinish;
    bool startSetPath = false;
    bool startPinchPath = false;
    bool startSetOffset = false;
    bool isZoomOn = false;

    // The virtual camera and its path body are there.
    bool CheckInit() override;
    // The dolly's path becomes the target; the base set-up does not run.
    void InitVirtualCamera() override;
    void Begin() override;
    void End() override;
    // The path's point at the current path position.
    glm::vec3 GetVirtualCameraPosition() override;
    void Update() override;

    void SetPathPosition(float pos, float duration);
    void SetPathOffset(const glm::vec3& offset, float duration);
    float GetPathPosition();
    glm::vec3 GetPositionAtPath(float pathValue);
    void SetPathRange(float minValue, float maxValue) {
        pathMinValue = minValue;
        pathMaxValue = maxValue;
    }
    void SetCemeraFov(float fov, float duration, std::function<void()> onFinish);
    void StartZoom();
    void StopZoom();
    bool IsZoomOn() const { return isZoomOn; }
    void OnPinchCamera(Input::PinchRecognizer* pinch);

    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = CloneScene(*this);
        copy->ZoomController = ZoomController;
        copy->ZoomSpeed = ZoomSpeed;
        copy->ZoomFollowSpeed = ZoomFollowSpeed;
        copy->TranslateTime = TranslateTime;
        copy->ResetSpeed = ResetSpeed;
        copy->MiddlePathValue = MiddlePathValue;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        VirtualCamMapSceneCtrl::RemapReferences(remap);
        ZoomController = remap(ZoomController);
        trackedDolly = remap(trackedDolly);
    }

private:
    void RaisePathValue(float p);
};

class CharacterOverviewCameraCtrl : public VirtualCamMapSceneCtrl {
public:
    static constexpr float POSZMAX = 2.0f;
    static constexpr float POSZMIN = -8.0f;
    float max = 3.7f;
    float min = -3.7f;
    float current = 0.0f;
    float last = -1.0f;
    engine::Handle<VirtualCamMapConfig> config;

    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = CloneScene(*this);
        copy->max = max;
        copy->min = min;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        VirtualCamMapSceneCtrl::RemapReferences(remap);
        config = remap(config);
    }
};

class SimulationTrainCameraCtrl : public VirtualCamMapSceneCtrl {
public:
    static constexpr float FOVMAX = 35.0f;
    static constexpr float FOVMIN = 25.0f;
    float max = 3.7f;
    float min = -3.7f;
    float current = 0.0f;
    float last = -1.0f;

    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = CloneScene(*this);
        copy->max = max;
        copy->min = min;
        return copy;
    }
};

}  // namespace YarvGame
