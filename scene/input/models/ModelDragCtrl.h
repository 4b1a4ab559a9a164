#pragma once
// Models picked up by a long press, dragged over a plane and dropped, with every object passed over
// and every tapped model reported to the scripts. Taps over the interface do not fall through to the
// models behind it, except through the objects named in s_FilterUIObjName.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Plane.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "scene/input/InputReceivers.h"

namespace YarvGame {
class CameraModule;
}

namespace YarvGame::Input {

class ModelDragCtrl : public engine::Component, public ITapReceiver, public IPanReceiver {
public:
    using Callback = std::function<void(engine::LuaValue fstParam, engine::Transform* target)>;

    static inline std::vector<std::string> s_FilterUIObjName{"ClickBG"};

    engine::Handle<engine::Transform> Target;
    int32_t PickTargetLayer = 0;
    int32_t SweepLayer = 0;
    int32_t ClickLayer = 0;
    engine::LuaValue FstParam;
    Callback OnPickTarget;
    Callback OnDragEnd;
    Callback OnSweepObject;
    Callback OnClickObject;

    // The camera module's real camera; without one, an error and the main camera.
    engine::Camera* SceneCamera();
    void Clear();
    void SetPlane(const glm::vec3& point) { SetPlane(point, {0.0f, -1.0f, 0.0f}); }
    void SetPlane(const glm::vec3& point, const glm::vec3& inNormal) { _movePlane = engine::Plane(inNormal, point); }

    void OnGestureTap(TapRecognizer& tap) override { _OnTap(tap); }
    void OnGesturePan(PanRecognizer& pan) override { _OnPanning(pan); }
    void OnGesturePanComplete(PanRecognizer& pan) override {}

    // The authored target and layers; the copy makes its own recognizers when it wakes, and the script's
    // callbacks and table stay with the original.
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { Target = remap(Target); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The collider's own transform hit within 1000 units on `layer`, or nullptr.
    engine::Transform* _RayTarget(glm::vec2 screenPoint, int32_t layer);
    // Where the ray through the point meets the move plane; the zero vector when it does not.
    glm::vec3 _Screen2PlanePoint(glm::vec2 screenPoint);
    static bool UIObjFilter(const engine::SceneObject* object);

    const std::shared_ptr<LongPressRecognizer>& pressRecognizer() const { return _pressRecognizer; }
    const std::shared_ptr<AnyTouchRecognizer>& anyRecognizer() const { return _anyRecognizer; }

    // Forgets the looked-up "UI" layer (tests that rename layers).
    static void ResetForTests() { LayerUI.reset(); }

protected:
    virtual void _OnBegin(LongPressRecognizer& press);
    virtual void _OnEnd(AnyTouchRecognizer& any);
    virtual void _OnPanning(PanRecognizer& pan);
    virtual void _OnTap(TapRecognizer& tap);

private:
    static void Report(const Callback& callback, const engine::LuaValue& fstParam, engine::Transform* target);

    float _pressTime = 0.1f;
    std::shared_ptr<LongPressRecognizer> _pressRecognizer;
    std::shared_ptr<AnyTouchRecognizer> _anyRecognizer;
    // The empty plane: no normal, so no ray meets it until SetPlane.
    engine::Plane _movePlane{glm::vec3(0.0f), glm::vec3(0.0f)};
    std::weak_ptr<CameraModule> _cameraModule;
    glm::vec3 _targetRawPos{0.0f};
    glm::vec3 _rayRawPos{0.0f};
    engine::Handle<engine::Transform> _prev;
    static inline std::optional<int> LayerUI;
};

}  // namespace YarvGame::Input
