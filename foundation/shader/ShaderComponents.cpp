#include "foundation/shader/ShaderComponents.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/assets/FieldSetters.h"
#include "foundation/shader/ShaderCollection.h"

namespace ShaderVariantCollector {

namespace {

const std::string& TextOf(const engine::FieldValue& value, const std::string& where) {
    const auto* text = std::get_if<std::string>(&value);
    if (!text) throw std::runtime_error(where + " must be a text");
    return *text;
}

// One variant: {"shader": name, "keywords": [names]}.
ShaderVariantCollection::ShaderVariant VariantOf(const engine::FieldValue& value, const std::string& where) {
    const auto* record = std::get_if<engine::FieldRecord>(&value);
    if (!record) throw std::runtime_error(where + " must be a record");
    ShaderVariantCollection::ShaderVariant variant;
    for (const auto& [key, field] : record->fields) {
        if (key == "shader") {
            variant.shader = TextOf(field, where + ".shader");
        } else if (key == "keywords") {
            const auto* list = std::get_if<engine::FieldList>(&field);
            if (!list) throw std::runtime_error(where + ".keywords must be a list");
            for (size_t i = 0; i < list->items.size(); ++i)
                variant.keywords.push_back(TextOf(list->items[i], where + ".keywords[" + std::to_string(i) + "]"));
        } else {
            throw std::runtime_error(where + " has no \"" + key + "\"");
        }
    }
    if (variant.shader.empty()) throw std::runtime_error(where + " names no shader");
    return variant;
}

std::unique_ptr<engine::Object> ReadCollection(const std::string& name, const engine::FieldRecord& fields) {
    auto collection = std::make_unique<ShaderVariantCollection>(name);
    for (const auto& [key, field] : fields.fields) {
        if (key != "variants") throw std::runtime_error("a ShaderVariantCollection has no \"" + key + "\"");
        const auto* list = std::get_if<engine::FieldList>(&field);
        if (!list) throw std::runtime_error("variants must be a list");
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
