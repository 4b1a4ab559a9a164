#pragma once
// Components that keep material values in step with their own fields or their object's place: the
// dissolve settings of a group of materials, and a texture window that follows the object.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/CameraRig.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Rendering {

// Animations change the fields; only values that changed since they were last sent are written again.
class ZQDissolveMatGroup : public engine::Component {
public:
    ZQDissolveMatGroup() = default;
    ZQDissolveMatGroup(const ZQDissolveMatGroup& other)
        : Component(other),
          mats(other.mats),
          DissolveRange(other.DissolveRange),
          DissolveWidth(other.DissolveWidth),
          SpeedX(other.SpeedX),
          SpeedY(other.SpeedY),
          CenterPosition(other.CenterPosition),
          RangeLimit(other.RangeLimit),
          RimPower(other.RimPower),
          x(other.x),
          z(other.z) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ZQDissolveMatGroup>(*this); }

    std::vector<engine::Handle<engine::Material>> mats;
    float DissolveRange = 0.0f;
    float DissolveWidth = 0.0f;
    float SpeedX = 0.0f;
    float SpeedY = 0.0f;
    glm::vec4 CenterPosition{0.0f};
    glm::vec4 RangeLimit{0.0f};
    float RimPower = 0.0f;
    bool x = false;
    bool z = false;

    void DoX();
    void DoZ();
    void Start() override;
    void Update() override;

private:
    void SetFloat(const char* name, float value);
    void SetVector(const char* name, const glm::vec4& value);

    float m_dissolveRange = 0.0f;
    float m_dissolveWidth = 0.0f;
    float m_speedX = 0.0f;
    float m_speedY = 0.0f;
    glm::vec4 m_centerPosition{0.0f};
    glm::vec4 m_rangeLimit{0.0f};
    float m_rimPower = 0.0f;
    bool m_x = false;
    bool m_z = false;
};

enum class TextureType : int32_t { MainTexture = 0, MaskTexture = 1 };

// Keeps the chosen texture's window (a range over two world axes picked by the material's direction value)
// centred on the object, for every material of its renderers that carries the window properties.
class CoordinateCorrection : public engine::Component {
public:
    CoordinateCorrection() = default;
    // A copy keeps the window it was given; it gathers its own renderers.
    CoordinateCorrection(const CoordinateCorrection& other)
        : Component(other),
          textureType(other.textureType),
          uvPos(other.uvPos),
          width(other.width),
          height(other.height) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<CoordinateCorrection>(*this); }

    TextureType textureType = TextureType::MainTexture;
    std::vector<engine::Handle<engine::MeshRenderer>> allRenderers;
    std::vector<std::vector<engine::Handle<engine::Material>>> allMaterials;
    std::vector<engine::Handle<engine::Material>> matchMaterials;
    glm::vec3 uvPos{0.0f};
    float width = 0.0f;
    float height = 0.0f;
    // Subtracted from the object's position; kept at the origin, so the window is centred on the object.
    glm::vec3 initPosition{0.0f};

    void InitAllRenderers();
    void InitUVPos();
    void SetUVPos(const glm::vec3& pos);

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    bool renderersCollected_ = false;
};

void RegisterMaterialDriverComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Rendering
