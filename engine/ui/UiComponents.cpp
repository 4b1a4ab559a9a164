/*
 * Fills a component registry with the interface types, so that a record of named values can be
 * turned into a component or an asset. Registering a component type yields its table of field
 * setters, which is then filled under the authored names with small adapters that write a member
 * or call a setter. Asset types get a factory instead, which receives the asset's name and record.
 * RegisterUiComponents is the entry point and ends with the assets; AddScrollRectFields stands
 * apart so that another scroll view type can put the same entries into its own table.
 */
#include "engine/ui/UiComponents.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace engine {
using namespace fields;

namespace {

// The first field of that name wins if the record holds it twice. The result points into the
// record, so it must not be kept longer than the record; null means the field is absent.
const FieldValue* Find(const FieldRecord& record, std::string_view name) {
    for (const auto& [key, value] : record.fields)
        if (key == name) return &value;
    return nullptr;
}

// A value of the record that must be of kind V when present; `fallback` when absent.
template <class V>
V Read(const FieldRecord& record, std::string_view name, V fallback) {
    // A missing field and a wrong one are treated differently: absence quietly gives the fallback,
    // while a present value of another kind throws. Nothing is converted between kinds, so V has
    // to be exactly the alternative the value is stored as.
    const FieldValue* value = Find(record, name);
    if (!value) return fallback;
    auto* v = std::get_if<V>(value);
    if (!v) throw engine::FormatException("\"" + std::string(name) + "\" is not of the kind it takes");
    return *v;
}

int32_t ReadSide(const FieldRecord& record, std::string_view name) {
    double side = Read<double>(record, name, 1.0);
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    // A side of 0.5 throws, while 1 and 16384 are both accepted.
    if (!(side >= 1.0) || side > 16384.0)
        throw engine::FormatException("\"" + std::string(name) + "\" must be 1..16384");
    // The fraction is cut off, so 256.9 becomes 256. The range check above guarantees that the
    // value fits the integer.
    return int32_t(side);
}

// The textures and rich-text assets an interface template carries ("assets" of its root; see TemplateFormat.h).
void RegisterUiAssets(ComponentRegistry& r) {
    r.RegisterAsset("Texture2D", [](const std::string& name, const FieldRecord& f) -> std::unique_ptr<Object> {
        return std::make_unique<PixelTexture>(name, ReadSide(f, "width"), ReadSide(f, "height"));
    });
    // Only the name is used; the texture starts with an empty byte vector whatever the record
    // holds.
    r.RegisterAsset("RenderTexture", [](const std::string& name, const FieldRecord&) -> std::unique_ptr<Object> {
        return std::make_unique<RenderTexture>(name, std::vector<uint8_t>{});
    });
    r.RegisterAsset("RichTextFontAsset", [](const std::string& name, const FieldRecord&) -> std::unique_ptr<Object> {
        return std::make_unique<RichTextFontAsset>(name);
    });
    r.RegisterAsset("RichTextSpriteAsset",
                    [](const std::string& name, const FieldRecord& f) -> std::unique_ptr<Object> {
                        std::vector<std::string> glyphs;
                        // A record without "glyphs" gives an empty list and so an asset without
                        // glyphs. The loop runs over a member of the temporary list that Read
                        // returns, which keeps that temporary alive until the loop ends.
                        for (const FieldValue& item : Read<FieldList>(f, "glyphs", {}).items) {
                            auto* text = std::get_if<std::string>(&item);
                            // One wrong item rejects the whole asset: for a list of "a" and 3 the
                            // second item throws, and nothing is created.
                            if (!text) throw engine::FormatException("\"glyphs\" must be a list of texts");
                            glyphs.push_back(*text);
                        }
                        return std::make_unique<RichTextSpriteAsset>(name, std::move(glyphs));
                    });
    r.RegisterAsset(
        "RichTextColorGradient", [](const std::string& name, const FieldRecord& f) -> std::unique_ptr<Object> {
            // Each corner falls back on its own, so a record with just "topLeft" keeps the other
            // three corners white.
            const glm::vec4 white(1.0f);
            return std::make_unique<RichTextColorGradient>(name, Read(f, "topLeft", white), Read(f, "topRight", white),
                                                           Read(f, "bottomLeft", white), Read(f, "bottomRight", white));
        });
}

}  // namespace

// The setters address members of ScrollRect, so the type passed in must be registered for
// ScrollRect or a class derived from it. Entries already in the table under these names are
// replaced.
void AddScrollRectFields(ComponentRegistry::Type& type) {
    auto& f = type.fields;
    f["horizontal"] = Member(&ScrollRect::horizontal);
    f["vertical"] = Member(&ScrollRect::vertical);
    f["movementType"] = Member(&ScrollRect::movementType);
    f["elasticity"] = Member(&ScrollRect::elasticity);
    f["inertia"] = Member(&ScrollRect::inertia);
    f["decelerationRate"] = Member(&ScrollRect::decelerationRate);
    f["scrollSensitivity"] = Member(&ScrollRect::scrollSensitivity);
    // Here the authored key differs from the member it fills: the value lands in contentPath, and
    // the one below in viewportPath. The keys are what saved templates contain, so a member can be
    // renamed freely but a key cannot.
    f["content"] = Member(&ScrollRect::contentPath);
    f["viewport"] = Member(&ScrollRect::viewportPath);
}

void RegisterUiComponents(ComponentRegistry& r) {
    auto& rect = Add<RectTransform>(r, "RectTransform").fields;
    // The rectangle's values are passed to its setters instead of being written to members, so
    // whatever a setter does besides storing the value also happens when a template is loaded.
    rect["anchorMin"] = Vec2(&RectTransform::SetAnchorMin);
    rect["anchorMax"] = Vec2(&RectTransform::SetAnchorMax);
    rect["pivot"] = Vec2(&RectTransform::SetPivot);
    rect["anchoredPosition"] = Vec2(&RectTransform::SetAnchoredPosition);
    rect["sizeDelta"] = Vec2(&RectTransform::SetSizeDelta);

    auto& canvas = Add<Canvas>(r, "Canvas").fields;
    canvas["renderMode"] = Enum(&Canvas::renderMode);
    canvas["planeDistance"] = Float(&Canvas::planeDistance);
    canvas["overrideSorting"] = Bool(&Canvas::overrideSorting);
    canvas["sortingOrder"] = Int(&Canvas::sortingOrder);
    canvas["additionalShaderChannels"] = Enum(&Canvas::additionalShaderChannels);

    auto& scaler = Add<CanvasScaler>(r, "CanvasScaler").fields;
    scaler["uiScaleMode"] = Enum(&CanvasScaler::uiScaleMode);
    scaler["referenceResolution"] =
        Set<CanvasScaler, glm::vec2>([](CanvasScaler& s, const glm::vec2& v) { s.referenceResolution = v; });
    scaler["matchWidthOrHeight"] = Float(&CanvasScaler::matchWidthOrHeight);
    scaler["referencePixelsPerUnit"] = Float(&CanvasScaler::referencePixelsPerUnit);

    auto& camera = Add<Camera>(r, "Camera").fields;
    camera["orthographic"] = Bool(&Camera::orthographic);
    camera["orthographicSize"] = Float(&Camera::orthographicSize);
    camera["fieldOfView"] = Float(&Camera::fieldOfView);
    camera["nearClipPlane"] = Float(&Camera::nearClipPlane);
    camera["farClipPlane"] = Float(&Camera::farClipPlane);
    camera["depth"] = Float(&Camera::depth);
    camera["cullingMask"] = Int(&Camera::cullingMask);

    Add<EventSystem>(r, "EventSystem").fields["pixelDragThreshold"] = Int(&EventSystem::pixelDragThreshold);
    // Takes no authored fields; registering the name is enough for a template to carry the
    // component.
    Add<GraphicRaycaster>(r, "GraphicRaycaster");
    auto& image = Add<UiImage>(r, "Image").fields;
    // raycastTarget belongs to the base class Graphic, so the adapter is built for that base and
    // serves Image and RawImage alike.
    image["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);
    image["type"] = Enum(&UiImage::type);
    Add<RawImage>(r, "RawImage").fields["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);

    auto& label = Add<RichText>(r, "RichText").fields;
    label["text"] = Set<RichText, std::string>([](RichText& t, const std::string& v) { t.SetText(v); });
    label["fontSize"] = Float(&RichText::fontSize);
    label["richText"] = Bool(&RichText::richText);
    // The label placed in the 3D scene takes the same authored values.
    Add<RichText3D>(r, "RichText3D").fields = label;
    AddScrollRectFields(Add<ScrollRect>(r, "ScrollRect"));
    auto& bar = Add<Scrollbar>(r, "Scrollbar").fields;
    bar["value"] = Member(&Scrollbar::value);
    bar["size"] = Member(&Scrollbar::size);
    auto& grid = Add<GridLayoutGroup>(r, "GridLayoutGroup").fields;
    grid["cellSize"] = Member(&GridLayoutGroup::cellSize);
    grid["spacing"] = Member(&GridLayoutGroup::spacing);
    grid["constraintCount"] = Member(&GridLayoutGroup::constraintCount);
    auto& element = Add<LayoutElement>(r, "LayoutElement").fields;
    element["ignoreLayout"] = Member(&LayoutElement::ignoreLayout);
    element["minWidth"] = Member(&LayoutElement::minWidth);
    element["minHeight"] = Member(&LayoutElement::minHeight);
    element["preferredWidth"] = Member(&LayoutElement::preferredWidth);
    element["preferredHeight"] = Member(&LayoutElement::preferredHeight);
    // Both widgets take "interactable" through their common base Selectable. Any name other than
    // "Button" takes the Toggle arm, so adding a third name to the list needs a case of its own.
    for (const char* name : {"Button", "Toggle"}) {
        auto& widget = std::string_view(name) == "Button" ? Add<Button>(r, name).fields : Add<Toggle>(r, name).fields;
        widget["interactable"] = Set<Selectable, bool>([](Selectable& s, const bool& v) { s.SetInteractable(v); });
    }
    // The silent setter is used so that loading a template does not raise onValueChanged as if the
    // user had clicked. It runs after the loop above has registered Toggle.
    r.AddField("Toggle", "isOn", Set<Toggle, bool>([](Toggle& t, const bool& v) { t.SetIsOnWithoutNotify(v); }));
    RegisterUiAssets(r);
}

}  // namespace engine
