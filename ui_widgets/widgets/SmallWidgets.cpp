/*
 * Carries out hit tests, a toggle's highlight, a drop-down's script callback, sprite loading and
 * frame stepping for small UI components. Components find their siblings on their own scene object
 * and keep them in handles, which are tested at use because the target may be absent. ZQToggle
 * reacts to a change event it subscribes to, while SpriteRoll advances from Update once Start has
 * derived its timing. The block at the end publishes four of the classes to Lua by name.
 */
#include "ui_widgets/widgets/SmallWidgets.h"

#include <glm/geometric.hpp>

#include "assets/loader/AssetBundleLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"

namespace YarvGame::UI {

// ---- hit areas ----

bool IrregularButton::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) {
    lastPoint_ = screenPoint;
    lastCamera_ = eventCamera;
    // The circle is measured in the rect's local space, so center and radius are local units. The
    // rim counts as inside: with center (0,0) and radius 50, local point (30,40) is at distance 50
    // and hits.
    if (Shape == IrregularType::Circle) {
        const engine::RectTransform* rect = engine::RectTransform::Of(sceneObject());
        glm::vec2 local;
        if (!rect || !engine::RectUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint, eventCamera, local))
            return false;
        return glm::distance(local, center) <= radius;
    }
    // The collider is looked up at the first test and kept; an areaPolygon that is already set
    // wins over the lookup.
    if (!areaPolygon.Get()) areaPolygon = sceneObject()->GetComponent<engine::PolygonCollider2D>();
    const engine::PolygonCollider2D* polygon = areaPolygon.Get();
    // Without its polygon the button has no area to hit.
    if (!polygon) return false;
    // Without a camera the screen point is used as the world point unchanged.
    const glm::vec2 world = eventCamera ? glm::vec2(eventCamera->ScreenToWorldPoint({screenPoint, 0.0f})) : screenPoint;
    return polygon->OverlapPoint(world);
}

// ---- toggle look ----

std::unique_ptr<engine::Component> ZQToggle::Clone() const {
    auto copy = std::make_unique<ZQToggle>(*this);
    // The copy has registered no listener, so it must not carry the original's number or handles;
    // its own Awake fills them in.
    copy->subscription_ = 0;
    copy->mToggle = nullptr;
    copy->mBackground = nullptr;
    return copy;
}

void ZQToggle::Awake() {
    engine::Toggle* toggle = sceneObject()->GetComponent<engine::Toggle>();
    mToggle = toggle;
    if (!toggle) return;
    // Dropping the previous subscription first keeps a repeated Awake from registering the
    // listener twice.
    toggle->onValueChanged.RemoveListener(subscription_);
    subscription_ = toggle->onValueChanged.AddListener([this](bool on) { OnValueChanged(on); });
    // A target graphic that is not a UiImage gives null here, and OnValueChanged then leaves the
    // label alone too.
    mBackground = dynamic_cast<engine::UiImage*>(toggle->targetGraphic.Get());
}

void ZQToggle::Start() {
    // The text is taken before the first refresh, because OnValueChanged writes mString back into
    // the label.
    if (const engine::RichText* label = mRichTextLabel.Get()) mString = label->text();
    if (const engine::Toggle* toggle = mToggle.Get()) OnValueChanged(toggle->isOn());
}

void ZQToggle::OnDestroy() {
    if (engine::Toggle* toggle = mToggle.Get()) toggle->onValueChanged.RemoveListener(subscription_);
}

void ZQToggle::OnValueChanged(bool isOn) {
    engine::UiImage* background = mBackground.Get();
    if (!background || !mToggle.Get()) return;
    background->SetEnabled(!isOn);
    engine::RichText* label = mRichTextLabel.Get();
    if (!label) return;
    if (isOn) {
        label->SetColor(mColorGreen);
        // The marked text is rebuilt from the plain mString each time, so repeated switching never
        // nests the marks.
        builder_.clear();
        builder_ += "<mark=#19ff9f40>";
        builder_ += mString;
        builder_ += "</mark>";
        label->SetText(builder_);
    } else {
        label->SetColor(mColorBlack);
        label->SetText(mString);
    }
}

// ---- drop-downs ----

void DropDownRichTextHelper::Changed(int index) {
    if (!OnOptionsChanged) return;
    // With Self set the script function is called like a method, as (Self, index, Data); otherwise
    // it gets (index, Data).
    if (!Self.IsNil())
        OnOptionsChanged.CallLogged({Self, index, Data});
    else
        OnOptionsChanged.CallLogged({index, Data});
}

// ---- images ----

void LanguageImage::Awake() {
    engine::UiImage::Awake();
    if (_cachedSprite.Get() || m_spriteName.empty()) return;
    AssetBundleModule::AssetBundleLoader* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (!loader) return;
    engine::Sprite* loaded = loader->LoadAssetSync<engine::Sprite>(m_spriteName);
    if (!loaded) return;
    sprite = loaded;
    // The filled cache makes a later Awake skip the load.
    _cachedSprite = loaded;
}

void SpriteRoll::Start() {
    if (!_image.Get()) _image = sceneObject()->GetComponent<engine::UiImage>();
    // A speed of 0 or less never advances (rather than dividing by it).
    animTimeInterval = animSpeed > 0.0f ? 1.0f / animSpeed : 0.0f;
    // The count is taken once, so SpriteArray must not shrink after Start.
    animLength = int32_t(SpriteArray.size());
}

void SpriteRoll::Update() {
    if (animLength <= 0 || animTimeInterval <= 0.0f) return;
    animTimer += engine::Time::deltaTime();
    if (animTimer <= animTimeInterval) return;
    // Keeping the remainder holds the average rate: at interval 0.1, a timer of 0.13 leaves 0.03.
    // One Update advances one frame at most, so a long delay is caught up over several.
    animTimer -= animTimeInterval;
    frameIndex = (frameIndex + 1) % animLength;
    if (engine::UiImage* image = _image.Get()) image->sprite = SpriteArray[size_t(frameIndex)];
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_SmallWidgets) {
    using namespace YarvGame::UI;
    engine::LuaClass<UIEvent>("UIEvent")
        .Base<engine::Component>()
        .Field("ListenType", &UIEvent::ListenType)
        .Field("OnEvent", &UIEvent::OnEvent)
        .Method("SetListenType", &UIEvent::SetListenType)
        .Method("OnPointerClick", &UIEvent::OnPointerClick)
        .Method("OnDrag", &UIEvent::OnDrag);
    engine::LuaClass<DropDownHelper>("DropDownHelper")
        .Base<engine::Component>()
        .Method("AddOption", &DropDownHelper::AddOption)
        .Method("GetDropDownValue", &DropDownHelper::GetDropDownValue)
        .Method("SetValue", &DropDownHelper::SetValue)
        .Field("OnOptionsChanged", &DropDownHelper::OnOptionsChanged);
    engine::LuaClass<DropDownRichTextHelper>("DropDownRichTextHelper")
        .Base<engine::Component>()
        .Method("AddOption", &DropDownRichTextHelper::AddOption)
        .Method("GetDropDownValue", &DropDownRichTextHelper::GetDropDownValue)
        .Method("SetValue", &DropDownRichTextHelper::SetValue)
        .Field("OnOptionsChanged", &DropDownRichTextHelper::OnOptionsChanged)
        .Field("Self", &DropDownRichTextHelper::Self)
        .Field("Data", &DropDownRichTextHelper::Data);
    engine::LuaClass<LanguageImage>("LanguageImage")
        .Base<engine::Component>()
        .Property("SpriteName", &LanguageImage::SpriteName, &LanguageImage::SetSpriteName);
}
