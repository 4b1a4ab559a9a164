#pragma once
// The press effect of the game's buttons: a looping effect while the button is held and a one-shot one when
// it is released, in the blue or yellow of the button's sprite. A drag over the button ends the press
// without the release effect.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"

namespace YarvGame::Effects {

class UIButtonEffect : public engine::Component,
                       public engine::IPointerUpHandler,
                       public engine::IPointerDownHandler,
                       public engine::IPointerMoveHandler {
public:
    std::string longPressEffectName = "P_FX_UI_Btn_anniu_loop_01";
    std::string upBuleEffectName = "P_FX_UI_Btn_anniu_once_01";
    std::string upYellowEffectName = "P_FX_UI_Btn_anniu_once_02";
    // Once set they stay set, so a button keeps the colour of the first sprite it showed.
    bool isFirstEffect = false;
    bool isSecondEffect = false;
    bool isImageInChild = false;
    int32_t imageInWhichChild = 0;
    // Zero: the nodes take their placement from the button's width.
    glm::vec3 specialScale{0.0f};
    glm::vec2 specialPosition{0.0f};
    bool showPointUpEffect = true;

    engine::Handle<engine::SceneObject> longPressEffect;
    engine::Handle<engine::SceneObject> upBuleEffect;
    engine::Handle<engine::SceneObject> upYellowEffect;
    engine::Handle<engine::SceneObject> sceneObjectRoot;
    engine::Handle<engine::SceneObject> longPressEffectRoot;
    engine::Handle<engine::SceneObject> upPressEffectRoot;
    engine::Handle<engine::SceneObject> _longPressEffect;
    engine::Handle<engine::SceneObject> _upPressEffect;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerMove(const engine::PointerEventData& data) override;

    void OnButtonLongPressEffect();
    void CloseLongPressEffect();
    void OnButtonUpEffect();
    engine::SceneObject* AddButtonEffect(engine::UiImage* image, engine::SceneObject* buleEffect,
                                         engine::SceneObject* yellowEffect, const std::string& effectName);
    engine::SceneObject* CreateButtonEffect(engine::SceneObject* effect, const std::string& effectName);
    engine::SceneObject* CreateButtonEffectRoot(const std::string& effectName);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIButtonEffect>(*this); }

private:
    engine::SceneObject* DirectChild(const std::string& name) const;
    engine::SceneObject* MakeNode(const std::string& name);
    void Load(const std::string& name, engine::Handle<engine::SceneObject> UIButtonEffect::*field);
};

// True within the engine's vector equality (squared length below 1e-10).
inline bool IsZeroVector(const glm::vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z < 1e-10f; }
inline bool IsZeroVector(const glm::vec2& v) { return v.x * v.x + v.y * v.y < 1e-10f; }

}  // namespace YarvGame::Effects
