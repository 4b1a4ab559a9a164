/*
 * Plays press effects under a button's image by instantiating prefabs loaded by name. Awake starts
 * the loads, picks the object that carries the image and creates two nodes below it; OnEnable
 * hides them. Pointer events then go through AddButtonEffect, which picks a colour from the
 * sprite, and CreateButtonEffect, which fills the matching node and returns it for activation. A
 * press before its prefab has arrived, or without an image, shows nothing.
 */
#include "effects/ui/UIButtonEffect.h"

#include <array>

#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::Effects {

namespace {

// The node names are also lookup keys: the press handlers pass the same names as Awake, so
// DirectChild finds the nodes made there instead of making new ones.
constexpr const char* kLongPressNode = "NodeLongPressEffect";
constexpr const char* kUpNode = "NodeOnButtonUpEffect";
constexpr std::array<const char*, 3> kBlueSprites{"But_Normal_01_Sci", "But_Normal_11_Sci", "But_Normal_21_Sci"};
constexpr std::array<const char*, 3> kYellowSprites{"But_Normal_02_Sci", "But_Normal_12_Sci", "But_Normal_22_Sci"};

template <size_t N>
bool NamedAnyOf(const std::string& name, const std::array<const char*, N>& names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// An empty handle is skipped, which lets the handlers run on when AddButtonEffect returned
// nothing.
void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

// The copy fills its node and follows it.
void Attach(engine::SceneObject& copy) {
    if (engine::RectTransform* rect = engine::RectTransform::Of(&copy)) {
        rect->SetAnchorMin(glm::vec2(0.0f));
        rect->SetAnchorMax(glm::vec2(1.0f));
        rect->SetAnchoredPosition(glm::vec2(0.0f));
    }
    copy.transform()->SetLocalScale(glm::vec3(1.0f));
}

}  // namespace

// The load may finish after this component is gone, so the callback holds a handle instead of a
// raw pointer and writes the field only while the handle still resolves. A loaded object that is
// not a SceneObject leaves the field null.
void UIButtonEffect::Load(const std::string& name, engine::Handle<engine::SceneObject> UIButtonEffect::*field) {
    engine::Handle<UIButtonEffect> self(this);
    ResourceModule::LoadPrefabAsync(
        name,
        [self, field](engine::Object* loaded) {
            if (UIButtonEffect* me = self.Get()) me->*field = dynamic_cast<engine::SceneObject*>(loaded);
        },
        false);
}

void UIButtonEffect::Awake() {
    Load(longPressEffectName, &UIButtonEffect::longPressEffect);
    Load(upBuleEffectName, &UIButtonEffect::upBuleEffect);
    Load(upYellowEffectName, &UIButtonEffect::upYellowEffect);
    sceneObjectRoot = sceneObject();
    if (isImageInChild) {
        // A negative index or a missing child leaves no root; then no nodes are made and presses
        // show nothing.
        engine::Transform* child =
            imageInWhichChild >= 0 ? transform()->GetChild(static_cast<size_t>(imageInWhichChild)) : nullptr;
        sceneObjectRoot = child ? child->sceneObject() : nullptr;
    }
    longPressEffectRoot = CreateButtonEffectRoot(kLongPressNode);
    upPressEffectRoot = CreateButtonEffectRoot(kUpNode);
}

void UIButtonEffect::OnEnable() {
    SetActive(longPressEffectRoot, false);
    SetActive(upPressEffectRoot, false);
}

// Releases by the same names that Awake loaded, so the names must not change in between.
void UIButtonEffect::OnDestroy() {
    ResourceModule::ReleaseResource(longPressEffectName, false);
    ResourceModule::ReleaseResource(upBuleEffectName, false);
    ResourceModule::ReleaseResource(upYellowEffectName, false);
}

// After a move the flag is false: this release plays nothing and only sets the flag again, so that
// the next press can end with its effect.
void UIButtonEffect::OnPointerUp(const engine::PointerEventData&) {
    CloseLongPressEffect();
    if (showPointUpEffect)
        OnButtonUpEffect();
    else
        showPointUpEffect = true;
}

void UIButtonEffect::OnPointerDown(const engine::PointerEventData&) { OnButtonLongPressEffect(); }

void UIButtonEffect::OnPointerMove(const engine::PointerEventData&) {
    SetActive(longPressEffectRoot, false);
    SetActive(upPressEffectRoot, false);
    showPointUpEffect = false;
}

void UIButtonEffect::OnButtonLongPressEffect() {
    engine::SceneObject* root = sceneObjectRoot.Get();
    engine::UiImage* image = root ? root->GetComponent<engine::UiImage>() : nullptr;
    // The same prefab goes in for both colours, so the sprite decides only whether a held effect
    // appears, not which one.
    _longPressEffect = AddButtonEffect(image, longPressEffect.Get(), longPressEffect.Get(), kLongPressNode);
    SetActive(_longPressEffect, true);
}

void UIButtonEffect::CloseLongPressEffect() { SetActive(_longPressEffect, false); }

void UIButtonEffect::OnButtonUpEffect() {
    engine::SceneObject* root = sceneObjectRoot.Get();
    engine::UiImage* image = root ? root->GetComponent<engine::UiImage>() : nullptr;
    _upPressEffect = AddButtonEffect(image, upBuleEffect.Get(), upYellowEffect.Get(), kUpNode);
    SetActive(_upPressEffect, true);
}

engine::SceneObject* UIButtonEffect::AddButtonEffect(engine::UiImage* image, engine::SceneObject* buleEffect,
                                                     engine::SceneObject* yellowEffect, const std::string& effectName) {
    if (!image) return nullptr;
    // A greyed-out button takes no press effect.
    const engine::Material* material = image->materialForRendering();
    if (material && material->name() == "DefaultGray") return nullptr;
    if (const engine::Sprite* sprite = image->sprite.Get()) {
        // The flags add up and blue is tested first: a sprite named But_Normal_12_Sci sets
        // isSecondEffect and gives yellow, but if isFirstEffect is already set the result stays
        // blue. An unlisted sprite relies on a flag set earlier, or gives nothing.
        if (NamedAnyOf(sprite->name(), kBlueSprites)) isFirstEffect = true;
        if (NamedAnyOf(sprite->name(), kYellowSprites)) isSecondEffect = true;
    }
    if (isFirstEffect) return CreateButtonEffect(buleEffect, effectName);
    if (isSecondEffect) return CreateButtonEffect(yellowEffect, effectName);
    return nullptr;
}

engine::SceneObject* UIButtonEffect::CreateButtonEffect(engine::SceneObject* effect, const std::string& effectName) {
    if (!effect) return nullptr;
    engine::SceneObject* node = DirectChild(effectName);
    if (!node) {
        node = MakeNode(effectName);
        if (!node) return nullptr;
        if (engine::SceneObject* copy = engine::Instantiate(effect, node->transform())) Attach(*copy);
        return node;
    }
    // The copy is named Efx so that the next press finds it here and reuses it instead of stacking
    // another.
    if (!node->transform()->Find("Efx")) {
        if (engine::SceneObject* copy = engine::Instantiate(effect, node->transform())) {
            copy->SetName("Efx");
            Attach(*copy);
        }
    }
    // The caller activates it again, which restarts the effect's particles.
    node->SetActive(false);
    return node;
}

engine::SceneObject* UIButtonEffect::CreateButtonEffectRoot(const std::string& effectName) {
    if (effectName.empty()) return nullptr;
    if (engine::SceneObject* existing = DirectChild(effectName)) return existing;
    return MakeNode(effectName);
}

engine::SceneObject* UIButtonEffect::DirectChild(const std::string& name) const {
    engine::SceneObject* root = sceneObjectRoot.Get();
    if (!root) return nullptr;
    engine::Transform* t = root->transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->sceneObject()->name() == name) return t->GetChild(i)->sceneObject();
    return nullptr;
}

engine::SceneObject* UIButtonEffect::MakeNode(const std::string& name) {
    engine::SceneObject* root = sceneObjectRoot.Get();
    if (!root) return nullptr;
    engine::SceneObject* node = engine::SceneObject::Create(name);
    node->transform()->SetParent(root->transform(), false);
    auto* rect = node->AddComponent<engine::RectTransform>();
    // Anchored to the middle of the root's bottom edge, by default 45 units above it.
    rect->SetAnchorMin(glm::vec2(0.5f, 0.0f));
    rect->SetAnchorMax(glm::vec2(0.5f, 0.0f));
    rect->SetAnchoredPosition(IsZeroVector(specialPosition) ? glm::vec2(0.0f, 45.0f) : specialPosition);
    // The effects are authored for a button 228 units wide.
    const engine::RectTransform* rootRect = engine::RectTransform::Of(root);
    const float width = rootRect ? rootRect->sizeDelta().x : 0.0f;
    // With no special scale, a root 114 wide gives 114 / 228 = 0.5 in x and y. Without a
    // RectTransform on the root the width, and so the scale, is 0.
    node->transform()->SetLocalScale(IsZeroVector(specialScale) ? glm::vec3(width / 228.0f, width / 228.0f, 0.0f)
                                                                : specialScale);
    return node;
}

}  // namespace YarvGame::Effects
