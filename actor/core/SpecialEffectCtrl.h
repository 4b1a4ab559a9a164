#pragma once
// Effects that stay on a model for as long as it is shown, not for the length of one skill: a weapon's glow,
// a streak after a hand. Scripts turn them on and off a group at a time, and taking a group off fades its
// colour first, so that it never blinks out between two frames.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace YarvGame::Actor {

enum class SpecialEffectType : int32_t {
    Common = 0,
    Special1,
    Special2,
    Special3,
    Special4,
    Special5,
    Special6,
    Special7,
    Special8,
    Special9,
    Special10,
    Special11,
    Special12,
    Special13,
    Special14,
    Special15,
    Special16,
};

// One effect the model's list names, with where it sits. Its live copy is held right here, so asking for the
// group again sees the copy and makes no second one.
struct SpecialEffect {
    engine::Handle<engine::Transform> node;
    engine::Handle<engine::SceneObject> effect;
    SpecialEffectType type = SpecialEffectType::Common;
    float fadeTime = 0.7f;
    engine::Handle<engine::SceneObject> instanceEffect;
    glm::vec3 offsetPosition{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};  // degrees, as templates store it
    float remainTime = 0.0f;
    std::vector<engine::Handle<engine::Material>> materials;

    void Init() { materials.clear(); }
    // Kept after the first call: a fade writes the same materials every frame, and looking through the
    // instance's renderers each time would cost more than the fade itself.
    const std::vector<engine::Handle<engine::Material>>& GetAllMaterials();
    void SetVisible(bool visible);
    // The material copies were made for this instance's fade, so they go with it.
    void Release();
};

class SpecialEffectCtrl {
public:
    SpecialEffectCtrl() = default;
    SpecialEffectCtrl(const SpecialEffectCtrl&) = delete;
    SpecialEffectCtrl& operator=(const SpecialEffectCtrl&) = delete;
    ~SpecialEffectCtrl();

    // The template keeps the entries; one entry can appear in its list twice and is still made once.
    using EffectList = std::vector<std::shared_ptr<SpecialEffect>>;
    void CreateSpecialEffect(const EffectList* list, SpecialEffectType type);
    void DestorySpecialEffect(SpecialEffectType type, bool immediately);
    void DestoryAllSpecialEffect(bool immediately);
    void SetEffectVisible(SpecialEffectType type, bool visible);
    void OnUpdate(float deltaTime);

    const std::map<SpecialEffectType, EffectList>& specialEffectDict() const { return specialEffectDict_; }
    size_t fadingCount() const { return destoryList_.size(); }

private:
    void Instantiate(SpecialEffect& entry);
    // The fade runs on its own duplicate of the entry: the entry can be turned on again straight away.
    void StartFade(SpecialEffect& entry);

    std::map<SpecialEffectType, EffectList> specialEffectDict_;
    std::vector<std::unique_ptr<SpecialEffect>> destoryList_;
};

enum class PropType : int32_t { FLOAT = 0, VECTOR = 1, TEXTURE = 2 };

// A material value the actor applies to its effects. `Dirty` lets the actor write only what changed since it
// last wrote its materials, instead of every value every frame.
class EffectProperty {
public:
    using Value = std::variant<float, glm::vec4, engine::Texture*>;

    EffectProperty() = default;
    // The type decides how the value is read, so a mismatched value reads as zero; an unknown type is
    // logged and leaves the property empty.
    EffectProperty(PropType type, std::string name, const Value& value);

    PropType DataType = PropType::FLOAT;
    std::string Name;
    bool Dirty = false;

    float FloatValue() const { return m_floatValue; }
    void SetFloatValue(float value);
    const glm::vec4& VectorValue() const { return m_vectorValue; }
    void SetVectorValue(const glm::vec4& value);
    engine::Texture* TextureValue() const { return m_textureValue.Get(); }
    void SetTextureValue(engine::Texture* value);

private:
    float m_floatValue = 0.0f;
    glm::vec4 m_vectorValue{0.0f};
    engine::Handle<engine::Texture> m_textureValue;
};

}  // namespace YarvGame::Actor
