/*
 * Enters the collection asset and the component that refers to it into a component registry.
 * ReadCollection builds the asset from a record of fields and passes each list item to VariantOf,
 * which checks its texts through TextOf. Reading is strict: an unknown key or a value of the wrong
 * kind throws FormatException. The where argument grows on the way down, so a message can name the
 * spot, such as variants[2].keywords[0].
 */
#include "foundation/shader/ShaderComponents.h"

#include <memory>
#include <string>

#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "foundation/shader/ShaderCollection.h"

namespace ShaderVariantCollector {

namespace {

// Gives a reference into value, which must outlive its use. Nothing is converted, so a number is
// refused rather than turned into text.
const std::string& TextOf(const engine::FieldValue& value, const std::string& where) {
    const auto* text = std::get_if<std::string>(&value);
    if (!text) throw engine::FormatException(where + " must be a text");
    return *text;
}

// One variant: {"shader": name, "keywords": [names]}.
ShaderVariantCollection::ShaderVariant VariantOf(const engine::FieldValue& value, const std::string& where) {
    const auto* record = std::get_if<engine::FieldRecord>(&value);
    if (!record) throw engine::FormatException(where + " must be a record");
    ShaderVariantCollection::ShaderVariant variant;
    for (const auto& [key, field] : record->fields) {
        if (key == "shader") {
            variant.shader = TextOf(field, where + ".shader");
        } else if (key == "keywords") {
            const auto* list = std::get_if<engine::FieldList>(&field);
            if (!list) throw engine::FormatException(where + ".keywords must be a list");
            for (size_t i = 0; i < list->items.size(); ++i)
                variant.keywords.push_back(TextOf(list->items[i], where + ".keywords[" + std::to_string(i) + "]"));
        } else {
            throw engine::FormatException(where + " has no \"" + key + "\"");
        }
    }
    // Tested after the loop because the fields may come in any order. This catches both a missing
    // "shader" key and an empty name, whereas missing keywords simply leave the list empty.
    if (variant.shader.empty()) throw engine::FormatException(where + " names no shader");
    return variant;
}

std::unique_ptr<engine::Object> ReadCollection(const std::string& name, const engine::FieldRecord& fields) {
    // The unique_ptr owns the collection while it is being filled, so a throw from a bad variant
    // also destroys it and thereby unregisters it. A record with no fields gives an empty
    // collection.
    auto collection = std::make_unique<ShaderVariantCollection>(name);
    for (const auto& [key, field] : fields.fields) {
        if (key != "variants") throw engine::FormatException("a ShaderVariantCollection has no \"" + key + "\"");
        const auto* list = std::get_if<engine::FieldList>(&field);
        if (!list) throw engine::FormatException("variants must be a list");
        for (size_t i = 0; i < list->items.size(); ++i)
            collection->variants.push_back(VariantOf(list->items[i], "variants[" + std::to_string(i) + "]"));
    }
    return collection;
}

}  // namespace

void RegisterShaderComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    r.RegisterAsset("ShaderVariantCollection", ReadCollection);
    Add<ShaderCollection>(r, "ShaderCollection").fields["shaderVariantCollections"] =
        OfComponent<ShaderCollection>(RefList(&ShaderCollection::shaderVariantCollections));
}

}  // namespace ShaderVariantCollector
