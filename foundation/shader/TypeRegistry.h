#pragma once
// Type lookup and member access by name. Native code has no run-time reflection, so the types that
// should be reachable by name are entered here, each under its full dotted name in a named assembly,
// with the static and instance members and methods that may be read, written or called by name.
// Values travel as std::any; an empty std::any stands for null.
//
//   TypeRegistry::Register(TypeBuilder<Settings>("Game", "YarvGame.Settings")
//       .StaticField("level", &Settings::level)               // a static variable
//       .StaticConst("Max", 10)
//       .StaticMethod("Describe", [](std::vector<std::any>& args) -> std::any { ... })
//       .Field("name", &Settings::name)                      // an instance member, read on an owner
//       .Method("Reset", [](Settings& s, std::vector<std::any>&) -> std::any { s.Reset(); return {}; }));
//
// Owners are passed as std::any holding a T*; the owner's type is found from T.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include "engine/common/Exceptions.h"
#include <vector>

#include "engine/core/SceneObject.h"

namespace ShaderVariantCollector {

struct MemberInfo {
    std::string name;
    bool isStatic = true;
    bool isConst = false;     // a constant
    bool isReadOnly = false;  // no setter
    std::function<std::any(const std::any& owner)> get;
    std::function<void(const std::any& owner, const std::any& value)> set;
};

struct MethodInfo {
    std::string name;
    bool isStatic = true;
    int parameterCount = -1;  // -1: any count
    std::function<std::any(const std::any& owner, std::vector<std::any>& args)> invoke;
};

struct EnumEntry {
    std::string name;
    int64_t value = 0;
};

class Assembly;

class Type {
public:
    std::string FullName;
    const Assembly* assembly = nullptr;
    std::type_index nativeType = typeid(void);
    std::type_index ownerType = typeid(void);  // how an owner of this type travels: T*
    bool IsEnum = false;
    // Enumerations: names and values in declaration order, and how a value is boxed.
    std::vector<EnumEntry> enumEntries;
    std::function<std::any(int64_t)> boxEnum;
    std::vector<MemberInfo> members;
    std::vector<MethodInfo> methods;
    // Component types only (empty otherwise): the object's component of this type (or one derived from
    // it), and a new one added to the object.
    std::function<engine::Component*(const engine::SceneObject&)> getComponent;
    std::function<engine::Component*(engine::SceneObject&)> addComponent;
    // Whether a component is of this type (or one derived from it).
    std::function<bool(const engine::Component&)> isInstance;
};

class Assembly {
public:
    std::string Name;
    std::string FullName() const { return Name + ", Version=0.0.0.0"; }
    std::vector<std::unique_ptr<Type>> types;
};

// The object's component of the type, added when missing; nullptr for a null object.
// engine::ArgumentNullException for a null type, engine::ArgumentException for a type that is no
// component type or cannot be added.
engine::Component* GetOrAddComponent(engine::SceneObject* object, const Type* type);

class TypeRegistry {
public:
    // Enters a type into its assembly (made on first use); a later type of the same full name in the
    // same assembly replaces it.
    static const Type& Register(std::unique_ptr<Type> type, const std::string& assemblyName);
    static const Assembly* FindAssembly(std::string_view name);
    static std::vector<const Assembly*> Assemblies();
    // The plain lookup by full name over all assemblies, the first registered first.
    static const Type* GetType(std::string_view fullName);
    static const Type* TypeOf(std::type_index native);
    // The type of an owner passed as std::any holding a T*.
    static const Type* TypeOfOwner(const std::any& owner);
    // Tests and teardown.
    static void Reset();
};

// Fluent filling of a Type for a native class or enumeration T.
template <typename T>
class TypeBuilder {
public:
    TypeBuilder(std::string assemblyName, std::string fullName)
        : assemblyName_(std::move(assemblyName)), type_(std::make_unique<Type>()) {
        type_->FullName = std::move(fullName);
        type_->nativeType = typeid(T);
        type_->ownerType = typeid(T*);
        if constexpr (std::is_enum_v<T>) {
            type_->IsEnum = true;
            type_->boxEnum = [](int64_t v) { return std::any(static_cast<T>(v)); };
        }
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            type_->getComponent = [](const engine::SceneObject& o) -> engine::Component* {
                return o.GetComponent<T>();
            };
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T> &&
                          !std::is_base_of_v<engine::Transform, T>)
                type_->addComponent = [](engine::SceneObject& o) -> engine::Component* { return o.AddComponent<T>(); };
            type_->isInstance = [](const engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        }
    }

    TypeBuilder& EnumValue(std::string name, T value) requires std::is_enum_v<T> {
        type_->enumEntries.push_back({std::move(name), static_cast<int64_t>(value)});
        return *this;
    }

    template <typename V>
    TypeBuilder& StaticField(std::string name, V* variable) {
        MemberInfo m;
        m.name = std::move(name);
        m.get = [variable](const std::any&) { return std::any(*variable); };
        if constexpr (std::is_const_v<V>) {
            m.isReadOnly = true;
        } else {
            m.set = [variable](const std::any&, const std::any& v) { *variable = std::any_cast<V>(v); };
        }
        type_->members.push_back(std::move(m));
        return *this;
    }
    template <typename V>
    TypeBuilder& StaticConst(std::string name, V value) {
        MemberInfo m;
        m.name = std::move(name);
        m.isConst = true;
        m.get = [value](const std::any&) { return std::any(value); };
        type_->members.push_back(std::move(m));
        return *this;
    }
    // A static property: getter() -> std::any, setter(std::any) or nullptr.
    TypeBuilder& StaticProperty(std::string name, std::function<std::any()> getter,
                                std::function<void(const std::any&)> setter = nullptr) {
        MemberInfo m;
        m.name = std::move(name);
        m.isReadOnly = !setter;
        m.get = [getter](const std::any&) { return getter(); };
        if (setter) m.set = [setter](const std::any&, const std::any& v) { setter(v); };
        type_->members.push_back(std::move(m));
        return *this;
    }
    template <typename M>
    requires std::is_member_object_pointer_v<M> TypeBuilder& Field(std::string name, M member) {
        using V = std::remove_reference_t<decltype(std::declval<T&>().*member)>;
        MemberInfo m;
        m.name = std::move(name);
        m.isStatic = false;
        m.get = [member](const std::any& owner) {
            T* self = std::any_cast<T*>(owner);
            return self ? std::any(self->*member) : std::any();
        };
        if constexpr (std::is_const_v<V>) {
            m.isReadOnly = true;
        } else {
            m.set = [member](const std::any& owner, const std::any& v) {
                T* self = std::any_cast<T*>(owner);
                if (!self) throw engine::ArgumentNullException("member write on a null owner");
                self->*member = std::any_cast<V>(v);
            };
        }
        type_->members.push_back(std::move(m));
        return *this;
    }
    TypeBuilder& StaticMethod(std::string name, std::function<std::any(std::vector<std::any>&)> f,
                              int parameterCount = -1) {
        MethodInfo m;
        m.name = std::move(name);
        m.parameterCount = parameterCount;
        m.invoke = [f](const std::any&, std::vector<std::any>& args) { return f(args); };
        type_->methods.push_back(std::move(m));
        return *this;
    }
    TypeBuilder& Method(std::string name, std::function<std::any(T&, std::vector<std::any>&)> f,
                        int parameterCount = -1) {
        MethodInfo m;
        m.name = std::move(name);
        m.isStatic = false;
        m.parameterCount = parameterCount;
        m.invoke = [f](const std::any& owner, std::vector<std::any>& args) {
            T* self = std::any_cast<T*>(owner);
            if (!self) throw engine::ArgumentNullException("method call on a null owner");
            return f(*self, args);
        };
        type_->methods.push_back(std::move(m));
        return *this;
    }

    const Type& Register() { return TypeRegistry::Register(std::move(type_), assemblyName_); }

private:
    std::string assemblyName_;
    std::unique_ptr<Type> type_;
};

// A short text of a value for logs: numbers, booleans and texts as they are, other values by type.
std::string DescribeValue(const std::any& value);

}  // namespace ShaderVariantCollector
