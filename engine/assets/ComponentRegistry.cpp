/*
 * Keeps two name-keyed tables, one for component types with their field setters and one for asset
 * readers; lookups return pointers to the stored entries, or nullptr for an unknown name.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/common/Exceptions.h"

#include <stdexcept>

namespace engine {

ComponentRegistry& ComponentRegistry::Default() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::Type& ComponentRegistry::Register(std::string typeName, Factory factory) {
    Type& t = types_[std::move(typeName)];
    t.factory = std::move(factory);
    // Re-registering drops the old setters, since they may cast to the component class of the
    // previous factory.
    t.fields.clear();
    return t;
}

void ComponentRegistry::AddField(std::string_view typeName, std::string fieldName, Setter setter) {
    auto it = types_.find(typeName);
    // A type must be registered before its fields; adding a field name twice replaces its setter.
    if (it == types_.end()) throw ArgumentException("component type not registered: " + std::string(typeName));
    it->second.fields[std::move(fieldName)] = std::move(setter);
}

const ComponentRegistry::Type* ComponentRegistry::Find(std::string_view typeName) const {
    auto it = types_.find(typeName);
    return it == types_.end() ? nullptr : &it->second;
}

void ComponentRegistry::RegisterAsset(std::string typeName, AssetReader reader) {
    assets_[std::move(typeName)] = std::move(reader);
}

const ComponentRegistry::AssetReader* ComponentRegistry::FindAsset(std::string_view typeName) const {
    auto it = assets_.find(typeName);
    return it == assets_.end() ? nullptr : &it->second;
}

}  // namespace engine
