#pragma once
// A character's bone-mounted effects, grouped by type so that one call raises or drops a whole group. A group
// dropped without `immediately` fades out over its entries' fadeTime, so the player never sees it vanish.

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

// Keeps the copy it made, so raising a group that is already up reuses it.
struct SpecialEffect {
    engine::Handle<engine::Transform> node;
    engine::Handle<engine::SceneObject> effect;
    SpecialEffectType type = SpecialEffectType::Common;
    float fadeTime = 0.7f;
    engine::Handle<engine::SceneObject> instanceEffect;
    glm::vec3 offsetPosition{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};  // Euler angles in degrees
    float remainTime = 0.0f;
    std::vector<engine::Handle<engine::Material>> materials;

    void Init() { materials.clear(); }
    // Cached: a fade writes them every frame.
    const std::vector<engine::Handle<engine::Material>>& GetAllMaterials();
    void SetVisible(bool visible);
    // The cached materials are this copy's own clones; nobody else frees them.
    void Release();
};

class SpecialEffectCtrl {
public:
    SpecialEffectCtrl() = default;
    SpecialEffectCtrl(const SpecialEffectCtrl&) = delete;
    SpecialEffectCtrl& operator=(const SpecialEffectCtrl&) = delete;
    ~SpecialEffectCtrl();

    // Shared pointers into the character's own list: an entry listed twice is one object, which is what lets
    // CreateSpecialEffect see that it is already up.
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
    // The fade runs on a detached duplicate, so the entry itself can be brought up again at once.
    void StartFade(SpecialEffect& entry);

    std::map<SpecialEffectType, EffectList> specialEffectDict_;
    std::vector<std::unique_ptr<SpecialEffect>> destoryList_;
};

enum class PropType : int32_t { FLOAT = 0, VECTOR = 1, TEXTURE = 2 };

// A shader value of the character's. Dirty tells the character which values to write: an unchanged one costs
// no material write.
class EffectProperty {
public:
    using Value = std::variant<float, glm::vec4, engine::Texture*>;

    EffectProperty() = default;
    // A value whose kind does not match `type` leaves the default: zero, or no texture.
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
