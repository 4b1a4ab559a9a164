#pragma once
// Components that change material values on their object: values driven by animations (through data
// components the changer collects), values set by the scripts, and a material chosen from a list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Rendering {

class MaterialPropertyChanger;

enum class ValueType : int32_t { INT = 0, FLOAT = 1, COLOR = 2 };

// One animated value: an animation writes the fields, the changer on the object or a parent reads them.
class MaterialPropertyChangerData : public engine::Component {
public:
    MaterialPropertyChangerData() = default;
    MaterialPropertyChangerData(const MaterialPropertyChangerData& other)
        : Component(other),
          propertyName(other.propertyName),
          valueType(other.valueType),
          floatValue(other.floatValue),
          intValue(other.intValue),
          colorValue(other.colorValue) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<MaterialPropertyChangerData>(*this);
    }

    // The changer that collected it (a handle to the base: the changer's type is declared below).
    engine::Handle<engine::Component> materialPropertyChanger;
    std::string propertyName;
    ValueType valueType = ValueType::FLOAT;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    glm::vec4 colorValue{0.0f};

    // The animation wrote new values: the changer applies them on its next frame.
    void OnDidApplyAnimationProperties();
};

// A graphic beside it draws through GetModifiedMaterial, as it does through any material modifier.
class MaterialPropertyChanger : public engine::Component, public engine::IMaterialModifier {
public:
    struct MatOperate {
        std::string propertyName;
        ValueType valueType = ValueType::FLOAT;
        float floatValue = 0.0f;
        int32_t intValue = 0;
        glm::vec4 colorValue{0.0f};
        engine::Handle<MaterialPropertyChangerData> data;
    };

    MaterialPropertyChanger() = default;
    MaterialPropertyChanger(const MaterialPropertyChanger& other)
        : Component(other), IMaterialModifier(), matOperates(other.matOperates) {
        for (auto& op : matOperates) op.data = nullptr;
    }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<MaterialPropertyChanger>(*this);
    }

    std::vector<MatOperate> matOperates;
    bool invalid = false;
    engine::Handle<engine::Renderer> renderer;
    engine::Handle<engine::Graphic> graphic;
    engine::MaterialPropertyBlock mpb;
    bool needUpdate = false;

    void CollectData();
    // The interface's material hook: the operations' values written into the material it draws with.
    engine::Material* GetModifiedMaterial(engine::Material* baseMaterial) override;
    void SetDirty() { needUpdate = true; }

    void OnEnable() override;
    void Update() override;
    void OnDidApplyAnimationProperties();

private:
    // While the values the graphic's material holds are read, the hook hands it back untouched: reading
    // through it would only see the operations' own values written a moment before.
    bool reading_ = false;
};

// The scripts' way to set one value on the first material of the object's renderer.
class MaterialPropertySetter : public engine::Component {
public:
    MaterialPropertySetter() = default;
    MaterialPropertySetter(const MaterialPropertySetter& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<MaterialPropertySetter>(*this);
    }

    bool invalid = false;
    engine::Handle<engine::Renderer> renderer;
    engine::MaterialPropertyBlock mpb;

    void SetPropertyValue(const std::string& name, int32_t value);
    void SetPropertyValue(const std::string& name, float value);
    void SetPropertyValue(const std::string& name, const glm::vec4& value);

private:
    // The renderer's current block for its first material, fetched afresh; false without a renderer.
    bool FetchBlock();
};

class MaterialHolder : public engine::Component {
public:
    MaterialHolder() = default;
    MaterialHolder(const MaterialHolder& other) : Component(other), Render(other.Render), Mats(other.Mats) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MaterialHolder>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { Render = remap(Render); }

    engine::Handle<engine::Renderer> Render;
    std::vector<engine::Handle<engine::Material>> Mats;

    // An index outside the list changes nothing.
    void SetRenderMat(int32_t idx);
};

// Registers the material components for saved object trees.
void RegisterMaterialComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Rendering
