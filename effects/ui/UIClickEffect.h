#pragma once
// The short effect at every screen tap, on a top-layer canvas under the UI root. Copies of the effect
// cycle between an idle list and the screen, so a burst of taps costs instantiations only once.

#include <deque>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransform.h"

// ui/root's class of the same name holds the switch; this one is the component it switches.
namespace YarvGame::Effects {

class ItemPool {
public:
    ItemPool(engine::SceneObject* templ, engine::RectTransform* root);

    // An idle copy (the oldest), or a new one when none is idle; active.
    engine::SceneObject* GetPoolGo();
    // Back into the idle list, hidden, under the pool root.
    void Recovery(engine::SceneObject* copy);
    // Pins the object's rectangle to the top-left corner of its parent.
    static void SetRectAnchors(engine::SceneObject* object);
    // Destroys the idle copies.
    void Clear();

    std::deque<engine::Handle<engine::SceneObject>> _pool;
    engine::Handle<engine::RectTransform> _poolRoot;
    engine::Handle<engine::SceneObject> _template;
};

class UIClickEffect : public engine::Component {
public:
    float duration = 0.5f;
    float scale = 0.9f;
    glm::vec2 offset{0.0f};
    std::string effectAssetName = "P_FX_UI_ClickOnTheScreen_01";

    engine::Handle<engine::SceneObject> effect;
    engine::Handle<engine::RectTransform> childRoot;
    engine::Handle<engine::Camera> UICamera;
    std::unique_ptr<ItemPool> itemPool;
    // A load was started and its name must be released.
    bool effectPreload = false;

    UIClickEffect() = default;
    // A copy carries the settings, not the pool or the load.
    UIClickEffect(const UIClickEffect& other);

    // Puts the effect's root under the UI root once; nothing without the UI root.
    static void Create();
    // Nothing: the effect lives as long as the UI root.
    static void Destroy() {}

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnTriggerTouch(glm::vec2 screenPosition);
    engine::Routine PlayEffect(engine::Handle<engine::SceneObject> copy);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIClickEffect>(*this); }

private:
    // The wait of every tap, as `duration` read on the first frame.
    float wait_ = 0.5f;
};

}  // namespace YarvGame::Effects
