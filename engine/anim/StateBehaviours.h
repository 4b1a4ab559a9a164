#pragma once
// State behaviours that animator controllers name. Each type is registered under its name with a factory
// and a setter per named field, as component types are for templates; an animator that takes a controller
// makes the behaviours its states list from here. The folders that own behaviour types register them from
// their installers.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/assets/AnimatorControllerFormat.h"
#include "engine/assets/FieldSetters.h"

namespace engine {

class StateBehaviourRegistry {
public:
    using Factory = std::function<std::shared_ptr<StateMachineBehaviour>()>;
    // Returns false when the value is of a kind the field does not take.
    using Setter = std::function<bool(StateMachineBehaviour&, const FieldValue&)>;

    struct Type {
        Factory factory;
        std::map<std::string, Setter, std::less<>> fields;
    };

    // The registry animators make their controllers' behaviours from.
    static StateBehaviourRegistry& Default();

    // Registers (or replaces) a type; returns its entry so that fields can be added.
    Type& Register(std::string typeName, Factory factory);
    const Type* Find(std::string_view typeName) const;

    // The behaviour a controller's state lists, with its fields set; none, with a warning naming the
    // controller and `where`, for a type that is not registered. A field the type does not name, or a value
    // of a kind it does not take, is skipped with a warning.
    std::shared_ptr<StateMachineBehaviour> Make(const AnimatorControllerLayout::Behaviour& behaviour,
                                                const std::string& controller, const std::string& where) const;

private:
    std::map<std::string, Type, std::less<>> types_;
};

namespace behaviours {

template <class T>
StateBehaviourRegistry::Type& Add(StateBehaviourRegistry& registry, const char* name) {
    return registry.Register(name, [] { return std::make_shared<T>(); });
}

// A field of the behaviour through a member setter of the template fields (fields::Value, Nested, ListOf).
template <class T>
StateBehaviourRegistry::Setter Of(fields::MemberSetter<T> setter) {
    return [setter = std::move(setter)](StateMachineBehaviour& b, const FieldValue& value) {
        return setter(static_cast<T&>(b), value);
    };
}

// A member of a simple kind (see fields::Value).
template <class T, class F>
StateBehaviourRegistry::Setter Member(F T::*field) {
    return Of<T>(fields::Value(field));
}

}  // namespace behaviours

}  // namespace engine
