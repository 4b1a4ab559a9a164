#include "engine/ui/UiComponents.h"

#include <functional>
#include <string>

#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

template <class T, class V>
ComponentRegistry::Setter Set(std::function<void(T&, const V&)> apply) {
    return [apply](Component& c, const FieldValue& value) {
        auto* v = std::get_if<V>(&value);
        if (!v) return false;
        apply(static_cast<T&>(c), *v);
        return true;
    };
}

template <class T>
ComponentRegistry::Setter Float(float T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = float(v); });
}
template <class T>
ComponentRegistry::Setter Int(int T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = int(v); });
}
template <class T>
ComponentRegistry::Setter Bool(bool T::*field) {
    return Set<T, bool>([field](T& t, const bool& v) { t.*field = v; });
}
template <class T>
ComponentRegistry::Setter Vec2(void (T::*setter)(glm::vec2)) {
    return Set<T, glm::vec2>([setter](T& t, const glm::vec2& v) { (t.*setter)(v); });
}
template <class T, class E>
ComponentRegistry::Setter Enum(E T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = static_cast<E>(int(v)); });
}

template <class T>
ComponentRegistry::Type& Add(ComponentRegistry& r, const char* name) {
    return r.Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace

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

    Add<EventSystem>(r, "EventSystem").fields["pixelDragThreshold"] = Int(&EventSystem::pixelDragThreshold);
    Add<GraphicRaycaster>(r, "GraphicRaycaster");
    auto& image = Add<UiImage>(r, "Image").fields;
    image["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);
    image["type"] = Enum(&UiImage::type);
    Add<RawImage>(r, "RawImage").fields["raycastTarget"] = Bool<Graphic>(&Graphic::raycastTarget);
}

}  // namespace engine
