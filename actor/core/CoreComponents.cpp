/*
 * Turns the fields an actor template authors into members of an ActorCtrl, through a table from
 * field name to setter that is filled once per registry. Plain members get a generic setter, while
 * the effect and property lists go through EachRecord, which reads the whole list into temporary
 * records before the actor is touched. Those setters report a bad value by returning false; the
 * reader for the StrMapping asset throws a FormatException instead. The member tables at the top
 * decide which keys a list record may fill.
 */
#include "actor/core/CoreComponents.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"

namespace YarvGame::Actor {

namespace {

using namespace engine::fields;

// One resident effect: the node it hangs on and the effect template, both nodes of the actor template.
const Members<SpecialEffect>& EffectMembers() {
    // Built on the first call and shared by later ones, so the setters in it must hold no state of
    // a single actor.
    static const Members<SpecialEffect> members{
        {"node", Ref(&SpecialEffect::node)},
        {"effect", NodeObject(&SpecialEffect::effect)},
        {"type", Value(&SpecialEffect::type)},
        {"fadeTime", Value(&SpecialEffect::fadeTime)},
        {"offsetPosition", Value(&SpecialEffect::offsetPosition)},
        {"scale", Value(&SpecialEffect::scale)},
        {"rotation", Value(&SpecialEffect::rotation)},
    };
    return members;
}

// An effect property's value goes through its setter, which marks it dirty; the texture is one the template
// carries ({"$asset": name}).
struct SavedProperty {
    // A saved property has room for each kind of value at once; DataType decides which one
    // SetEffectProperties uses. A field that ApplyRecord does not write keeps the default given
    // here.
    PropType DataType = PropType::FLOAT;
    std::string Name;
    float FloatValue = 0.0f;
    glm::vec4 VectorValue{0.0f};
    engine::Handle<engine::Texture> TextureValue;
};

const Members<SavedProperty>& PropertyMembers() {
    static const Members<SavedProperty> members{
        {"DataType", Value(&SavedProperty::DataType)},       {"Name", Value(&SavedProperty::Name)},
        {"FloatValue", Value(&SavedProperty::FloatValue)},   {"VectorValue", Value(&SavedProperty::VectorValue)},
        {"TextureValue", Ref(&SavedProperty::TextureValue)},
    };
    return members;
}

// All or nothing: `made` runs only after each item was read. With three items whose second is bad,
// the result is false and the actor keeps its old list. An empty list is valid and calls `made`
// with no records, which empties the actor's list.
template <class R, class Made>
bool EachRecord(const engine::FieldValue& value, const Members<R>& members, Made made) {
    auto* list = std::get_if<engine::FieldList>(&value);
    if (!list) return false;
    std::vector<R> records(list->items.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (!ApplyRecord(records[i], list->items[i], members)) return false;
    made(std::move(records));
    return true;
}

bool SetResidentEffects(ActorCtrl& actor, const engine::FieldValue& value) {
    return EachRecord<SpecialEffect>(value, EffectMembers(), [&](std::vector<SpecialEffect> effects) {
        // Clearing here loses nothing on bad input, since this runs only once the new records are
        // complete. The old list is replaced, not extended.
        actor.residentSpecialEffectList.clear();
        for (auto& effect : effects)
            actor.residentSpecialEffectList.push_back(std::make_shared<SpecialEffect>(std::move(effect)));
    });
}

bool SetEffectProperties(ActorCtrl& actor, const engine::FieldValue& value) {
    return EachRecord<SavedProperty>(value, PropertyMembers(), [&](std::vector<SavedProperty> saved) {
        actor.EffectPropList.clear();
        for (const SavedProperty& p : saved) {
            EffectProperty& prop = actor.EffectPropList.emplace_back();
            prop.DataType = p.DataType;
            prop.Name = p.Name;
            // Only the value matching DataType is passed on. A record with type VECTOR that also
            // carries a FloatValue of 2 sets the vector, and the 2 is dropped.
            switch (p.DataType) {
                case PropType::FLOAT: prop.SetFloatValue(p.FloatValue); break;
                case PropType::VECTOR: prop.SetVectorValue(p.VectorValue); break;
                case PropType::TEXTURE: prop.SetTextureValue(p.TextureValue.Get()); break;
            }
        }
    });
}

// {"Dict": {"state": "clip", ...}}
std::unique_ptr<engine::Object> ReadStrMapping(const std::string& name, const engine::FieldRecord& fields) {
    auto mapping = std::make_unique<StrMapping>();
    mapping->SetName(name);
    for (const auto& [key, field] : fields.fields) {
        auto* dict = std::get_if<engine::FieldRecord>(&field);
        // An unknown key is an error rather than being skipped, so a misspelt "Dict" cannot pass
        // as an empty mapping. A record with no keys at all does give an empty mapping.
        if (key != "Dict" || !dict) throw engine::FormatException("a StrMapping takes only a \"Dict\" record");
        for (const auto& [state, clip] : dict->fields) {
            auto* text = std::get_if<std::string>(&clip);
            if (!text) throw engine::FormatException("Dict/" + state + " must be a text");
            mapping->Dict.Set(state, *text);
        }
    }
    return mapping;
}

}  // namespace

void RegisterCoreComponents(engine::ComponentRegistry& r) {
    // Held by reference so that the assignments below land in the registered entry. The strings
    // are the keys that templates use, so renaming a member must leave its string alone.
    auto& actor = Add<ActorCtrl>(r, "ActorCtrl").fields;
    actor["unitActorType"] = Member(&ActorCtrl::unitActorType);
    actor["VisibleByRender"] = Member(&ActorCtrl::VisibleByRender);
    actor["residentSpecialEffectList"] = OfComponent<ActorCtrl>(SetResidentEffects);
    actor["EffectPropList"] = OfComponent<ActorCtrl>(SetEffectProperties);
    actor["m_specialEffect"] = Member(&ActorCtrl::m_specialEffect);
    actor["allowSkipTAA"] = Member(&ActorCtrl::allowSkipTAA);
    actor["characterBoundRadius"] = Member(&ActorCtrl::characterBoundRadius);
    actor["useCustomShadowBoundCenter"] = Member(&ActorCtrl::useCustomShadowBoundCenter);
    actor["customCharacterBoundCenter"] = OfComponent<ActorCtrl>(Ref(&ActorCtrl::customCharacterBoundCenter));
    actor["showBoundingSphereGizmo"] = Member(&ActorCtrl::showBoundingSphereGizmo);
    actor["useCustomShadow"] = Member(&ActorCtrl::useCustomShadow);
    // The starting material values; the actor writes them to its materials when they change.
    actor["m_specialEffectPercent"] = Member(&ActorCtrl::m_specialEffectPercent);
    actor["m_ditherOpacity"] = Member(&ActorCtrl::m_ditherOpacity);
    actor["m_rimWidth"] = Member(&ActorCtrl::m_rimWidth);
    actor["m_rimSmoothness"] = Member(&ActorCtrl::m_rimSmoothness);
    actor["m_rimColor"] = Member(&ActorCtrl::m_rimColor);
    actor["m_rimIntensity"] = Member(&ActorCtrl::m_rimIntensity);
    actor["m_rimBlend"] = Member(&ActorCtrl::m_rimBlend);
    r.RegisterAsset("StrMapping", ReadStrMapping);
}

}  // namespace YarvGame::Actor
