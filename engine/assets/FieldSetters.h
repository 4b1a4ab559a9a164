#pragma once
// Field setters for component types restored from templates: each takes one saved value of its kind
// into a member, and refuses a value of another kind.

#include <functional>
#include <memory>
#include <variant>

#include "engine/assets/ComponentRegistry.h"

namespace engine::fields {

template <class T, class V>
ComponentRegistry::Setter Set(std::function<void(T&, const V&)> apply) {
    return [apply](Component& c, const FieldValue& value) {
        auto* v = std::get_if<V>(&value);
        if (!v) return false;
        apply(static_cast<T&>(c), *v);
        return true;
    };
}

template <class T>
ComponentRegistry::Setter Float(float T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = float(v); });
}
template <class T>
ComponentRegistry::Setter Int(int T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = int(v); });
}
template <class T>
ComponentRegistry::Setter Bool(bool T::*field) {
    return Set<T, bool>([field](T& t, const bool& v) { t.*field = v; });
}
template <class T>
ComponentRegistry::Setter Vec2(void (T::*setter)(glm::vec2)) {
    return Set<T, glm::vec2>([setter](T& t, const glm::vec2& v) { (t.*setter)(v); });
}
template <class T, class E>
ComponentRegistry::Setter Enum(E T::*field) {
    return Set<T, double>([field](T& t, const double& v) { t.*field = static_cast<E>(int(v)); });
}

template <class T>
ComponentRegistry::Type& Add(ComponentRegistry& r, const char* name) {
    return r.Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace engine::fields
