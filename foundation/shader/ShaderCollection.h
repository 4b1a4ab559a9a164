#pragma once
// A component that holds shader-variant collection assets on a scene object or template, so that
// they are loaded (and their variants prepared) with it. The scripts read and replace the list.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace ShaderVariantCollector {

// The asset that lists shader variants to prepare: shader names with their keyword sets.
class ShaderVariantCollection : public engine::Object {
public:
    struct ShaderVariant {
        std::string shader;
        std::vector<std::string> keywords;
    };

    explicit ShaderVariantCollection(std::string name);
    ~ShaderVariantCollection() override;

    std::vector<ShaderVariant> variants;
};

class ShaderCollection : public engine::Component {
public:
    std::vector<engine::Handle<ShaderVariantCollection>> shaderVariantCollections;

    // The copy shares the collection assets.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ShaderCollection>(*this); }

    // The list as plain pointers (a destroyed asset reads as nullptr), and its replacement.
    std::vector<ShaderVariantCollection*> GetShaderVariantCollections() const;
    void SetShaderVariantCollections(const std::vector<ShaderVariantCollection*>& collections);
};

}  // namespace ShaderVariantCollector
