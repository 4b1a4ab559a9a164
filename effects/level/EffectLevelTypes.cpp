/*
 * Turns saved records into the effect level's types. RegisterEffectLevelTypes ties the saved names
 * to the tier component's lists and to ReadUIEffectResourceData, which builds the shader list
 * entry by entry with the help of TextOf. A value of the wrong kind ends the read with an
 * exception that names its place, while an absent text is accepted.
 */
#include "effects/level/EffectLevelTypes.h"

#include <stdexcept>
#include <variant>

#include "effects/level/EffectLevelCtrl.h"
#include "effects/level/UIEffectResourceData.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/render/CoreUtils.h"

namespace YarvGame {

namespace {

// Returns null when the key is absent and throws when it holds something other than text. The
// pointer leads into the record, so it is valid only while the record lives. If a key occurs
// twice, the first one counts.
const std::string* TextOf(const engine::FieldRecord& record, std::string_view key, const std::string& where) {
    for (const auto& [name, value] : record.fields) {
        if (name != key) continue;
        auto* text = std::get_if<std::string>(&value);
        if (!text) throw engine::FormatException(where + ": \"" + std::string(key) + "\" must be a text");
        return text;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<engine::Object> ReadUIEffectResourceData(const std::string& name, const engine::FieldRecord& fields) {
    auto data = std::make_unique<UIEffectResourceData>(name);
    for (const auto& [key, value] : fields.fields) {
        // Other keys are skipped without an error.
        if (key != "shaderRes") continue;
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) throw engine::FormatException("\"shaderRes\" must be a list");
        for (size_t i = 0; i < list->items.size(); ++i) {
            // The place is counted from zero, so a bad second entry is reported as "shaderRes[1]".
            const std::string where = "shaderRes[" + std::to_string(i) + "]";
            auto* entry = std::get_if<engine::FieldRecord>(&list->items[i]);
            if (!entry) throw engine::FormatException(where + " must be a record");
            ShaderRes res;
            if (const std::string* n = TextOf(*entry, "name", where)) res.name = *n;
            // A missing or empty shader name skips the lookup, but the entry is still added below,
            // so list positions match the saved ones.
            if (const std::string* s = TextOf(*entry, "shader", where); s && !s->empty())
                res.shader = engine::ShaderLibrary::Find(*s);
            data->shaderRes.push_back(std::move(res));
        }
    }
    return data;
}

void RegisterEffectLevelTypes(engine::ComponentRegistry& registry) {
    using engine::fields::NodeObjectList;
    using engine::fields::OfComponent;
    auto& ctrl = engine::fields::Add<EffectLevelCtrl>(registry, "EffectLevelCtrl").fields;
    // These keys are the field names looked for in saved templates, so renaming one here cuts off
    // the data already saved under it.
    ctrl["lowNodeList"] = OfComponent<EffectLevelCtrl>(NodeObjectList(&EffectLevelCtrl::lowNodeList));
    ctrl["middleNodeList"] = OfComponent<EffectLevelCtrl>(NodeObjectList(&EffectLevelCtrl::middleNodeList));
    ctrl["highNodeList"] = OfComponent<EffectLevelCtrl>(NodeObjectList(&EffectLevelCtrl::highNodeList));
    registry.RegisterAsset("UIEffectResourceData", ReadUIEffectResourceData);
}

}  // namespace YarvGame
