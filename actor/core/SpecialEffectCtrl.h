#pragma once
// The glows and trails a character wears while it is on screen, unlike the effects a skill spawns and
// forgets. They come in numbered groups so that a script can switch one look at a time; a group switched off
// without hurry leaves its copies behind just long enough to fade, because popping out in one frame reads as
// a glitch on a character standing still.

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

// A row of the character's effect list: which template, on which bone, at what offset. The row remembers its
// live copy too, which is how a repeated request for the same group is recognised and costs nothing.
struct SpecialEffect {
    engine::Handle<engine::Transform> node;
    engine::Handle<engine::SceneObject> effect;
    SpecialEffectType type = SpecialEffectType::Common;
    float fadeTime = 0.7f;
    engine::Handle<engine::SceneObject> instanceEffect;
    glm::vec3 offsetPosition{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};  // degrees about each axis, the authoring data's unit
    float remainTime = 0.0f;
    std::vector<engine::Handle<engine::Material>> materials;

    void Init() { materials.clear(); }
    // Gathered once per copy: a fade touches the same materials every frame, and walking the copy's
    // renderers again each frame would cost more than the colour write.
    const std::vector<engine::Handle<engine::Material>>& GetAllMaterials();
    void SetVisible(bool visible);
    // The gathered materials are copies owned by this instance alone; they would leak if left behind.
    void Release();
};

class SpecialEffectCtrl {
public:
    SpecialEffectCtrl() = default;
    SpecialEffectCtrl(const SpecialEffectCtrl&) = delete;
    SpecialEffectCtrl& operator=(const SpecialEffectCtrl&) = delete;
    ~SpecialEffectCtrl();

    // Rows are shared with the character's template, so a row listed twice is still copied only once.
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
    // Fading works on a detached duplicate, leaving the row free to be switched on again mid-fade.
    void StartFade(SpecialEffect& entry);

    std::map<SpecialEffectType, EffectList> specialEffectDict_;
    std::vector<std::unique_ptr<SpecialEffect>> destoryList_;
};

enum class PropType : int32_t { FLOAT = 0, VECTOR = 1, TEXTURE = 2 };

// One shader value the character pushes to its materials. The flag lets a push skip the values that have not
// moved since the previous one, which is most of them on most frames.
class EffectProperty {
public:
    using Value = std::variant<float, glm::vec4, engine::Texture*>;

    EffectProperty() = default;
    // A value of the wrong kind for the declared type reads as zero rather than as garbage; an undeclared
    // type gets a warning and an empty entry.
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
