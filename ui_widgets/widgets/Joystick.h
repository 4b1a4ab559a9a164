#pragma once
// An on-screen joystick driven by pan gestures anywhere on the screen: a round background, a knob that
// follows the finger within a radius, and a direction arrow. It fades in when a drag starts, reports a
// ground-plane direction and a strength while the finger moves, and fades out when the drag ends.

#include <array>
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "scene/input/Recognizers.h"

namespace YarvGame::UI {

enum class JoystickModeEnum : int32_t { JME_Fix = 0, JME_Free = 1, JME_Follow = 2 };

class UI_Joystick_Ctrl : public engine::Component {
public:
    JoystickModeEnum m_eMode = JoystickModeEnum::JME_Follow;
    float m_HideTime = 0.5f;
    float m_Radium = 80.0f;
    engine::Handle<engine::UiImage> Image_Bg;
    engine::Handle<engine::UiImage> Image_Fg;
    engine::Handle<engine::UiImage> Image_Point;
    std::function<void(glm::vec3, float)> OnJoystickMoveFunc;

    glm::vec3 Direction() const { return m_vDirection; }
    float Power() const { return m_fPower; }
    bool dragging() const { return m_bInTouArea; }
    void SetImage(engine::UiImage* background, engine::UiImage* knob, engine::UiImage* arrow);
    // Whether a screen-space point lies within the collider's bounds (edges included).
    bool CheckValid(glm::vec2 point) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    UI_Joystick_Ctrl() = default;
    // A copy shares no recognizer with its original.
    UI_Joystick_Ctrl(const UI_Joystick_Ctrl& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_Joystick_Ctrl>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    struct Fade {
        engine::Handle<engine::Graphic> graphic;
        float from = 0.0f;
        float to = 0.0f;
        float duration = 0.0f;
        float elapsed = 0.0f;
        bool running = false;
    };
    void Refresh();
    void StartFade(engine::UiImage* image, float from, float to);
    void OnPan(YarvGame::Input::PanRecognizer& pan);
    void OnPanComplete(YarvGame::Input::PanRecognizer& pan);
    void DragTo(glm::vec2 screen);
    void Move(glm::vec2 delta, float distance);
    void ShiftBackground(glm::vec3 by);

    engine::Handle<engine::Camera> Camera_UI;
    engine::Handle<engine::Transform> m_Trans_Bg;
    engine::Handle<engine::Transform> m_Trans_Fg;
    engine::Handle<engine::RectTransform> m_RcTrans_Point;
    engine::Handle<engine::BoxCollider> m_Collider;
    bool m_bInTouArea = false;
    glm::vec3 m_vDirection{0.0f};
    float m_fPower = 0.0f;
    std::shared_ptr<YarvGame::Input::PanRecognizer> m_PanRecognizer;
    std::array<Fade, 3> fades_{};
};

}  // namespace YarvGame::UI
