/*
 * Applies a clip's material changes to an actor and takes them back when the clip ends. OnEnter
 * obtains operations from the actor's material controller and records their ids by property name,
 * Update drives them from curves over the clip's normalized time, and OnLeave cancels them or
 * leaves the result in place. The ids link the three steps, so the calls must come in that order.
 * Dither opacity is handled apart from the operations, directly on the actor.
 */
#include "tracks/material/ActorMaterialHelpers.h"

#include <algorithm>

#include "actor/core/ActorCtrl.h"
#include "actor/core/ActorMaterialCtrl.h"
#include "tracks/material/CharacterMaterialTracks.h"

namespace YarvTimeline {

// Maps the clip's local time to a fraction of its duration: 1.5 s into a 3 s clip gives 0.5. An
// invalid clip or one without length gives 0, which avoids a division by zero. The result is not
// clamped.
float NormalizedClipTime(engine::Playable clip) {
    if (!clip.IsValid()) return 0;
    const double duration = clip.GetDuration();
    return duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
}

// ---- MatPropMixerHelper ----

void MatPropMixerHelper::Begin(engine::Playable clipPlayable, YarvGame::Actor::ActorMaterialCtrl* matCtrl) {
    _curPlayable = clipPlayable;
    _matCtrl = matCtrl;
}

void MatPropMixerHelper::AddKwOp(const std::string& name, int32_t opId, bool enable) {
    if (!_matCtrl) return;
    // Only one operation per name is tracked. The earlier one is cancelled before its id is
    // overwritten, since End could no longer reach it afterwards.
    if (auto it = _keywordOpIds.find(name); it != _keywordOpIds.end()) _matCtrl->CancelKeyword(it->second);
    _keywordOpIds[name] = opId;
    _matCtrl->InitKeywordOp(opId, enable);
    // A keyword is on or off and has no curve, so it is applied once here and Update skips it.
    _matCtrl->ModifyKeyword(opId);
}

void MatPropMixerHelper::AddPropOp(const std::string& name, int32_t opId) {
    if (_matCtrl)
        if (auto it = _propOpIds.find(name); it != _propOpIds.end()) _matCtrl->CancelPropOp(it->second);
    // Only records the id. The caller sets the operation's values next, and Update applies them
    // with a factor.
    _propOpIds[name] = opId;
}

void MatPropMixerHelper::Update(const std::vector<MatPropValue>& operations) {
    if (!_matCtrl) return;
    const float t = NormalizedClipTime(_curPlayable);
    for (const MatPropValue& entry : operations) {
        if (entry.ValueType == MatPropValueType::Keyword || entry.PropName.empty()) continue;
        // The curve turns clip time into the factor handed to the controller, so the change need
        // not be linear in time.
        const float factor = entry.Curve.Evaluate(t);
        if (auto it = _propOpIds.find(entry.PropName); it != _propOpIds.end()) _matCtrl->ModifyProp(it->second, factor);
    }
}

// Forgets the operations, cancelling them first unless keepProp is set. With keepProp the changes
// stay on the materials, and this helper can no longer undo them because the ids are gone.
void MatPropMixerHelper::End(bool keepProp) {
    if (!keepProp && _matCtrl) {
        for (const auto& [name, id] : _propOpIds) _matCtrl->CancelPropOp(id);
        for (const auto& [name, id] : _keywordOpIds) _matCtrl->CancelKeyword(id);
    }
    _propOpIds.clear();
    _keywordOpIds.clear();
    _curPlayable = {};
}

// ---- CharMatExt ----

void CharMatExt::InitTmlPropOp(YarvGame::Actor::ActorMaterialCtrl* matCtrl, int32_t opId, const MatPropValue& entry) {
    if (!matCtrl) return;
    switch (entry.ValueType) {
        case MatPropValueType::Float:
        case MatPropValueType::StateFloat:
            // An empty optional says that the entry names no start value. StateFloat differs from
            // Float only in the last flag.
            matCtrl->InitPropOp(opId, entry.FloatValue,
                                entry.UseBeginValue ? std::optional<float>(entry.FloatBegin) : std::nullopt,
                                entry.ValueType == MatPropValueType::StateFloat);
            break;
        case MatPropValueType::Color:
            // For colours a start value means a whole gradient, which replaces the single target
            // colour instead of adding a begin value to it.
            if (entry.UseBeginValue)
                matCtrl->InitPropOp(opId, entry.ColorGradient);
            else
                matCtrl->InitPropOp(opId, entry.ColorValue);
            break;
        case MatPropValueType::Vector:
            matCtrl->InitPropOp(opId, entry.VectorValue,
                                entry.UseBeginValue ? std::optional<glm::vec4>(entry.VectorBegin) : std::nullopt);
            break;
        case MatPropValueType::Texture: matCtrl->InitPropOp(opId, entry.TextureValue.Get()); break;
        // Keywords are initialised in AddKwOp, so there is nothing to do here.
        case MatPropValueType::Keyword: break;
    }
}

// ---- ActorMatReplaceHelper ----

ActorMatReplaceHelper::ActorMatReplaceHelper(YarvGame::Actor::ActorCtrl* actor, Filter matFilter)
    : _actor(actor),
      _matCtrl(actor ? actor->MatCtrl() : nullptr),
      _DitherOriginValue(actor ? actor->DitherOpacity() : 1.0f),
      MatFilter(std::move(matFilter)) {}

// Without a filter every material passes. The controller's collector is handed on so that a filter
// can consult it, and may be null.
bool ActorMatReplaceHelper::_MatFilter(engine::Material* material) const {
    return MatFilter ? MatFilter(material, _matCtrl ? _matCtrl->Collector : nullptr) : true;
}

void ActorMatReplaceHelper::OnEnter(engine::Playable clipPlayable, const CharMatCtrlData& data, bool onlySkinned,
                                    const std::string& applyPath) {
    // The operations live with the actor: one that is gone has none to call.
    if (!_matCtrl || !_actor) return;
    _curPlayable = clipPlayable;
    // Must come before Operate: AddKwOp ignores its call while the helper has no controller.
    _helper.Begin(clipPlayable, _matCtrl);
    // The id is kept because OnLeave needs it to reset this effect type.
    if (data.ChangeSpecialEffect) _charEffectOpId = _matCtrl->SetCharEffectType(data.SpecialEffectType);
    Operate(data, onlySkinned, applyPath);
}

void ActorMatReplaceHelper::Operate(const CharMatCtrlData& data, bool onlySkinned, const std::string& applyPath) {
    // Keyword switches reach every material under the node; only property operations are filtered.
    const YarvGame::Actor::ActorMaterialCtrl::MaterialFilter filter = [this](engine::Material* m) {
        return _MatFilter(m);
    };
    for (const MatPropValue& entry : data.Operations) {
        if (entry.PropName.empty()) continue;
        if (entry.ValueType == MatPropValueType::Keyword) {
            const int32_t id = _matCtrl->GetKeywordOp(entry.PropName, onlySkinned, applyPath, data.IncludeInactive);
            // An id of 0 means the controller gave no operation, so nothing is recorded or
            // initialised for that entry.
            if (id != 0) _helper.AddKwOp(entry.PropName, id, entry.BoolValue);
        } else {
            const int32_t id =
                _matCtrl->GetPropOp(entry.PropName, onlySkinned, data.IncludeInactive, applyPath, filter);
            if (id != 0) {
                // Recording comes first, so an earlier operation of the same name is cancelled
                // before the new one gets its values.
                _helper.AddPropOp(entry.PropName, id);
                CharMatExt::InitTmlPropOp(_matCtrl, id, entry);
            }
        }
    }
}

void ActorMatReplaceHelper::Update(const std::vector<MatPropValue>& operations, const MatPropDitherValue& ditherValue) {
    YarvGame::Actor::ActorCtrl* actor = _actor.Get();
    if (!actor) return;
    _helper.Update(operations);
    if (!ditherValue.SetValue) return;
    // Clamped, unlike the factor for properties, so a curve that overshoots cannot push the
    // opacity past its start or target.
    const float a = std::clamp(ditherValue.Curve.Evaluate(NormalizedClipTime(_curPlayable)), 0.0f, 1.0f);
    const float b = ditherValue.UseBeginValue ? ditherValue.BeginValue : _DitherOriginValue;
    // Blends from the start value b to the target: from 1 to 0.2 at a = 0.5 gives 1 + 0.5 * (0.2 -
    // 1) = 0.6.
    actor->SetDitherOpacity(b + a * (ditherValue.FloatValue - b));
}

// With leaveAsIs the special effect, the properties and the dither opacity all stay as the clip
// left them. Otherwise each is put back, and changeSpecialEffect should match the data given to
// OnEnter, or the effect type is not reset.
void ActorMatReplaceHelper::OnLeave(bool leaveAsIs, bool changeSpecialEffect, const MatPropDitherValue& ditherValue) {
    if (!_matCtrl || !_actor) return;
    if (!leaveAsIs && changeSpecialEffect) _matCtrl->ResetCharEffectType(_charEffectOpId);
    _helper.End(leaveAsIs);
    _charEffectOpId = 0;
    YarvGame::Actor::ActorCtrl* actor = _actor.Get();
    // Restores the opacity read when this helper was constructed, not the clip's BeginValue, which
    // is only where the blend starts.
    if (actor && ditherValue.SetValue && !leaveAsIs) actor->SetDitherOpacity(_DitherOriginValue);
}

}  // namespace YarvTimeline
