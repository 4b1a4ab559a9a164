#pragma once
// Field setters for component types restored from templates: each takes one saved value of its kind
// into a member, and refuses a value of another kind.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/common/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine::fields {

// A saved number that an integer or enumeration member cannot hold (a fraction, or beyond the member's type):
// the restore is refused where the field stands, as converting it would be undefined.
struct NumberOutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `v` as the integer type I, or NumberOutOfRange. The bounds are powers of two, which a double holds exactly.
template <class I>
I WholeNumber(double v) {
    static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
    constexpr int kDigits = std::numeric_limits<I>::digits;
    const double below = std::ldexp(1.0, kDigits);
    const double lowest = std::is_signed_v<I> ? -below : 0.0;
    if (!(v >= lowest && v < below) || v != std::trunc(v))
        throw NumberOutOfRange(fmt::format("{} is not a whole number from {} to {}", v, lowest, below - 1));
    return static_cast<I>(v);
}

template <class E>
E EnumNumber(double v) {
    return static_cast<E>(WholeNumber<std::underlying_type_t<E>>(v));
}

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
    return Set<T, double>([field](T& t, const double& v) { t.*field = WholeNumber<int>(v); });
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
    return Set<T, double>([field](T& t, const double& v) { t.*field = EnumNumber<E>(v); });
}

// Setters of the members of a plain record (a component's nested block, an element of its list).
template <class O>
using MemberSetter = std::function<bool(O&, const FieldValue&)>;
template <class O>
using Members = std::map<std::string, MemberSetter<O>, std::less<>>;

// A member of a simple kind: bools, numbers (an integer or enum only from a whole number it can hold, see
// WholeNumber), texts and colours or vectors.
template <class O, class F>
MemberSetter<O> Value(F O::*field) {
    return [field](O& o, const FieldValue& value) {
        if constexpr (std::is_same_v<F, bool>) {
            auto* v = std::get_if<bool>(&value);
            if (!v) return false;
            o.*field = *v;
        } else if constexpr (std::is_enum_v<F>) {
            auto* v = std::get_if<double>(&value);
            if (!v) return false;
            o.*field = EnumNumber<F>(*v);
        } else if constexpr (std::is_integral_v<F>) {
            auto* v = std::get_if<double>(&value);
            if (!v) return false;
            o.*field = WholeNumber<F>(*v);
        } else if constexpr (std::is_floating_point_v<F>) {
            auto* v = std::get_if<double>(&value);
            if (!v) return false;
            o.*field = static_cast<F>(*v);
        } else if constexpr (std::is_same_v<F, Color>) {
            auto* v = std::get_if<glm::vec4>(&value);
            if (!v) return false;
            o.*field = *v;
        } else {
            auto* v = std::get_if<F>(&value);
            if (!v) return false;
            o.*field = *v;
        }
        return true;
    };
}

// Applies a record's values to a copy first, so that a value of the wrong kind changes nothing; names the
// record does not know are skipped.
template <class R>
bool ApplyRecord(R& into, const FieldValue& value, const Members<R>& members) {
    auto* record = std::get_if<FieldRecord>(&value);
    if (!record) return false;
    R copy = into;
    for (const auto& [name, item] : record->fields) {
        auto it = members.find(name);
        if (it != members.end() && !it->second(copy, item)) return false;
    }
    into = std::move(copy);
    return true;
}

template <class O, class R>
MemberSetter<O> Nested(R O::*field, Members<R> members) {
    return [field, members = std::move(members)](O& o, const FieldValue& value) {
        return ApplyRecord(o.*field, value, members);
    };
}

// A list of records; the saved list replaces the member's elements.
template <class O, class E>
MemberSetter<O> ListOf(std::vector<E> O::*field, Members<E> members) {
    return [field, members = std::move(members)](O& o, const FieldValue& value) {
        auto* list = std::get_if<FieldList>(&value);
        if (!list) return false;
        std::vector<E> items;
        items.reserve(list->items.size());
        for (const auto& item : list->items)
            if (!ApplyRecord(items.emplace_back(), item, members)) return false;
        o.*field = std::move(items);
        return true;
    };
}

// A member pointing at an object of the template (see ObjectReference); refuses a reference to an object of
// another kind (a material where a node belongs).
template <class O, class X>
MemberSetter<O> Ref(Handle<X> O::*field) {
    return [field](O& o, const FieldValue& value) {
        auto* ref = std::get_if<ObjectReference>(&value);
        X* object = ref ? dynamic_cast<X*>(ref->object) : nullptr;
        if (!object) return false;
        o.*field = Handle<X>(object);
        return true;
    };
}

// The scene object of a node reference ({"$node": path}); nullptr for any other value.
inline SceneObject* NodeObjectOf(const FieldValue& value) {
    auto* ref = std::get_if<ObjectReference>(&value);
    auto* node = ref && ref->kind == ObjectReference::Kind::Node ? dynamic_cast<Component*>(ref->object) : nullptr;
    return node ? node->sceneObject() : nullptr;
}

// The first component of kind X on the node a reference names; nullptr when it has none.
template <class X>
X* NodeComponentOf(const FieldValue& value) {
    SceneObject* object = NodeObjectOf(value);
    return object ? object->template GetComponent<X>() : nullptr;
}

// A list whose every item `of` turns into an object; the saved list replaces the member's elements, and an
// item it cannot turn refuses the whole list.
template <class O, class X, class Of>
MemberSetter<O> ListBy(std::vector<Handle<X>> O::*field, Of of) {
    return [field, of](O& o, const FieldValue& value) {
        auto* list = std::get_if<FieldList>(&value);
        if (!list) return false;
        std::vector<Handle<X>> items;
        items.reserve(list->items.size());
        for (const auto& item : list->items) {
            X* object = of(item);
            if (!object) return false;
            items.emplace_back(object);
        }
        o.*field = std::move(items);
        return true;
    };
}

// A member pointing at a component of a node of the template ({"$node": path}): the node's first component
// of that kind; refuses a node without one.
template <class O, class X>
MemberSetter<O> NodeComponent(Handle<X> O::*field) {
    return [field](O& o, const FieldValue& value) {
        X* component = NodeComponentOf<X>(value);
        if (!component) return false;
        o.*field = Handle<X>(component);
        return true;
    };
}

// A list of such references (objects of the template: materials, assets, transforms).
template <class O, class X>
MemberSetter<O> RefList(std::vector<Handle<X>> O::*field) {
    return ListBy(field, [](const FieldValue& item) -> X* {
        auto* ref = std::get_if<ObjectReference>(&item);
        return ref ? dynamic_cast<X*>(ref->object) : nullptr;
    });
}

// A field older templates saved as a path (a text) and newer ones as a reference: a text goes into `path`,
// anything else to `reference`.
template <class O>
MemberSetter<O> PathOrReference(std::string O::*path, MemberSetter<O> reference) {
    return [path, reference = std::move(reference)](O& o, const FieldValue& value) {
        if (auto* text = std::get_if<std::string>(&value)) {
            o.*path = *text;
            return true;
        }
        return reference(o, value);
    };
}

// A member pointing at a node's scene object ({"$node": path}): what templates name an object template or
// a spawned object by, when the template carries it as one of its own nodes.
template <class O>
MemberSetter<O> NodeObject(Handle<SceneObject> O::*field) {
    return [field](O& o, const FieldValue& value) {
        SceneObject* object = NodeObjectOf(value);
        if (!object) return false;
        o.*field = Handle<SceneObject>(object);
        return true;
    };
}

// A list of nodes' scene objects; the saved list replaces the member's elements.
template <class O>
MemberSetter<O> NodeObjectList(std::vector<Handle<SceneObject>> O::*field) {
    return ListBy(field, &NodeObjectOf);
}

// A list of components of nodes of the template (see NodeComponent).
template <class O, class X>
MemberSetter<O> NodeComponentList(std::vector<Handle<X>> O::*field) {
    return ListBy(field, &NodeComponentOf<X>);
}

// A list of simple values (see Value); the saved list replaces the member's elements. Two to four numbers
// read as a vector, so a short list of numbers is taken from one too.
template <class O, class F>
MemberSetter<O> ValueList(std::vector<F> O::*field) {
    return [field](O& o, const FieldValue& value) {
        struct Box {
            F item{};
        };
        const MemberSetter<Box> one = Value(&Box::item);
        std::vector<FieldValue> items;
        if (auto* list = std::get_if<FieldList>(&value)) {
            items = list->items;
        } else if constexpr (std::is_arithmetic_v<F> || std::is_enum_v<F>) {
            if (auto* v2 = std::get_if<glm::vec2>(&value))
                items = {double(v2->x), double(v2->y)};
            else if (auto* v3 = std::get_if<glm::vec3>(&value))
                items = {double(v3->x), double(v3->y), double(v3->z)};
            else if (auto* v4 = std::get_if<glm::vec4>(&value))
                items = {double(v4->x), double(v4->y), double(v4->z), double(v4->w)};
            else
                return false;
        } else {
            return false;
        }
        std::vector<F> out;
        out.reserve(items.size());
        for (const auto& item : items) {
            Box box;
            if (!one(box, item)) return false;
            out.push_back(std::move(box.item));
        }
        o.*field = std::move(out);
        return true;
    };
}

template <class T>
ComponentRegistry::Setter OfComponent(MemberSetter<T> setter) {
    return [setter = std::move(setter)](Component& c, const FieldValue& value) {
        return setter(static_cast<T&>(c), value);
    };
}

// A component's member of a simple kind (see Value).
template <class T, class F>
ComponentRegistry::Setter Member(F T::*field) {
    return OfComponent<T>(Value(field));
}

template <class T>
ComponentRegistry::Type& Add(ComponentRegistry& r, const char* name) {
    return r.Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace engine::fields
