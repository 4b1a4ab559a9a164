#pragma once
// Effects that stay on a character's bones while the character is around. Scripts switch them by group so
// one look can change without disturbing the rest; a group taken away gently lingers to fade out, since an
// effect vanishing between two frames on a character standing still looks like a rendering fault.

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

// What to attach and where, plus the copy made from it: holding the copy here is what lets a repeated
// request for a group that is already up return at once.
struct SpecialEffect {
    engine::Handle<engine::Transform> node;
    engine::Handle<engine::SceneObject> effect;
    SpecialEffectType type = SpecialEffectType::Common;
    float fadeTime = 0.7f;
    engine::Handle<engine::SceneObject> instanceEffect;
    glm::vec3 offsetPosition{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};  // Euler degrees, as artists type them
    float remainTime = 0.0f;
    std::vector<engine::Handle<engine::Material>> materials;

    void Init() { materials.clear(); }
    // Cached per copy: a fade writes the same materials every frame, and a renderer walk per frame would
    // cost more than the writes themselves.
    const std::vector<engine::Handle<engine::Material>>& GetAllMaterials();
    void SetVisible(bool visible);
    // The cached materials are clones nobody else frees.
    void Release();
};

class SpecialEffectCtrl {
public:
    SpecialEffectCtrl() = default;
    SpecialEffectCtrl(const SpecialEffectCtrl&) = delete;
    SpecialEffectCtrl& operator=(const SpecialEffectCtrl&) = delete;
    ~SpecialEffectCtrl();

    // Entries are shared pointers into the character template's list: one entry listed twice still gets
    // a single copy.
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
    // The fade runs on a detached duplicate, so the entry can be shown again before the old copy is gone.
    void StartFade(SpecialEffect& entry);

    std::map<SpecialEffectType, EffectList> specialEffectDict_;
    std::vector<std::unique_ptr<SpecialEffect>> destoryList_;
};

enum class PropType : int32_t { FLOAT = 0, VECTOR = 1, TEXTURE = 2 };

// A shader value the character mirrors onto its materials. Dirty lets the writer skip values that did not
// move, which on a typical frame is nearly all of them.
class EffectProperty {
public:
    using Value = std::variant<float, glm::vec4, engine::Texture*>;

    EffectProperty() = default;
    // A variant holding some other alternative than `type` names gives zero (or no texture) instead of
    // reinterpreting it.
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
