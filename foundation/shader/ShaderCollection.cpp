/*
 * Ties each collection asset to the engine's object registration, converts the component's handles
 * to and from plain pointers, and publishes both classes to Lua. Scripts get and replace the list
 * through the same accessors as C++ code, while the asset's name is published with a getter alone.
 */
#include "foundation/shader/ShaderCollection.h"

#include "engine/script/LuaClass.h"

namespace ShaderVariantCollector {

ShaderVariantCollection::ShaderVariantCollection(std::string name) : engine::Object(std::move(name)) {
    // The destructor makes the matching Unregister call; the two must stay paired.
    engine::Object::Register(*this, engine::ObjectOrigin::Asset);
}

ShaderVariantCollection::~ShaderVariantCollection() { engine::Object::Unregister(*this); }

std::vector<ShaderVariantCollection*> ShaderCollection::GetShaderVariantCollections() const {
    std::vector<ShaderVariantCollection*> out;
    out.reserve(shaderVariantCollections.size());
    // A destroyed asset keeps its slot as nullptr, so indexes agree with the handle list.
    for (const auto& h : shaderVariantCollections) out.push_back(h.Get());
    return out;
}

void ShaderCollection::SetShaderVariantCollections(const std::vector<ShaderVariantCollection*>& collections) {
    // Replaces the whole list; an empty argument clears it.
    shaderVariantCollections.assign(collections.begin(), collections.end());
}

}  // namespace ShaderVariantCollector

YARV_LUA_PUBLISH(ShaderVariantCollection) {
    engine::LuaClass<ShaderVariantCollector::ShaderVariantCollection>("ShaderVariantCollector.ShaderVariantCollection")
        .Property("name", [](ShaderVariantCollector::ShaderVariantCollection& c) { return c.name(); });
}

YARV_LUA_PUBLISH(ShaderCollection) {
    using ShaderVariantCollector::ShaderCollection;
    engine::LuaClass<ShaderCollection>("ShaderVariantCollector.ShaderCollection")
        .Property("shaderVariantCollections", &ShaderCollection::GetShaderVariantCollections,
                  &ShaderCollection::SetShaderVariantCollections);
}
