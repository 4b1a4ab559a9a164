#pragma once
// Adaptive field of view: on screens narrower than 2:1 a camera's vertical field of view is widened
// so that the horizontal view of the 1500 x 750 reference layout stays the same. The marker on each
// camera remembers its authored value, so repeated resolution changes never compound.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame {

class AdjustCamFovCfg : public engine::Component {
public:
    static constexpr float DefaultWidth = 1500.0f;
    static constexpr float DefaultHeight = 750.0f;

    bool m_IsAdjust = false;
    float m_initialFov = -1.0f;

    bool IsAdjust() const { return m_IsAdjust; }
    void SetIsAdjust(bool adjust) { m_IsAdjust = adjust; }
    float InitialFov() const { return m_initialFov; }
    // Taken only while nothing is recorded: the first authored value stays.
    void SetInitialFov(float fov) {
        if (m_initialFov < 0.0f) m_initialFov = fov;
    }

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    uint32_t listener_ = 0;
};

class AdjustCameraFovCtrl : public engine::Component {
public:
    using FovUpdateEvent = engine::UiEvent<engine::VirtualCamera*, engine::SceneObject*>;
    // Raised after a re-adaptation with the current virtual camera and the controller's object.
    static FovUpdateEvent& OnFOVUpdate();
    // The scripts' handler of the same event (one, assignable).
    static inline std::function<void(engine::VirtualCamera*, engine::SceneObject*)> scriptOnFOVUpdate;

    engine::Handle<engine::CameraBrain> cameraBrain;
    engine::Handle<engine::VirtualCamera> currentVirtualCamera;
    engine::Handle<engine::VirtualCamera> oldVirtualCamera;
    float lastVCMFov = 0.0f;
    float currentVCMFov = 0.0f;
    bool isChange = false;

    // The widened vertical field of view, in degrees, for the current render resolution.
    static float CalculateAdaptiveFov(float fieldofview);
    void CameraChange(engine::VirtualCamera* camera);
    void OnCameraVisible(engine::SceneObject* object);
    void UpdateCurrentCameraFov();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;

    // Forgets every listener of the field-of-view event (the world's reset).
    static void ResetListeners();

private:
    void OnCameraActivated(engine::VirtualCameraBase* incoming, engine::VirtualCameraBase* outgoing);
    void ResetOldCameraFov();

    uint32_t resolutionListener_ = 0;
};

}  // namespace YarvGame
