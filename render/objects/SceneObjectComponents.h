#pragma once
// Small rendering components placed on scene objects and effect templates: an ambient-light override, a
// lightmap set stored on an object, a line-renderer front end for the scripts and two inspector markers.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSettings.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Rendering {

// Holds the scene's ambient colour at its own while enabled.
class EnvLightingUpdater : public engine::Component {
public:
    EnvLightingUpdater() = default;
    EnvLightingUpdater(const EnvLightingUpdater& other)
        : Component(other), AmbientColor(other.AmbientColor), ResetWhenDisable(other.ResetWhenDisable) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EnvLightingUpdater>(*this); }

    glm::vec4 AmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool ResetWhenDisable = false;
    glm::vec4 m_OldColor{0.0f};

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};

class SerializedLightmapSetting : public engine::Component {
public:
    SerializedLightmapSetting() = default;
    SerializedLightmapSetting(const SerializedLightmapSetting& other)
        : Component(other), lightmapFar(other.lightmapFar), lightmapNear(other.lightmapNear), mode(other.mode) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<SerializedLightmapSetting>(*this);
    }

    std::vector<engine::Handle<engine::Texture2D>> lightmapFar;
    std::vector<engine::Handle<engine::Texture2D>> lightmapNear;
    engine::LightmapsMode mode = engine::LightmapsMode::NonDirectional;

    // Installs the stored maps as the scene's: entry i pairs far map i with near map i, as far as each goes.
    void LoadLightmaps();
};

class LineRendererAssist : public engine::Component {
public:
    LineRendererAssist() = default;
    LineRendererAssist(const LineRendererAssist& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LineRendererAssist>(*this); }

    engine::Handle<engine::LineRenderer> m_lineRenderer;

    void Awake() override;
    void SetPosition(int32_t index, const glm::vec3& position);
    void SetPositionCount(int32_t count);
    void SetLine(const glm::vec4& startColor, const glm::vec4& endColor, float width);

    // The quadratic point for three control points, the cubic one for four.
    static glm::vec3 CalculateCubicBezierPoint(float t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);
    static glm::vec3 CalculateCubicBezierPoint(float t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                               const glm::vec3& p3);
};

// Inspector markers on saved fields: shown read-only, and an enum shown under a name. Nothing at run time.
struct DisplayOnlyAttribute {};
struct EnumAttribute {
    explicit EnumAttribute(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Registers these and the camera-distance components for saved object trees.
void RegisterSceneObjectComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Rendering
