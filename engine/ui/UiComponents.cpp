#include "engine/ui/UiComponents.h"

#include <functional>
#include <string>

#include "engine/assets/FieldSetters.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
using namespace fields;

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
}

}  // namespace engine
