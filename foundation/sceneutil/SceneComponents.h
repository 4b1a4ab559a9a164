#pragma once
// Small components and data holders designers place on objects.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"

namespace YarvGame::SceneUtil {

// An editor aid that shows a circle; it does nothing while the player runs.
class GizmosCircle : public engine::Component {
public:
    engine::Transform* m_Transform = nullptr;
    float m_Radius = 1.0f;
    float m_Theta = 0.1f;
    glm::vec4 m_Color{0.0f, 1.0f, 0.0f, 1.0f};

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<GizmosCircle>(*this); }
    void Start() override;
    void RemapReferences(const engine::ObjectRemap& remap) override { m_Transform = remap(m_Transform); }
};

struct TextureRes {
    std::string name;
    engine::Handle<engine::Object> texture;
};

// A data asset: textures of the volumetric fog by name.
class VolumetricFogTextureData : public engine::Object {
public:
    VolumetricFogTextureData() = default;
    std::vector<TextureRes> textureResList;
    // The texture of the first record with that name; null for an empty name or none.
    engine::Object* GetTexture(const std::string& textureName) const;
};

// Inspector range of an integer field.
class IntegerRangeSliderAttribute {
public:
    IntegerRangeSliderAttribute(int min, int max) : Min(min), Max(max < min ? min : max) {}
    int Min;
    int Max;
};

struct IntegerRange {
    IntegerRange(int min, int max) : min(min), max(max) {}
    int min;
    int max;
};

class Miscr {
public:
    // Puts the object and every active descendant on the named layer. Nothing for a null object or
    // an empty name; an undefined name is logged as an error and changes nothing.
    static void SetChildrensLayer(engine::SceneObject* gameObject, const std::string& layer);
};

class SceneObjectHideOnAwake : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SceneObjectHideOnAwake>(); }
    void Awake() override { sceneObject()->SetActive(false); }
};

class SceneObjectShowOnAwake : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SceneObjectShowOnAwake>(); }
    void Awake() override { sceneObject()->SetActive(true); }
};

// Keeps its object's world facing whatever its parent does.
class RotateConstraints : public engine::Component {
public:
    glm::vec3 initialAngle{0.0f, 0.0f, 1.0f};
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RotateConstraints>(*this); }
    void Start() override { initialAngle = transform()->forward(); }
    void LateUpdate() override;
};

// A routine wait that never holds: a routine yielding it goes on at the next check.
class WaitForUpdate final : public engine::RoutineAwaiter {
public:
    bool keepWaiting() const { return false; }
    bool Ready() override { return !keepWaiting(); }
};

}  // namespace YarvGame::SceneUtil
