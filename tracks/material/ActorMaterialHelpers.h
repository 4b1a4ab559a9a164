#pragma once
// What the character material tracks hand to an actor's reversible material operations: the authored entries
// (MatPropValue, MatPropDitherValue), the helper that keeps one clip's operation ids by name, drives them
// along each entry's curve and cancels them (MatPropMixerHelper), the same for one actor of the control track
// with its special-effect type and dither opacity (ActorMatReplaceHelper), and the translation of one entry
// into the matching initialisation (CharMatExt).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <tsl/ordered_map.h>

#include "actor/core/ActorCtrl.h"
#include "engine/assets/AssetTypes.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/maths/Curve.h"
#include "engine/maths/Gradient.h"
#include "engine/playables/Playable.h"

namespace YarvTimeline {

class CharMatCtrlData;

enum class MatPropValueType : int32_t { Float = 0, Color = 1, Vector = 2, Texture = 3, Keyword = 4, StateFloat = 5 };

struct MatPropValue {
    MatPropValueType ValueType = MatPropValueType::Float;
    std::string PropName;
    float FloatValue = 0;
    engine::Color ColorValue{glm::vec4(0.0f)};
    glm::vec4 VectorValue{0.0f};
    engine::Handle<engine::Texture> TextureValue;
    bool BoolValue = false;
    engine::AnimationCurve Curve;
    bool UseBeginValue = false;
    float FloatBegin = 0;
    glm::vec4 VectorBegin{0.0f};
    engine::Gradient ColorGradient;
};

struct MatPropDitherValue {
    bool SetValue = false;
    bool UseBeginValue = false;
    float BeginValue = 0;
    float FloatValue = 0;
    engine::AnimationCurve Curve;
};

// Clip time over clip duration; 0 for a clip without length.
float NormalizedClipTime(engine::Playable clip);

class MatPropMixerHelper {
public:
    // Ordered so that cancelling walks the operations as they were made.
    tsl::ordered_map<std::string, int32_t> _propOpIds;
    tsl::ordered_map<std::string, int32_t> _keywordOpIds;
    engine::Playable _curPlayable;
    YarvGame::Actor::ActorMaterialCtrl* _matCtrl = nullptr;

    void Begin(engine::Playable clipPlayable, YarvGame::Actor::ActorMaterialCtrl* matCtrl);
    // A second operation of a name cancels the first before taking its place: the first would otherwise stay
    // open with its changes for good.
    void AddKwOp(const std::string& name, int32_t opId, bool enable);
    void AddPropOp(const std::string& name, int32_t opId);
    void Update(const std::vector<MatPropValue>& operations);
    void End(bool keepProp);
};

class CharMatExt {
public:
    static void InitTmlPropOp(YarvGame::Actor::ActorMaterialCtrl* matCtrl, int32_t opId, const MatPropValue& entry);
};

class ActorMatReplaceHelper {
public:
    using Filter = std::function<bool(engine::Material*, YarvGame::Actor::MaterialCollector*)>;

    ActorMatReplaceHelper(YarvGame::Actor::ActorCtrl* actor, Filter matFilter);

    engine::Handle<YarvGame::Actor::ActorCtrl> _actor;
    YarvGame::Actor::ActorMaterialCtrl* _matCtrl = nullptr;
    int32_t _charEffectOpId = 0;
    MatPropMixerHelper _helper;
    engine::Playable _curPlayable;
    float _DitherOriginValue = 1;
    Filter MatFilter;

    bool _MatFilter(engine::Material* material) const;
    void OnEnter(engine::Playable clipPlayable, const CharMatCtrlData& data, bool onlySkinned,
                 const std::string& applyPath);
    void Operate(const CharMatCtrlData& data, bool onlySkinned, const std::string& applyPath);
    void Update(const std::vector<MatPropValue>& operations, const MatPropDitherValue& ditherValue);
    void OnLeave(bool leaveAsIs, bool changeSpecialEffect, const MatPropDitherValue& ditherValue);
};

// An authoring annotation of node-path fields; `GetActor` reads the named actor property of its owner.
class ActorRenderPathAttribute {
public:
    explicit ActorRenderPathAttribute(std::string actorPropName) : _actorPropName(std::move(actorPropName)) {}
    std::string _actorPropName;
    // The owner's ActorCtrl property of that name, through the lookup the owner offers.
    YarvGame::Actor::ActorCtrl* GetActor(
        const std::function<YarvGame::Actor::ActorCtrl*(const std::string&)>& propertyByName) const {
        return propertyByName ? propertyByName(_actorPropName) : nullptr;
    }
};

}  // namespace YarvTimeline
