/*
 * Small scene components that push their saved settings into the engine's global lighting or into
 * a sibling line renderer, together with the registration that lets saved object trees fill them.
 * The ambient updater borrows a global colour while it is enabled, and the lightmap setting
 * replaces the global lightmap list when asked. The line helper looks up its renderer once and
 * forwards calls to it, mostly for scripts. Registration also covers the two camera-distance
 * components, whose nested structs need member tables of their own.
 */
#include "render/objects/SceneObjectComponents.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Color.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "render/objects/CameraDistance.h"

namespace YarvGame::Rendering {

// Saved even when ResetWhenDisable is off. If another updater is already at work, the colour
// remembered is the one it wrote.
void EnvLightingUpdater::OnEnable() { m_OldColor = engine::RenderSettings::ambientSkyColor; }

// Written on every update, so an ambient colour set by other code lasts until the next one, and
// changes to AmbientColor show without enabling again.
void EnvLightingUpdater::Update() { engine::RenderSettings::ambientSkyColor = AmbientColor; }

void EnvLightingUpdater::OnDisable() {
    if (ResetWhenDisable) engine::RenderSettings::ambientSkyColor = m_OldColor;
}

// Replaces the global lightmaps with the saved ones. Entry i pairs lightmapFar[i] with
// lightmapNear[i], so the two lists must keep the same order; with both empty the global list
// becomes empty.
void SerializedLightmapSetting::LoadLightmaps() {
    engine::LightmapSettings::lightmapsMode = mode;
    // The longer list sets the count, and the shorter one leaves its half of the later entries at
    // the default: three far and two near maps give a third entry with colour alone.
    const size_t n = std::max(lightmapFar.size(), lightmapNear.size());
    std::vector<engine::LightmapData> entries(n);
    for (size_t i = 0; i < n; ++i) {
        if (i < lightmapFar.size()) entries[i].lightmapColor = lightmapFar[i];
        if (i < lightmapNear.size()) entries[i].lightmapDir = lightmapNear[i];
    }
    engine::LightmapSettings::lightmaps = std::move(entries);
    // Comes last, after the mode and the list are both in place.
    engine::DynamicGI::UpdateEnvironment();
}

void LineRendererAssist::Awake() { m_lineRenderer = sceneObject()->GetComponent<engine::LineRenderer>(); }

// Does nothing without a line renderer. The index is passed on unchecked, so the caller sets a
// fitting count with SetPositionCount first.
void LineRendererAssist::SetPosition(int32_t index, const glm::vec3& position) {
    if (auto* line = m_lineRenderer.Get()) line->SetPosition(index, position);
}

void LineRendererAssist::SetPositionCount(int32_t count) {
    if (auto* line = m_lineRenderer.Get()) line->SetPositionCount(count);
}

void LineRendererAssist::SetLine(const glm::vec4& startColor, const glm::vec4& endColor, float width) {
    // Looks again when Awake has not run or found nothing. A renderer found here is kept, so the
    // position calls work from then on as well.
    if (!m_lineRenderer) m_lineRenderer = sceneObject()->GetComponent<engine::LineRenderer>();
    auto* line = m_lineRenderer.Get();
    if (!line) return;
    line->startColor = startColor;
    line->endColor = endColor;
    line->widthMultiplier = width;
}

// With three points the curve is quadratic, despite the name: it runs from p0 to p2 and p1 pulls
// it. At t = 0.5 the weights are 0.25, 0.5 and 0.25. t is not clamped, so values outside 0 .. 1
// run on past the ends.
glm::vec3 LineRendererAssist::CalculateCubicBezierPoint(float t, const glm::vec3& p0, const glm::vec3& p1,
                                                        const glm::vec3& p2) {
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

// The cubic form, from p0 to p3 with two control points; at t = 0.5 the weights are 0.125, 0.375,
// 0.375 and 0.125. In both forms the weights add up to 1, so moving all the points moves the curve
// with them.
glm::vec3 LineRendererAssist::CalculateCubicBezierPoint(float t, const glm::vec3& p0, const glm::vec3& p1,
                                                        const glm::vec3& p2, const glm::vec3& p3) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

void RegisterSceneObjectComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    using namespace ObjectOperationWithCamera;
    auto& env = Add<EnvLightingUpdater>(registry, "EnvLightingUpdater").fields;
    env["AmbientColor"] = Member(&EnvLightingUpdater::AmbientColor);
    env["ResetWhenDisable"] = Bool(&EnvLightingUpdater::ResetWhenDisable);
    // The lightmaps are textures the template carries ({"$asset": name}).
    auto& lightmaps = Add<SerializedLightmapSetting>(registry, "SerializedLightmapSetting").fields;
    lightmaps["mode"] = Enum(&SerializedLightmapSetting::mode);
    lightmaps["lightmapFar"] = OfComponent<SerializedLightmapSetting>(RefList(&SerializedLightmapSetting::lightmapFar));
    lightmaps["lightmapNear"] =
        OfComponent<SerializedLightmapSetting>(RefList(&SerializedLightmapSetting::lightmapNear));
    // Has no saved fields, as its renderer is looked up at run time.
    Add<LineRendererAssist>(registry, "LineRendererAssist");

    // Shared by both distance components; ScaleAxis needs a table of its own below because
    // SelfScaleAxis is a separate type.
    const Members<CameraAxis> axis{
        {"x", Value(&CameraAxis::x)}, {"y", Value(&CameraAxis::y)}, {"z", Value(&CameraAxis::z)}};
    using P = ObjectPropertyChangeWithCameraCtrl;
    auto& property = Add<P>(registry, "ObjectPropertyChangeWithCameraCtrl").fields;
    // A successful search at start overwrites the part of this that fits the member's type, so a
    // saved base does not survive it.
    property["value"] = OfComponent<P>(
        Nested(&P::value, Members<ObjectPropertyChangeValue>{{"fValue", Value(&ObjectPropertyChangeValue::fValue)},
                                                             {"V3Value", Value(&ObjectPropertyChangeValue::V3Value)},
                                                             {"bValue", Value(&ObjectPropertyChangeValue::bValue)}}));
    property["componentName"] = Member(&P::componentName);
    property["propertyName"] = Member(&P::propertyName);
    property["CamAxis"] = OfComponent<P>(Nested(&P::CamAxis, axis));
    property["ScaleFactor"] = Float(&P::ScaleFactor);
    property["ExtraDistance"] = Float(&P::ExtraDistance);
    using S = ObjScalesWithCameraCtrl;
    // The last camera position and the starting scale are left out, being run-time state that the
    // copy constructor does not take either.
    auto& scales = Add<S>(registry, "ObjScalesWithCameraCtrl").fields;
    scales["CamAxis"] = OfComponent<S>(Nested(&S::CamAxis, axis));
    scales["ScaleAxis"] =
        OfComponent<S>(Nested(&S::ScaleAxis, Members<SelfScaleAxis>{{"x", Value(&SelfScaleAxis::x)},
                                                                    {"y", Value(&SelfScaleAxis::y)},
                                                                    {"z", Value(&SelfScaleAxis::z)}}));
    scales["ScaleFactor"] = Float(&S::ScaleFactor);
    scales["ExtraDistance"] = Float(&S::ExtraDistance);
}

YARV_LUA_PUBLISH(LineRendererAssist) {
    using L = LineRendererAssist;
    using V = const glm::vec3&;
    // SetLine goes through a lambda to turn script colours into the vec4 values the method takes.
    // The casts tell the two curve functions apart by their number of points.
    engine::LuaClass<L>("LineRendererAssist")
        .Method("SetPosition", &L::SetPosition)
        .Method("SetPositionCount", &L::SetPositionCount)
        .Method("SetLine", [](L& l, engine::Color start, engine::Color end,
                              float width) { l.SetLine(glm::vec4(start), glm::vec4(end), width); })
        .Static("CalculateCubicBezierPoint", static_cast<glm::vec3 (*)(float, V, V, V)>(&L::CalculateCubicBezierPoint))
        .Static("CalculateCubicBezierPoint",
                static_cast<glm::vec3 (*)(float, V, V, V, V)>(&L::CalculateCubicBezierPoint));
}

}  // namespace YarvGame::Rendering
