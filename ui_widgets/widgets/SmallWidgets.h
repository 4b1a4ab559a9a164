/*
 * Declares components that a template can hold, clone and wire up again. Clone makes the copy, and
 * RemapReferences, where a class overrides it, replaces handles to other objects with what the
 * remap gives for them. State tied to one instance, such as a listener number, is reset in the
 * copy and obtained again in Awake or Start. Classes that subscribe with a lambda capturing this
 * unsubscribe in OnDestroy, and must keep doing so, since the event would otherwise call into a
 * destroyed component.
 */
#pragma once
// Small input and display components of panel templates: hit areas limited to a polygon or a circle, a
// toggle's highlighted look, click and drag forwarders, script-filled drop-downs, an image that loads its
// sprite by name, a frame animation over a sprite list, and a list of named objects for editor tools.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::UI {

// Any value other than Circle falls through to the polygon test.
enum class IrregularType : int32_t { Polygon = 0, Circle = 1 };

// Filters raycasts by area: Circle uses center and radius, Polygon uses areaPolygon, and the
// fields of the other shape are ignored.
class IrregularButton : public engine::Component, public engine::ICanvasRaycastFilter {
public:
    IrregularType Shape = IrregularType::Polygon;
    float radius = 0.0f;
    glm::vec2 center{0.0f};
    engine::Handle<engine::PolygonCollider2D> areaPolygon;

    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<IrregularButton>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { areaPolygon = remap(areaPolygon); }

private:
    glm::vec2 lastPoint_{0.0f};
    const engine::Camera* lastCamera_ = nullptr;
};

// Shows a toggle's state by switching its background image and recolouring and marking its label.
// The look is refreshed in Start and on every change event.
class ZQToggle : public engine::Component {
public:
    engine::Handle<engine::Toggle> mToggle;
    engine::Handle<engine::UiImage> mBackground;
    engine::Handle<engine::RichText> mRichTextLabel;
    // Plain label text without the mark, read from the label in Start; a later change to the
    // label's text alone is overwritten at the next toggle.
    std::string mString;
    glm::vec4 mColorBlack{0.2f, 0.2f, 0.2f, 1.0f};
    // Same colour as the mark in OnValueChanged, where 0.098 * 255 = 25 is written as hex 19;
    // change both together.
    glm::vec4 mColorGreen{0.09803922f, 1.0f, 0.62352943f, 1.0f};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnValueChanged(bool isOn);
    std::unique_ptr<engine::Component> Clone() const override;
    // Only the label needs remapping, since Clone clears the other two handles and Awake finds
    // them again.
    void RemapReferences(const engine::ObjectRemap& remap) override { mRichTextLabel = remap(mRichTextLabel); }

private:
    // Number returned by AddListener, needed to remove that same listener later.
    uint32_t subscription_ = 0;
    std::string builder_;
};

// Forwards one chosen kind of pointer event to OnEvent, without the event's data.
class UIEvent : public engine::Component, public engine::IPointerClickHandler, public engine::IDragHandler {
public:
    enum class EventType : int32_t { None = 0, Click = 1, Drag = 2 };
    // None matches neither handler, so nothing is forwarded until a type is chosen.
    EventType ListenType = EventType::None;
    std::function<void()> OnEvent;

    // The number is cast unchecked: 1 listens for clicks, 2 for drags, and any other value
    // silences the component.
    void SetListenType(int32_t index) { ListenType = EventType(index); }
    void OnPointerClick(const engine::PointerEventData& data) override { _Call(EventType::Click); }
    void OnDrag(const engine::PointerEventData& data) override { _Call(EventType::Drag); }
    void _Call(EventType type) {
        if (type == ListenType && OnEvent) OnEvent();
    }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIEvent>(*this); }
};

// What both drop-down helpers share: options collected one call at a time, handed to the drop-down on
// the last call.
template <class D>
class DropDownHelperBase : public engine::Component {
public:
    std::vector<std::string> optionList;

    // Call once per option, with first on the opening call and last on the closing one. For
    // example A (first), B, C (last) hands A, B and C over together in a single AddOptions call; a
    // lone option needs both flags.
    void AddOption(const std::string& title, bool first, bool last) {
        D* dropdown = Dropdown();
        if (first) {
            // The drop-down is cleared only if this helper collected options before, so on the
            // first fill its existing options are not cleared.
            const bool had = !optionList.empty();
            optionList.clear();
            if (had && dropdown) dropdown->ClearOptions();
        }
        optionList.push_back(title);
        if (last && dropdown) dropdown->AddOptions(optionList);
    }
    // Returns 0 without a drop-down too, so 0 does not prove that the first option is chosen.
    int GetDropDownValue() {
        D* dropdown = Dropdown();
        return dropdown ? dropdown->value() : 0;
    }
    void SetValue(int index) {
        if (D* dropdown = Dropdown()) dropdown->SetValue(index);
    }
    void Start() override {
        if (D* dropdown = Dropdown())
            subscription_ = dropdown->onValueChanged.AddListener([this](int i) { Changed(i); });
    }
    void OnDestroy() override {
        // Reads the stored handle rather than calling Dropdown(), so no new lookup happens during
        // destruction.
        if (D* dropdown = dropdown_.Get()) dropdown->onValueChanged.RemoveListener(subscription_);
    }

protected:
    DropDownHelperBase() = default;
    // Copies the options but leaves the handle and the listener number at their defaults, so a
    // clone finds and subscribes to its own drop-down.
    DropDownHelperBase(const DropDownHelperBase& other) : engine::Component(other), optionList(other.optionList) {}
    virtual void Changed(int index) = 0;
    D* Dropdown() {
        // Looking up on demand lets AddOption and SetValue work before Start has run.
        if (!dropdown_.Get()) dropdown_ = sceneObject()->template GetComponent<D>();
        return dropdown_.Get();
    }

private:
    engine::Handle<D> dropdown_;
    uint32_t subscription_ = 0;
};

class DropDownHelper : public DropDownHelperBase<engine::Dropdown> {
public:
    std::function<void(int)> OnOptionsChanged;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DropDownHelper>(*this); }

protected:
    void Changed(int index) override {
        if (OnOptionsChanged) OnOptionsChanged(index);
    }
};

// Variant that reports changes to a Lua function, with optional Self and a Data value handed back
// on each call.
class DropDownRichTextHelper : public DropDownHelperBase<engine::RichDropdown> {
public:
    engine::LuaFunction OnOptionsChanged;
    engine::LuaValue Self;
    engine::LuaValue Data;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<DropDownRichTextHelper>(*this);
    }

protected:
    void Changed(int index) override;
};

class LanguageImage : public engine::UiImage {
public:
    std::string m_spriteName;
    // Copied by Clone, so a clone of an image that has already loaded does not load again.
    engine::Handle<engine::Sprite> _cachedSprite;

    const std::string& SpriteName() const { return m_spriteName; }
    // Only stores the name; the sprite is loaded when the image is created.
    void SetSpriteName(std::string name) { m_spriteName = std::move(name); }
    void Awake() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LanguageImage>(*this); }
};

// Steps an image through SpriteArray in a loop, at animSpeed frames per second.
class SpriteRoll : public engine::Component {
public:
    engine::Handle<engine::UiImage> _image;
    float animSpeed = 10.0f;
    std::vector<engine::Handle<engine::Sprite>> SpriteArray;
    // Seconds per frame, derived in Start: the default speed of 10 gives 0.1. Changing animSpeed
    // afterwards has no effect until Start runs again.
    float animTimeInterval = 0.0f;
    int32_t frameIndex = 0;
    int32_t animLength = 0;
    float animTimer = 0.0f;

    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SpriteRoll>(*this); }
};

struct ExportInfo {
    engine::Handle<engine::SceneObject> obj;
    std::string name;
    std::string type;
};

// Kept on templates for editor tooling; nothing reads it at run time.
class UIExport : public engine::Component {
public:
    std::vector<ExportInfo> exportGameobject;
    std::string exportPath;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIExport>(*this); }
};

}  // namespace YarvGame::UI
