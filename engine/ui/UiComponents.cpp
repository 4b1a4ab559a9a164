#include "engine/ui/UiComponents.h"

#include <functional>
#include <string>

#include "engine/assets/FieldSetters.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
using namespace fields;

void AddScrollRectFields(ComponentRegistry::Type& type) {
    auto& f = type.fields;
    f["horizontal"] = Member(&ScrollRect::horizontal);
    f["vertical"] = Member(&ScrollRect::vertical);
    f["movementType"] = Member(&ScrollRect::movementType);
    f["elasticity"] = Member(&ScrollRect::elasticity);
    f["inertia"] = Member(&ScrollRect::inertia);
    f["decelerationRate"] = Member(&ScrollRect::decelerationRate);
    f["scrollSensitivity"] = Member(&ScrollRect::scrollSensitivity);
    f["content"] = Member(&ScrollRect::contentPath);
    f["viewport"] = Member(&ScrollRect::viewportPath);
}

void RegisterUiComponents(ComponentRegistry& r) {
    auto& rect = Add<RectTransform>(r, "RectTransform").fields;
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
    Add<GraphicRaycaster>(r, "GraphicRaycaster");
    auto& image = Add<UiImage>(r, "Image").fields;
    image["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);
    image["type"] = Enum(&UiImage::type);
    Add<RawImage>(r, "RawImage").fields["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);

    auto& label = Add<RichText>(r, "RichText").fields;
    label["text"] = Set<RichText, std::string>([](RichText& t, const std::string& v) { t.SetText(v); });
    label["fontSize"] = Float(&RichText::fontSize);
    label["richText"] = Bool(&RichText::richText);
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
}

}  // namespace engine
