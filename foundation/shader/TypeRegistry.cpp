/*
 * Keeps the process-wide list of assemblies with their types and answers lookups by name, native
 * type or owner type. Register fills the list, and the type lookups scan it in order of
 * registration, so the first match wins. DescribeValue relies on those lookups to name values it
 * cannot print. GetOrAddComponent leaves the list alone and works through the functions stored in
 * the Type it is given.
 */
#include "foundation/shader/TypeRegistry.h"

#include <mutex>

#include <fmt/format.h>

namespace ShaderVariantCollector {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Assembly>> assemblies;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

const Type& TypeRegistry::Register(std::unique_ptr<Type> type, const std::string& assemblyName) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    Assembly* assembly = nullptr;
    for (auto& a : r.assemblies)
        if (a->Name == assemblyName) assembly = a.get();
    if (!assembly) {
        // Each assembly is held by unique_ptr, so its address survives growth of the vector and
        // the assembly pointers in its types stay valid.
        r.assemblies.push_back(std::make_unique<Assembly>());
        assembly = r.assemblies.back().get();
        assembly->Name = assemblyName;
    }
    type->assembly = assembly;
    for (auto& existing : assembly->types) {
        if (existing->FullName == type->FullName) {
            // The new type takes over the old one's slot and thus its place in the lookup order.
            // The old Type is destroyed here, which ends the life of pointers to it.
            existing = std::move(type);
            return *existing;
        }
    }
    assembly->types.push_back(std::move(type));
    return *assembly->types.back();
}

const Assembly* TypeRegistry::FindAssembly(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& a : r.assemblies)
        if (a->Name == name) return a.get();
    return nullptr;
}

// The mutex is not recursive, so code holding it must not call this or the type lookups built on
// it.
std::vector<const Assembly*> TypeRegistry::Assemblies() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const Assembly*> out;
    for (auto& a : r.assemblies) out.push_back(a.get());
    return out;
}

// The null object is tested first, so it gives nullptr even with a null type. A type without
// addComponent, such as a Transform entered through TypeBuilder, still works when the object
// already has the component.
engine::Component* GetOrAddComponent(engine::SceneObject* object, const Type* type) {
    if (!object) return nullptr;
    if (!type) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'type')");
    if (!type->getComponent) throw engine::ArgumentException(type->FullName + " is not a component type");
    if (engine::Component* found = type->getComponent(*object)) return found;
    if (!type->addComponent) throw engine::ArgumentException(type->FullName + " cannot be added to an object");
    return type->addComponent(*object);
}

const Type* TypeRegistry::GetType(std::string_view fullName) {
    for (const Assembly* a : Assemblies())
        for (auto& t : a->types)
            if (t->FullName == fullName) return t.get();
    return nullptr;
}

const Type* TypeRegistry::TypeOf(std::type_index native) {
    for (const Assembly* a : Assemblies())
        for (auto& t : a->types)
            if (t->nativeType == native) return t.get();
    return nullptr;
}

const Type* TypeRegistry::TypeOfOwner(const std::any& owner) {
    if (!owner.has_value()) return nullptr;
    // An owner travels as T*, so its type is compared with ownerType: a Settings* matches, a
    // Settings held by value does not. Only the pointer's type counts, so a null T* is found too.
    for (const Assembly* a : Assemblies())
        for (auto& t : a->types)
            if (t->ownerType == owner.type()) return t.get();
    return nullptr;
}

void TypeRegistry::Reset() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Destroys every Type, so pointers and references from Register and the lookups must not be
    // used afterwards.
    r.assemblies.clear();
}

std::string DescribeValue(const std::any& value) {
    if (!value.has_value()) return "null";
    const auto& t = value.type();
    // any_cast needs the exact type, hence one test per type; an unsigned, for instance, matches
    // none of these and is described by its type.
    if (t == typeid(bool)) return std::any_cast<bool>(value) ? "True" : "False";
    if (t == typeid(int)) return std::to_string(std::any_cast<int>(value));
    if (t == typeid(int64_t)) return std::to_string(std::any_cast<int64_t>(value));
    // fmt writes the shortest text that reads back as the same number, so 0.1f gives "0.1" rather
    // than "0.100000".
    if (t == typeid(float)) return fmt::format("{}", std::any_cast<float>(value));
    if (t == typeid(double)) return fmt::format("{}", std::any_cast<double>(value));
    if (t == typeid(std::string)) return std::any_cast<std::string>(value);
    if (t == typeid(const char*)) return std::any_cast<const char*>(value);
    // Tried as a value first, then as an owner, so both a T and a T* of a registered type give its
    // FullName.
    if (auto* type = TypeRegistry::TypeOf(t)) return type->FullName;
    if (auto* type = TypeRegistry::TypeOfOwner(value)) return type->FullName;
    return t.name();
}

}  // namespace ShaderVariantCollector
