/*
 * Shows a pooled effect at new touches or primary mouse presses while the switch is on, and takes
 * it back after a fixed wait. Create builds the root object, Start loads the prefab, and the
 * load's callback creates the ItemPool, so taps before that do nothing. OnTriggerTouch takes a
 * copy from the pool, places it and starts PlayEffect, which hands it back through Recovery. The
 * pool's list holds only idle copies, not those on screen.
 */
#include "effects/ui/UIClickEffect.h"

#include <utility>

#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtility.h"
#include "ui/root/UIButtonHelper.h"
#include "ui/root/UIManager.h"

namespace YarvGame::Effects {

ItemPool::ItemPool(engine::SceneObject* templ, engine::RectTransform* root) : _poolRoot(root), _template(templ) {
    if (root) SetRectAnchors(root->sceneObject());
}

engine::SceneObject* ItemPool::GetPoolGo() {
    engine::SceneObject* copy = nullptr;
    // Handles of copies destroyed while idle resolve to null and are dropped here until a live one
    // turns up. With the default wait of 0.5 s and a tap every 0.2 s, three copies are made and
    // the fourth tap, at 0.6 s, reuses the first.
    while (!copy && !_pool.empty()) {
        copy = _pool.front().Get();
        _pool.pop_front();
    }
    if (!copy) {
        copy = engine::Instantiate(_template.Get());
        if (!copy) return nullptr;
        copy->transform()->SetLocalScale(glm::vec3(1.0f));
        SetRectAnchors(copy);
    }
    copy->SetActive(true);
    return copy;
}

void ItemPool::Recovery(engine::SceneObject* copy) {
    if (!copy) return;
    copy->SetActive(false);
    engine::RectTransform* root = _poolRoot.Get();
    copy->transform()->SetParent(root ? root->transform() : nullptr, true);
    copy->transform()->SetLocalScale(glm::vec3(1.0f));
    _pool.emplace_back(copy);
}

void ItemPool::SetRectAnchors(engine::SceneObject* object) {
    engine::RectTransform* rect = object ? engine::RectTransform::Of(object) : nullptr;
    if (!rect) return;
    rect->SetAnchorMin(glm::vec2(0.0f, 1.0f));
    rect->SetAnchorMax(glm::vec2(0.0f, 1.0f));
    rect->SetPivot(glm::vec2(0.0f, 1.0f));
}

// Copies still on screen are not in the list and are not destroyed here.
void ItemPool::Clear() {
    for (const auto& copy : _pool)
        if (engine::SceneObject* o = copy.Get()) engine::Destroy(o);
    _pool.clear();
}

// Written out because the unique_ptr member would delete a defaulted copy constructor, which Clone
// needs.
UIClickEffect::UIClickEffect(const UIClickEffect& other)
    : engine::Component(other),
      duration(other.duration),
      scale(other.scale),
      offset(other.offset),
      effectAssetName(other.effectAssetName) {}

void UIClickEffect::Create() {
    engine::SceneObject* canvas = engine::SceneObject::Find("UICanvas");
    engine::Transform* guiRoot = canvas ? canvas->transform()->Find("GUIRoot") : nullptr;
    if (!guiRoot || guiRoot->Find("ClickEffectRoot")) return;
    engine::SceneObject* root = engine::SceneObject::Create("ClickEffectRoot");
    auto* rect = root->AddComponent<engine::RectTransform>();
    auto* overlay = root->AddComponent<engine::Canvas>();
    root->transform()->SetParent(guiRoot, false);
    rect->Set(glm::vec2(0.0f), glm::vec2(1.0f), rect->pivot(), glm::vec2(0.0f), rect->sizeDelta());
    root->transform()->SetLocalScale(glm::vec3(1.0f));
    overlay->overrideSorting = true;
    overlay->sortingLayerName = "TopLayer";
    overlay->sortingOrder = 50;
    root->AddComponent<UIClickEffect>();
}

void UIClickEffect::Start() {
    wait_ = duration;
    UIManager::GetInst();
    UICamera = UIManager::UICamera();
    childRoot = engine::RectTransform::Of(sceneObject());
    effectPreload = true;
    // The template's own offset is for another anchoring.
    offset = glm::vec2(-45.0f, 45.0f);
    engine::Handle<UIClickEffect> self(this);
    ResourceModule::LoadPrefabAsync(
        effectAssetName,
        [self](engine::Object* loaded) {
            UIClickEffect* me = self.Get();
            if (!me) return;
            me->effect = dynamic_cast<engine::SceneObject*>(loaded);
            if (me->effect.Get() && me->childRoot.Get())
                me->itemPool = std::make_unique<ItemPool>(me->effect.Get(), me->childRoot.Get());
        },
        false);
}

void UIClickEffect::Update() {
    if (!YarvGame::UIClickEffect::showEffect || !effect.Get() || !childRoot.Get()) return;
    const auto& touches = engine::Input::touches();
    for (const engine::Touch& touch : touches)
        if (touch.phase == engine::TouchPhase::Began) OnTriggerTouch(touch.position);
    // The mouse counts only in a frame without touches, so a touch that is also reported as a
    // mouse press gives one effect, not two.
    if (touches.empty() && engine::Input::GetMouseButtonDown(0)) OnTriggerTouch(engine::Input::mousePosition());
}

void UIClickEffect::OnTriggerTouch(glm::vec2 screenPosition) {
    engine::RectTransform* root = childRoot.Get();
    if (!root || !itemPool) return;
    glm::vec2 local(0.0f);
    engine::RectUtility::ScreenPointToLocalPointInRectangle(*root, screenPosition, UICamera.Get(), local);
    engine::SceneObject* copy = itemPool->GetPoolGo();
    if (!copy) return;
    copy->transform()->SetParent(root->transform(), false);
    // Start sets the offset to (-45, 45), so a tap at local (300, -200) puts the copy at (255,
    // -155).
    copy->transform()->SetLocalPosition(glm::vec3(local + offset, 0.0f));
    copy->transform()->SetLocalScale(glm::vec3(scale));
    StartRoutine(PlayEffect(copy));
}

engine::Routine UIClickEffect::PlayEffect(engine::Handle<engine::SceneObject> copy) {
    co_await engine::WaitSeconds(wait_);
    // During the wait the copy, the pool or the root may have gone, so each is checked again
    // before the copy goes back.
    if (copy.Get() && itemPool && childRoot.Get()) itemPool->Recovery(copy.Get());
}

void UIClickEffect::OnDestroy() {
    // The idle copies are given up before the prefab they were made from is released. The flag
    // keeps the release paired with a load, as the object can be destroyed before Start has run.
    if (itemPool) itemPool->Clear();
    itemPool.reset();
    if (effectPreload) {
        effectPreload = false;
        ResourceModule::ReleaseResource(effectAssetName, false);
    }
}

}  // namespace YarvGame::Effects
