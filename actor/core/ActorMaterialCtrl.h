#pragma once
// Reversible material operations on one actor. Every operation is named by an id the caller keeps and passes
// back to move or undo it: a stack of character effect types, appended materials, replaced slots, property
// blends and keyword switches. Property and keyword operations know nothing of each other: each records what
// it found when initialised and restores exactly that, so overlapping operations come back to the first value
// only when cancelled newest first. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "actor/core/MaterialCollector.h"
#include "engine/assets/AssetTypes.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/maths/Gradient.h"
#include "foundation/toolkit/CounterId.h"

namespace YarvGame::Actor {

class ActorCtrl;
enum class CharacterSpecialEffectType : int32_t;

enum class MatPropValueType : int32_t { Float = 0, Color = 1, Vector = 2, Texture = 3, StateFloat = 4 };

// One property blend over a set of materials, addressed by their collector ids.
class PropModifier {
public:
    PropModifier(std::string prop, std::set<int32_t> matIds, MaterialCollector* collector)
        : Prop(std::move(prop)), MatIds(std::move(matIds)), _collector(collector) {}

    std::string Prop;
    std::set<int32_t> MatIds;

    void Init(float target, std::optional<float> begin, bool isStateFloat);
    void Init(const engine::Color& target);
    // The colour is then read from the gradient; the colour target stays as it was.
    void Init(const engine::Gradient& gradient);
    void Init(const glm::vec4& target, std::optional<glm::vec4> begin);
    void Init(engine::Texture* target);

    // Blended values take the factor clamped to 0..1; a gradient is sampled at the factor as given.
    void Execute(float factor);
    void Rollback();

    MatPropValueType ValueType() const { return _valueType; }
    // Before any Init there is nothing recorded to blend from or restore.
    bool IsInitialized() const { return _initialized; }

private:
    template <typename V>
    using Recorded = std::unordered_map<int32_t, V>;
    template <typename V, typename Read>
    void Record(Recorded<V>& into, Read read);

    MatPropValueType _valueType = MatPropValueType::Texture;
    MaterialCollector* _collector;
    bool _initialized = false;
    float _targetFloat = 0.0f;
    std::optional<float> _beginFloat;
    Recorded<float> _rawFloats;
    engine::Color _targetColor;
    Recorded<engine::Color> _rawColors;
    std::optional<engine::Gradient> _gradient;
    glm::vec4 _targetVector{0.0f};
    std::optional<glm::vec4> _beginVector;
    Recorded<glm::vec4> _rawVector;
    engine::Handle<engine::Texture> _targetTexture;
    Recorded<engine::Handle<engine::Texture>> _rawTexture;
};

// One keyword switch over a set of materials.
class KeywordModifier {
public:
    KeywordModifier(std::string keyword, std::set<int32_t> matIds, MaterialCollector* collector)
        : Keyword(std::move(keyword)), MatIds(std::move(matIds)), _collector(collector) {}

    std::string Keyword;
    std::set<int32_t> MatIds;

    void Init(bool enable);
    void Execute();
    void Rollback();
    bool IsInitialized() const { return _initialized; }

private:
    MaterialCollector* _collector;
    bool _initialized = false;
    bool _targetValue = false;
    std::unordered_map<int32_t, bool> _rawValues;
};

class ActorMaterialCtrl {
public:
    using MaterialFilter = std::function<bool(engine::Material*)>;

    ActorMaterialCtrl(ActorCtrl* actorCtrl, MaterialCollector* collector);
    ActorMaterialCtrl(const ActorMaterialCtrl&) = delete;
    ActorMaterialCtrl& operator=(const ActorMaterialCtrl&) = delete;

    MaterialCollector* const Collector;

    // The newest pushed type shows at once; popping shows what is then due unless someone else changed the type.
    int32_t SetCharEffectType(CharacterSpecialEffectType type);
    void ResetCharEffectType(int32_t id);

    // Each selected renderer gets its own copy at `index` (-1: last). -1 when nothing could be appended.
    int32_t AppendMaterial(engine::Material* material, const std::string& nodePath, bool onlySkinned,
                           bool includeInactive, int32_t index);
    void DestroyAppend(int32_t appendId);
    // -1 without a material or node; a node without renderers still yields an id.
    int32_t ReplaceMaterial(engine::Material* material, const std::string& nodePath, int32_t index);
    // The slot index is not stored with the replacement: a different one forgets the id and undoes nothing.
    void CancelReplace(int32_t replaceId, int32_t index);

    // 0 when no material under the node matched (for properties: has the property and passes the filter).
    int32_t GetPropOp(const std::string& propName, bool onlySkin, bool includeInactive, const std::string& nodePath,
                      const MaterialFilter& filter = {});
    int32_t GetKeywordOp(const std::string& keyword, bool onlySkin, const std::string& nodePath, bool includeInactive,
                         const MaterialFilter& filter = {});
    // Over exactly the copies of an append or replacement; -1 for an unknown id.
    int32_t GetAppendPropOp(int32_t appendId, const std::string& propName);
    int32_t GetAppendKeywordOp(int32_t appendId, const std::string& keyword);
    int32_t GetReplacePropOp(int32_t replaceId, const std::string& propName);
    int32_t GetReplaceKeywordOp(int32_t replaceId, const std::string& keyword);

    // Ids that are not live are ignored by all of these.
    void InitPropOp(int32_t id, float target, std::optional<float> begin = std::nullopt, bool isStateFloat = false);
    void InitPropOp(int32_t id, const engine::Color& target);
    void InitPropOp(int32_t id, const engine::Gradient& gradient);
    void InitPropOp(int32_t id, const glm::vec4& target, std::optional<glm::vec4> begin);
    void InitPropOp(int32_t id, engine::Texture* target);
    void ModifyProp(int32_t id, float factor);
    void CancelPropOp(int32_t id);
    void InitKeywordOp(int32_t id, bool enable);
    void ModifyKeyword(int32_t id);
    void CancelKeyword(int32_t id);

    // Drops every operation without rolling back and puts all renderers back on their shared materials.
    // The id counter keeps running, so ids from before are never live again.
    void Reset();

    size_t LiveOperationCount() const {
        return _id2CharEffectType.size() + _id2AppendRenders.size() + _id2Modifier.size() + _id2KwModifier.size() +
               _id2ReplaceDict.size();
    }

private:
    using RendererIds = std::vector<std::pair<engine::Renderer*, int32_t>>;

    engine::Transform* _GetNode(const std::string& path) const;
    // The node an append or replacement works under; null, logged, without a material or node.
    engine::Transform* TargetNode(const engine::Material* material, const std::string& nodePath) const;
    std::set<int32_t> _GetMaterials(engine::Transform* node, bool onlySkin, bool includeInactive,
                                    const MaterialFilter& filter);
    int32_t _RegisterMat(engine::Material* material) { return Collector->Add(material); }
    static std::set<int32_t> CopiesOf(const RendererIds& renders);
    // Ids are taken only once the work succeeded.
    template <typename Modifier>
    int32_t Open(std::unordered_map<int32_t, Modifier>& into, const std::string& name, std::set<int32_t> ids);
    template <typename Modifier>
    int32_t OpenOnCopies(const std::unordered_map<int32_t, RendererIds>& copies, int32_t copiesId,
                         std::unordered_map<int32_t, Modifier>& into, const std::string& name);
    template <typename... Args>
    void InitProp(int32_t id, Args&&... args);

    Toolkit::CounterId _id;
    ActorCtrl* _actor;
    std::map<int32_t, CharacterSpecialEffectType> _id2CharEffectType;
    std::unordered_map<int32_t, RendererIds> _id2AppendRenders;
    std::unordered_map<int32_t, PropModifier> _id2Modifier;
    std::unordered_map<int32_t, KeywordModifier> _id2KwModifier;
    std::unordered_map<int32_t, RendererIds> _id2ReplaceDict;
};

}  // namespace YarvGame::Actor
