#pragma once
// Component types that saved object trees can name. Each type is registered under a name with a
// factory and a setter per named field; restoring a tree looks the type up here and feeds it the
// saved field values. Components made by a factory are attached without their static type, so a
// registered type overrides Component::Clone to be copied by Instantiate.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

struct FieldList;
struct FieldRecord;
class Object;

// A saved reference to an object of the same template: a node (`{"$node": "path/below/root"}`, its
// transform), one of the template's materials (`{"$material": "name"}`) or one of the assets it carries
// (`{"$asset": "name"}`). The template reader hands it to setters already resolved; `object` is never null
// there.
struct ObjectReference {
    enum class Kind { Node, Material, Asset };
    Kind kind = Kind::Node;
    std::string name;
    Object* object = nullptr;
};

// One saved field value: the simple kinds a template may carry, lists and nested records of them, and
// references to the template's own objects.
using FieldValue =
    std::variant<bool, double, std::string, glm::vec2, glm::vec3, glm::vec4, FieldList, FieldRecord, ObjectReference>;

struct FieldList {
    std::vector<FieldValue> items;
};

// Named values of a nested record.
struct FieldRecord {
    std::vector<std::pair<std::string, FieldValue>> fields;
};

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Returns false when the value is of a kind the field does not take.
    using Setter = std::function<bool(Component&, const FieldValue&)>;

    struct Type {
        Factory factory;
        std::map<std::string, Setter, std::less<>> fields;
    };

    // The registry templates are restored with by default.
    static ComponentRegistry& Default();

    // Registers (or replaces) a type; returns its entry so that fields can be added.
    Type& Register(std::string typeName, Factory factory);
    void AddField(std::string_view typeName, std::string fieldName, Setter setter);
    const Type* Find(std::string_view typeName) const;

    // Asset kinds of the layers above (configuration tables) that a template carries in its root "assets"
    // list: the reader makes one from its saved record and throws std::runtime_error for a record it cannot
    // take.
    using AssetReader = std::function<std::unique_ptr<Object>(const std::string& name, const FieldRecord& fields)>;
    void RegisterAsset(std::string typeName, AssetReader reader);
    const AssetReader* FindAsset(std::string_view typeName) const;

private:
    std::map<std::string, Type, std::less<>> types_;
    std::map<std::string, AssetReader, std::less<>> assets_;
};

}  // namespace engine
