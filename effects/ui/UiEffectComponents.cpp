/*
 * Registers the interface effect components under their names, each with a table of setters that
 * turn saved field values into member values. Most tables map a key straight to a member.
 * UIEffAttacher and the nodes of UIMultiEffAttacher share one table for their common template
 * values, wrapped to fit the type each setter is called with. A setter that cannot use its value
 * reports this by returning false.
 */
#include "effects/ui/UiEffectComponents.h"

#include <memory>
#include <variant>
#include <vector>

#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "effects/ui/UIButtonEffect.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UIEffAttacher.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Effects {

namespace {

// Setters for the base both UIEffAttacher and Node derive from, built on the first call and shared
// by reference afterwards. A field added here becomes readable for both.
const engine::fields::Members<EffectTemplateValues>& TemplateValueMembers() {
    using V = EffectTemplateValues;
    using namespace engine::fields;
    static const Members<V> members{{"_template", NodeObject(&V::_template)},
                                    {"ChangeEffTransform", Value(&V::ChangeEffTransform)},
                                    {"EffectPos", Value(&V::EffectPos)},
                                    {"EffectScale", Value(&V::EffectScale)},
                                    {"SceneObjectCtrl", Value(&V::SceneObjectCtrl)},
                                    {"EffectParents", NodeObjectList(&V::EffectParents)}};
    return members;
}

}  // namespace

void RegisterUiEffectComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    // The reference leads into the registered entry itself, so the assignments below extend that
    // entry. Keys are matched as text: renaming a member must not change the key that saved trees
    // use.
    auto& button = Add<UIButtonEffect>(r, "UIButtonEffect").fields;
    button["longPressEffectName"] = Member(&UIButtonEffect::longPressEffectName);
    button["upBuleEffectName"] = Member(&UIButtonEffect::upBuleEffectName);
    button["upYellowEffectName"] = Member(&UIButtonEffect::upYellowEffectName);
    button["isFirstEffect"] = Member(&UIButtonEffect::isFirstEffect);
    button["isSecondEffect"] = Member(&UIButtonEffect::isSecondEffect);
    button["isImageInChild"] = Member(&UIButtonEffect::isImageInChild);
    button["imageInWhichChild"] = Member(&UIButtonEffect::imageInWhichChild);
    button["specialScale"] = Member(&UIButtonEffect::specialScale);
    button["specialPosition"] = Member(&UIButtonEffect::specialPosition);
    button["showPointUpEffect"] = Member(&UIButtonEffect::showPointUpEffect);

    auto& click = Add<UIClickEffect>(r, "UIClickEffect").fields;
    click["duration"] = Member(&UIClickEffect::duration);
    click["scale"] = Member(&UIClickEffect::scale);
    click["offset"] = Member(&UIClickEffect::offset);
    click["effectAssetName"] = Member(&UIClickEffect::effectAssetName);

    // The attacher's template values and a multi-attacher's nodes are read the same way; the template and the
    // parents are nodes of the same template.
    auto& attacher = Add<UIEffAttacher>(r, "UIEffAttacher").fields;
    // The table's setters take EffectTemplateValues, the registry's take a Component, hence the
    // wrapper around each. The setter is captured by copy, so the wrapper does not depend on the
    // loop variable.
    for (const auto& [name, setter] : TemplateValueMembers())
        attacher[name] = [setter = setter](engine::Component& c, const engine::FieldValue& v) {
            // The cast relies on the setter being registered for UIEffAttacher alone. It has to go
            // through the derived type, because Component and EffectTemplateValues are separate
            // bases of it.
            return setter(static_cast<UIEffAttacher&>(c), v);
        };
    Add<UIMultiEffAttacher>(r, "UIMultiEffAttacher").fields["Nodes"] = [](engine::Component& c,
                                                                          const engine::FieldValue& value) {
        // Built once, on the first node list read, and reused for later ones: the shared template
        // values plus the two settings that only a Node has.
        static const engine::fields::Members<Node> nodeMembers = [] {
            engine::fields::Members<Node> m;
            for (const auto& [name, setter] : TemplateValueMembers())
                m[name] = [setter = setter](Node& n, const engine::FieldValue& v) { return setter(n, v); };
            m["InitOnAwake"] = engine::fields::Value(&Node::InitOnAwake);
            m["_beginStop"] = engine::fields::Value(&Node::_beginStop);
            return m;
        }();
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        // Nodes are gathered aside first. If the second of three records fails, the setter returns
        // false and the attacher keeps the nodes it had.
        std::vector<std::shared_ptr<Node>> nodes;
        for (const auto& item : list->items) {
            auto node = std::make_shared<Node>();
            if (!engine::fields::ApplyRecord(*node, item, nodeMembers)) return false;
            nodes.push_back(std::move(node));
        }
        // Replaces the whole list rather than adding to it. Awake fills only the nodes present
        // when it runs, so InitOnAwake counts for nodes set before that.
        static_cast<UIMultiEffAttacher&>(c).Nodes = std::move(nodes);
        return true;
    };

    auto& blink = Add<UIBlink>(r, "UIBlink").fields;
    blink["BlinkFrequency"] = Member(&UIBlink::BlinkFrequency);
    blink["IsRandomFrequency"] = Member(&UIBlink::IsRandomFrequency);
    blink["AlphaScale"] = Member(&UIBlink::AlphaScale);
    blink["IsInfinite"] = Member(&UIBlink::IsInfinite);
    blink["Duration"] = Member(&UIBlink::Duration);
    blink["AutoStart"] = Member(&UIBlink::AutoStart);
    // Registered by name only, with no fields set up here.
    Add<NormalItemEffect>(r, "NormalItemEffect");
}

}  // namespace YarvGame::Effects
