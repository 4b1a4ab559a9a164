/*
 * Raises effect copies under their mount nodes, drops them by type, and steps the fades and shader
 * values that go with them. A raised entry sits in specialEffectDict_ and holds its own copy. An
 * immediate drop releases that copy, while a gentle one moves it to a duplicate in destoryList_,
 * which only OnUpdate counts down and frees. Fades therefore stand still unless OnUpdate is
 * called. EffectProperty is separate from this and only tracks whether a value has changed.
 */
#include "actor/core/ResidentEffects.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"

namespace YarvGame::Actor {

namespace {

// Below this squared length two vectors count as equal, and an authored scale counts as not set.
constexpr float kVectorEpsilonSq = 9.99999944e-11f;

}  // namespace

// Collects on the first call that finds a live instance and then answers from the cache. A
// renderer that is disabled at that moment is left out until the cache is cleared.
const std::vector<engine::Handle<engine::Material>>& SpecialEffect::GetAllMaterials() {
    engine::SceneObject* instance = instanceEffect.Get();
    if (!materials.empty() || !instance) return materials;
    for (engine::Renderer* r : instance->GetComponentsInChildren<engine::Renderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        for (const auto& m : r->materials())
            if (m) materials.push_back(m);
    }
    return materials;
}

void SpecialEffect::SetVisible(bool visible) {
    if (engine::SceneObject* instance = instanceEffect.Get()) instance->SetActive(visible);
}

// Clears both the cache and the handle, so a second call finds nothing left to free.
void SpecialEffect::Release() {
    for (auto& m : materials) engine::Material::DestroyCopy(m.Get());
    materials.clear();
    if (engine::SceneObject* instance = instanceEffect.Get()) engine::Destroy(instance);
    instanceEffect = nullptr;
}

// Immediate, because no later OnUpdate would finish the running fades.
SpecialEffectCtrl::~SpecialEffectCtrl() { DestoryAllSpecialEffect(true); }

void SpecialEffectCtrl::Instantiate(SpecialEffect& entry) {
    engine::SceneObject* copy = engine::Instantiate(entry.effect.Get(), entry.node.Get());
    if (engine::Transform* t = copy ? copy->transform() : nullptr) {
        t->SetLocalPosition(entry.offsetPosition);
        // An all-zero scale would make the copy invisible, so it becomes 1 on each axis; (0, 0, 2)
        // has squared length 4 and is kept.
        const bool zero = glm::dot(entry.scale, entry.scale) < kVectorEpsilonSq;
        t->SetLocalScale(zero ? glm::vec3(1.0f) : entry.scale);
        t->SetLocalRotation(engine::Transform::EulerToQuat(entry.rotation));
    }
    entry.instanceEffect = engine::Handle<engine::SceneObject>(copy);
    // Refilled on each raise, so a later fade starts with its full time.
    entry.remainTime = entry.fadeTime;
    entry.Init();
}

void SpecialEffectCtrl::CreateSpecialEffect(const EffectList* list, SpecialEffectType type) {
    if (!list || list->empty()) return;
    for (const auto& entry : *list) {
        if (!entry || !entry->node || !entry->effect || entry->type != type) continue;
        EffectList& created = specialEffectDict_[type];
        // Only ever copied as a whole type: one entry up means all of them are.
        if (std::find(created.begin(), created.end(), entry) != created.end()) break;
        Instantiate(*entry);
        created.push_back(entry);
    }
    auto it = specialEffectDict_.find(type);
    if (it != specialEffectDict_.end() && it->second.empty()) specialEffectDict_.erase(it);
}

// The duplicate takes over the instance and its cached materials. Clearing them here leaves one
// owner; otherwise raising or releasing the entry would touch the copy that is still fading.
void SpecialEffectCtrl::StartFade(SpecialEffect& entry) {
    auto fading = std::make_unique<SpecialEffect>(entry);
    entry.instanceEffect = nullptr;
    entry.materials.clear();
    destoryList_.push_back(std::move(fading));
}

void SpecialEffectCtrl::DestorySpecialEffect(SpecialEffectType type, bool immediately) {
    auto it = specialEffectDict_.find(type);
    if (it == specialEffectDict_.end()) return;
    for (const auto& entry : it->second) {
        if (immediately) {
            entry->Release();
        } else {
            StartFade(*entry);
        }
    }
    // Drops only the group's references; the entries live on in whatever other list shares them.
    specialEffectDict_.erase(it);
}

void SpecialEffectCtrl::DestoryAllSpecialEffect(bool immediately) {
    while (!specialEffectDict_.empty()) DestorySpecialEffect(specialEffectDict_.begin()->first, immediately);
    // A gentle call leaves earlier fades running; an immediate one ends those too.
    if (immediately) {
        for (auto& fading : destoryList_) fading->Release();
        destoryList_.clear();
    }
}

void SpecialEffectCtrl::SetEffectVisible(SpecialEffectType type, bool visible) {
    auto it = specialEffectDict_.find(type);
    if (it == specialEffectDict_.end()) return;
    for (const auto& entry : it->second) entry->SetVisible(visible);
}

void SpecialEffectCtrl::OnUpdate(float deltaTime) {
    // Walks backwards so that erasing an element does not shift those still to be visited.
    for (size_t i = destoryList_.size(); i-- > 0;) {
        SpecialEffect& entry = *destoryList_[i];
        entry.remainTime -= deltaTime;
        if (entry.remainTime < 0.0f) {
            entry.Release();
            destoryList_.erase(destoryList_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Avoids dividing by zero. With fadeTime 0, any positive deltaTime has already released
        // the entry above.
        const float f = entry.fadeTime == 0.0f ? 1.0f : entry.fadeTime;
        const float t = std::clamp((f - entry.remainTime) / f, 0.0f, 1.0f);
        for (const auto& handle : entry.GetAllMaterials()) {
            engine::Material* m = handle.Get();
            if (!m || !m->HasProperty("_Color")) continue;
            glm::vec4 color = m->GetColor("_Color");
            // With fadeTime 0.7 and 0.35 left, t is 0.5 and alpha 0.5. It is set outright, so
            // successive frames do not compound.
            color.a = 1.0f - t;
            m->SetColor("_Color", color);
        }
    }
}

// A zero float or vector starts clean because it equals the member defaults, while a texture
// starts dirty even when null. The warning is reached only by a type outside the enum.
EffectProperty::EffectProperty(PropType type, std::string name, const Value& value)
    : DataType(type), Name(std::move(name)) {
    switch (type) {
        case PropType::TEXTURE: {
            auto* const* texture = std::get_if<engine::Texture*>(&value);
            m_textureValue = engine::Handle<engine::Texture>(texture ? *texture : nullptr);
            Dirty = true;
            return;
        }
        case PropType::VECTOR: {
            const auto* vector = std::get_if<glm::vec4>(&value);
            SetVectorValue(vector ? *vector : glm::vec4(0.0f));
            return;
        }
        case PropType::FLOAT: {
            const auto* f = std::get_if<float>(&value);
            m_floatValue = f ? *f : 0.0f;
            if (m_floatValue != 0.0f) Dirty = true;
            return;
        }
    }
    engine::Log::Warning("该特效属性值的类型不存在！");
}

void EffectProperty::SetFloatValue(float value) {
    if (value != m_floatValue) Dirty = true;
    m_floatValue = value;
}

void EffectProperty::SetVectorValue(const glm::vec4& value) {
    const glm::vec4 d = value - m_vectorValue;
    // A step of 0.001 on one axis gives 1e-6 and marks the value dirty; 0.000001 gives 1e-12 and
    // does not, though it is still stored.
    if (glm::dot(d, d) >= kVectorEpsilonSq) Dirty = true;
    m_vectorValue = value;
}

// Marks dirty without comparing, even for the same texture.
void EffectProperty::SetTextureValue(engine::Texture* value) {
    m_textureValue = engine::Handle<engine::Texture>(value);
    Dirty = true;
}

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH_ENUM(SpecialEffectType) {
    engine::LuaEnum<SpecialEffectType> e("SpecialEffectType");
    e.Value("Common", SpecialEffectType::Common);
    // Relies on Special1 to Special16 being numbered 1 to 16 without gaps: i = 3 publishes
    // "Special3" as value 3. A new enumerator needs the bound raised.
    for (int i = 1; i <= 16; ++i) e.Value("Special" + std::to_string(i), static_cast<SpecialEffectType>(i));
}

}  // namespace YarvGame::Actor
