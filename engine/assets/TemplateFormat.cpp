/*
 * Turns JSON text into a tree of template scene objects, or into an error message. RestoreTemplate
 * reads the materials and assets into a Restore record, then Build walks the nodes from parent to
 * child, with Fill setting up each object and AddComponents making its components. Fields that
 * hold references wait in a queue until the walk is done, then Resolve finds their objects and
 * ApplyField sets them. Malformed input throws through Fail, and RestoreTemplate catches it and
 * destroys the half-made tree.
 */
#include "engine/assets/TemplateFormat.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

using nlohmann::json;

// A type of its own lets ReadAssets tell an error that already names its place from one thrown by
// an asset reader.
struct BadTemplate : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The place goes in front, as in "/materials: must be an array". Being noreturn, it lets FieldOf
// end on a call to it without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw BadTemplate(where + ": " + what); }

// The length must match exactly: [1, 2] is refused for N = 3, not padded with zero. Whole numbers
// are accepted and become floats.
template <int N>
glm::vec<N, float> VectorOf(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != N) Fail(where, fmt::format("expected an array of {} numbers", N));
    glm::vec<N, float> out(0.0f);
    for (int i = 0; i < N; ++i) {
        if (!v[i].is_number()) Fail(where, fmt::format("expected an array of {} numbers", N));
        out[i] = v[i].get<float>();
    }
    return out;
}

// True for an empty array, so the caller must check the size itself.
bool AllNumbers(const json& v) {
    for (const auto& item : v)
        if (!item.is_number()) return false;
    return true;
}

// A one-key record {"$node": text}, {"$material": text} or {"$asset": text} inside a template; other formats
// have no objects to point at and read it as a record.
bool ReferenceOf(const json& v, ObjectReference& out) {
    // Exactly one key is required: {"$node": "a", "x": 1} stays a record, as does a single unknown
    // key. Only the kind and name are filled here; Resolve finds the object later.
    if (v.size() != 1) return false;
    auto it = v.begin();
    if (!it.value().is_string()) return false;
    if (it.key() == "$node")
        out.kind = ObjectReference::Kind::Node;
    else if (it.key() == "$material")
        out.kind = ObjectReference::Kind::Material;
    else if (it.key() == "$asset")
        out.kind = ObjectReference::Kind::Asset;
    else
        return false;
    out.name = it.value().get<std::string>();
    return true;
}

// Turns one JSON value into a field value, calling itself for the items of lists and records.
// Numbers become doubles, so 3 and 3.0 are the same to a setter. With references off, {"$node":
// "a"} is a record with a field called "$node".
FieldValue FieldOf(const json& v, const std::string& where, int depth, bool references) {
    // Bounds the recursion here and also in HasReference and Resolve, which walk the same values.
    // Counting from 0, a value inside 32 lists is still read and one inside 33 is refused.
    if (depth > 32) Fail(where, "the field value is nested too deeply");
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    if (v.is_array()) {
        // Two to four numbers are a vector (positions, colours); any other array is a list.
        if (v.size() >= 2 && v.size() <= 4 && AllNumbers(v)) {
            switch (v.size()) {
                case 2: return VectorOf<2>(v, where);
                case 3: return VectorOf<3>(v, where);
                default: return VectorOf<4>(v, where);
            }
        }
        // Here come [5], [1, "a"], five or more numbers and the empty array. The items' places
        // carry their index, as in "speed[2]", so an error deep inside can be found.
        FieldList list;
        list.items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            list.items.push_back(FieldOf(v[i], fmt::format("{}[{}]", where, i), depth + 1, references));
        return list;
    }
    if (v.is_object()) {
        if (ObjectReference ref; references && ReferenceOf(v, ref)) return ref;
        FieldRecord record;
        for (auto it = v.begin(); it != v.end(); ++it)
            record.fields.emplace_back(it.key(), FieldOf(it.value(), where + "/" + it.key(), depth + 1, references));
        return record;
    }
    // A JSON null ends up here, so a field with no value must be left out, not written as null.
    Fail(where, "a field value must be a bool, a number, a text, a vector of 2 to 4 numbers, a list or a record");
}

// Returns nullptr for a missing key, which callers take as "not given", and refuses a key of the
// wrong kind. A key set to null counts as the wrong kind.
const json* Member(const json& node, const char* key, json::value_t kind, const char* kindName,
                   const std::string& where) {
    auto it = node.find(key);
    if (it == node.end()) return nullptr;
    // The parser stores 5 as an unsigned number, which is not number_integer, so the wider test is
    // needed to accept it. 5.0 is a float and fails as a whole number, while 5 passes where a
    // float is asked for.
    bool ok = it->type() == kind || (kind == json::value_t::number_float && it->is_number()) ||
              (kind == json::value_t::number_integer && it->is_number_integer());
    if (!ok) Fail(where, fmt::format("\"{}\" must be {}", key, kindName));
    return &*it;
}

// Searches nested lists and records too, as one reference at any level makes the whole field wait.
bool HasReference(const FieldValue& value) {
    if (std::holds_alternative<ObjectReference>(value)) return true;
    if (auto* list = std::get_if<FieldList>(&value)) {
        for (const auto& item : list->items)
            if (HasReference(item)) return true;
    } else if (auto* record = std::get_if<FieldRecord>(&value)) {
        for (const auto& [name, item] : record->fields)
            if (HasReference(item)) return true;
    }
    return false;
}

// What a template makes besides its tree (materials, their shaders, carried assets) lives as long as the
// process, as a loaded bundle's would: copies of the template and whatever the scripts handed them keep
// pointing at it after the template goes.
std::vector<std::unique_ptr<Object>>& KeptTemplateObjects() {
    // Allocated and never deleted, so no destructor runs on these objects at process exit either.
    static auto* objects = new std::vector<std::unique_ptr<Object>>();
    return *objects;
}

// What one restore gathers: the template's materials and assets by name and the fields that name objects,
// set once the whole tree exists (a reference may name a node further down).
struct Restore {
    const ComponentRegistry& registry;
    // The maps hold plain pointers to objects owned by made. Growth of made moves only the owners,
    // so the pointers stay good.
    std::map<std::string, Material*, std::less<>> materials;
    std::map<std::string, Object*, std::less<>> assets;
    // Kept only once the whole tree is read: a refused tree leaves none of them behind.
    std::vector<std::unique_ptr<Object>> made;
    // A field to set later. The component belongs to its scene object, so an entry is usable only
    // while the tree stands; type, field and where are kept to find the setter again and to word
    // errors.
    struct Pending {
        Component* component;
        std::string type, field, where;
        FieldValue value;
    };
    std::vector<Pending> pending;
};

// An unknown field, or a value of a kind the setter does not take, costs only that field and a
// warning. A number out of range refuses the whole tree.
void ApplyField(const ComponentRegistry::Type& entry, Component& made, const std::string& typeName,
                const std::string& name, const FieldValue& value, const std::string& at) {
    auto setter = entry.fields.find(name);
    if (setter == entry.fields.end()) {
        Log::WarningF("template {}: component \"{}\" has no field \"{}\"; skipped", at, typeName, name);
    } else {
        bool taken = false;
        try {
            taken = setter->second(made, value);
        } catch (const fields::NumberOutOfRange& e) {
            Fail(at, fmt::format("field \"{}\" of component \"{}\": {}", name, typeName, e.what()));
        }
        if (!taken)
            Log::WarningF("template {}: field \"{}\" of component \"{}\" does not take that kind of value; skipped", at,
                          name, typeName);
    }
}

// Fills in the object of each reference in place, down through lists and records. It needs the
// full tree and both maps, since a name not found refuses the template.
void Resolve(FieldValue& value, Transform& root, const Restore& restore, const std::string& where) {
    if (auto* ref = std::get_if<ObjectReference>(&value)) {
        if (ref->kind == ObjectReference::Kind::Node) {
            // The empty path is the root itself.
            ref->object = ref->name.empty() ? &root : root.Find(ref->name);
            if (!ref->object) Fail(where, fmt::format("no node \"{}\" in the template", ref->name));
        } else if (ref->kind == ObjectReference::Kind::Material) {
            auto it = restore.materials.find(ref->name);
            if (it == restore.materials.end())
                Fail(where, fmt::format("no material \"{}\" in the template", ref->name));
            ref->object = it->second;
        } else {
            auto it = restore.assets.find(ref->name);
            if (it == restore.assets.end()) Fail(where, fmt::format("no asset \"{}\" in the template", ref->name));
            ref->object = it->second;
        }
    } else if (auto* list = std::get_if<FieldList>(&value)) {
        for (auto& item : list->items) Resolve(item, root, restore, where);
    } else if (auto* record = std::get_if<FieldRecord>(&value)) {
        for (auto& [name, item] : record->fields) Resolve(item, root, restore, where);
    }
}

void ReadMaterials(const json& doc, Restore& restore) {
    auto it = doc.find("materials");
    if (it == doc.end()) return;
    if (!it->is_array()) Fail("/materials", "must be an array");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& m = (*it)[i];
        std::string at = fmt::format("/materials[{}]", i);
        if (!m.is_object()) Fail(at, "a material must be an object");
        const json* name = Member(m, "name", json::value_t::string, "a text", at);
        if (!name) Fail(at, "a material needs a \"name\"");
        const json* queue = Member(m, "renderQueue", json::value_t::number_integer, "a whole number", at);
        std::string n = name->get<std::string>();
        // References look materials up by name alone, so a second one of the same name would be
        // ambiguous.
        if (restore.materials.count(n)) Fail(at, fmt::format("a second material \"{}\"", n));
        const json* floats = Member(m, "floats", json::value_t::object, "an object", at);
        Shader* shader = nullptr;
        if (floats) {
            // A shader of the material's own declares the properties, so that they can be read and set.
            auto made = Shader::Create("Template/" + n, {});
            for (auto f = floats->begin(); f != floats->end(); ++f) {
                if (!f->is_number()) Fail(at + "/floats/" + f.key(), "must be a number");
                // The number becomes the property's default, which Material::Read falls back to,
                // so the material needs no entry of its own.
                made->AddFloat(f.key(), f->get<float>());
            }
            // The pointer is taken before ownership moves to restore.made, where the shader stays
            // alive for the material below.
            shader = made.get();
            restore.made.push_back(std::move(made));
        }
        auto made = Material::Create(n, shader, queue ? queue->get<int32_t>() : -1);
        restore.materials.emplace(n, made.get());
        restore.made.push_back(std::move(made));
    }
}

// The engine's own asset kinds that are their bytes and nothing more (meshes, textures, clips, texts): a
// template carries one without a reader of its own, its bytes given as "text".
std::optional<AssetKind> PlainAssetKind(std::string_view typeName) {
    static constexpr AssetKind plain[] = {AssetKind::Mesh,      AssetKind::Texture,   AssetKind::Texture2D,
                                          AssetKind::Cubemap,   AssetKind::Sprite,    AssetKind::AnimationClip,
                                          AssetKind::AudioClip, AssetKind::TextAsset, AssetKind::Avatar,
                                          AssetKind::AvatarMask};
    // The type text must equal the kind's name exactly, case included.
    for (AssetKind kind : plain)
        if (KindName(kind) == typeName) return kind;
    return std::nullopt;
}

// Without fields the asset is made from no bytes. The exception thrown here names no place;
// ReadAssets adds it.
std::unique_ptr<Object> PlainAsset(AssetKind kind, const std::string& name, const FieldRecord& fields) {
    std::vector<uint8_t> bytes;
    for (const auto& [key, value] : fields.fields) {
        auto* text = std::get_if<std::string>(&value);
        if (key != "text" || !text)
            throw engine::FormatException(fmt::format("a {} takes only a \"text\"", KindName(kind)));
        bytes.assign(text->begin(), text->end());
    }
    return CreateAsset(kind, name, std::move(bytes));
}

void ReadAssets(const json& doc, Restore& restore) {
    auto it = doc.find("assets");
    if (it == doc.end()) return;
    if (!it->is_array()) Fail("/assets", "must be an array");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& a = (*it)[i];
        std::string at = fmt::format("/assets[{}]", i);
        if (!a.is_object()) Fail(at, "an asset must be an object");
        const json* type = Member(a, "type", json::value_t::string, "a text", at);
        if (!type) Fail(at, "an asset needs a \"type\"");
        const json* name = Member(a, "name", json::value_t::string, "a text", at);
        if (!name) Fail(at, "an asset needs a \"name\"");
        const json* fields = Member(a, "fields", json::value_t::object, "an object", at);
        const std::string typeName = type->get<std::string>(), n = name->get<std::string>();
        // A registered reader goes first, so it takes over even for a name that is also one of the
        // plain kinds.
        const ComponentRegistry::AssetReader* reader = restore.registry.FindAsset(typeName);
        if (!reader && !PlainAssetKind(typeName)) Fail(at, fmt::format("unknown asset type \"{}\"", typeName));
        if (restore.assets.count(n)) Fail(at, fmt::format("a second asset \"{}\"", n));
        FieldRecord record;
        // References are off, since assets are read before any node exists. Depth starts at 1
        // because the record itself is the outer level.
        if (fields)
            for (auto f = fields->begin(); f != fields->end(); ++f)
                record.fields.emplace_back(f.key(), FieldOf(f.value(), at + "/" + f.key(), 1, false));
        std::unique_ptr<Object> asset;
        try {
            // The optional can be read unchecked: the test above refused a type with neither a
            // reader nor a plain kind.
            asset = reader ? (*reader)(n, record) : PlainAsset(*PlainAssetKind(typeName), n, record);
        } catch (const BadTemplate&) {
            // Passed on as it is; going through Fail below would put a second place in front of
            // the message.
            throw;
        } catch (const std::exception& e) {
            Fail(at, e.what());
        }
        if (!asset) Fail(at, fmt::format("asset type \"{}\" made nothing", typeName));
        restore.assets.emplace(n, asset.get());
        restore.made.push_back(std::move(asset));
    }
}

// Makes the components of one object in list order. Plain fields are set at once, before the
// component is attached, and fields with references are queued for the end of the restore.
void AddComponents(SceneObject& object, const json& list, Restore& restore, const std::string& where) {
    const ComponentRegistry& registry = restore.registry;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        std::string at = fmt::format("{}/components[{}]", where, i);
        if (!c.is_object()) Fail(at, "a component must be an object");
        const json* type = Member(c, "type", json::value_t::string, "a text", at);
        if (!type) Fail(at, "a component needs a \"type\"");
        const json* fields = Member(c, "fields", json::value_t::object, "an object", at);
        const std::string typeName = type->get<std::string>();
        const ComponentRegistry::Type* entry = registry.Find(typeName);
        // Check the values before making anything so that a malformed one refuses the tree.
        std::vector<std::pair<std::string, FieldValue>> values;
        if (fields) {
            for (auto it = fields->begin(); it != fields->end(); ++it)
                values.emplace_back(it.key(), FieldOf(it.value(), at + "/" + it.key(), 0, true));
        }
        // Comes after the fields were read, so a malformed value refuses the tree even under a
        // type that is then skipped.
        if (!entry) {
            Log::WarningF("template {}: unknown component type \"{}\" skipped", at, typeName);
            continue;
        }
        std::unique_ptr<Component> made = entry->factory ? entry->factory() : nullptr;
        if (!made) Fail(at, fmt::format("component type \"{}\" made no component", typeName));
        // Stays usable after made is moved into the object, and is what the queued fields point
        // at.
        Component* component = made.get();
        std::vector<Restore::Pending> later;
        for (auto& [name, value] : values) {
            if (HasReference(value))
                later.push_back({component, typeName, name, at, std::move(value)});
            else
                ApplyField(*entry, *made, typeName, name, value, at);
        }
        // The local queue joins restore.pending only after this succeeds, so entries there belong
        // to attached components.
        if (!object.AddComponent(std::move(made))) Fail(at, "the component could not be attached");
        for (auto& p : later) restore.pending.push_back(std::move(p));
    }
}

void Fill(SceneObject& object, const json& node, Restore& registry, const std::string& where) {
    if (const json* tag = Member(node, "tag", json::value_t::string, "a text", where))
        object.SetTag(tag->get<std::string>());
    if (const json* layer = Member(node, "layer", json::value_t::number_integer, "a whole number", where)) {
        // Read as 64 bits so that the range check sees the real number: 4294967296 cut to 32 bits
        // would be 0 and pass.
        int64_t l = layer->get<int64_t>();
        if (l < 0 || l > 31) Fail(where, "\"layer\" must be 0..31");
        object.SetLayer(static_cast<int>(l));
    }
    if (const json* active = Member(node, "active", json::value_t::boolean, "a bool", where))
        object.SetActive(active->get<bool>());
    Transform* t = object.transform();
    if (auto it = node.find("position"); it != node.end()) t->SetLocalPosition(VectorOf<3>(*it, where + "/position"));
    if (auto it = node.find("rotation"); it != node.end()) {
        glm::vec4 q = VectorOf<4>(*it, where + "/rotation");
        // Four zeros describe no rotation and cannot be scaled to unit length.
        if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0) Fail(where + "/rotation", "a rotation cannot be all zeros");
        // The file order is x, y, z, w but this constructor takes w first: [0, 0, 0, 1] becomes
        // quat(1, 0, 0, 0), no rotation.
        t->SetLocalRotation(glm::quat(q.w, q.x, q.y, q.z));
    }
    if (auto it = node.find("scale"); it != node.end()) t->SetLocalScale(VectorOf<3>(*it, where + "/scale"));
    // Last, so the tag, layer, active state and transform are in place before the first component
    // is attached.
    if (const json* comps = Member(node, "components", json::value_t::array, "an array", where))
        AddComponents(object, *comps, registry, where);
}

// Also the check that the node is an object at all, which Fill and Build rely on, so it must run
// before them.
std::string NameOf(const json& node, const std::string& where) {
    if (!node.is_object()) Fail(where, "an object entry must be a JSON object");
    const json* name = Member(node, "name", json::value_t::string, "a text", where);
    if (!name) Fail(where, "an object needs a \"name\"");
    return name->get<std::string>();
}

// Finishes a node before making its children, so a child is created under a parent that already
// has its transform and components.
void Build(SceneObject& object, const json& node, Restore& registry, const std::string& where, int depth) {
    // The root is depth 0, so 256 levels below it are allowed and the next is refused before the
    // recursion goes further.
    if (depth > 256) Fail(where, "the tree is nested too deeply");
    Fill(object, node, registry, where);
    const json* children = Member(node, "children", json::value_t::array, "an array", where);
    if (!children) return;
    for (size_t i = 0; i < children->size(); ++i) {
        const json& c = (*children)[i];
        // Places grow along the path, as in "/Root/children[1]/components[0]".
        std::string at = fmt::format("{}/children[{}]", where, i);
        SceneObject* child = SceneObject::Create(NameOf(c, at), object.transform());
        Build(*child, c, registry, at, depth + 1);
    }
}

}  // namespace

FieldValue ReadFieldValue(const nlohmann::json& value, const std::string& where) {
    return FieldOf(value, where, 0, false);
}

TemplateRestoreResult RestoreTemplate(std::string_view text, const ComponentRegistry& registry) {
    TemplateRestoreResult result;
    if (text.empty()) {
        result.error = "template is empty";
        return result;
    }
    // With the last argument false the parser does not throw but returns a discarded value, tested
    // next.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = "template is not valid JSON";
        return result;
    }
    SceneObject* root = nullptr;
    // Outside the try: a refused tree is destroyed while what it was made with still exists.
    Restore restore{registry, {}, {}, {}, {}};
    try {
        // Runs first because it proves the document is an object before the readers look up keys
        // in it. Materials and assets follow, and a failure there leaves root null with nothing to
        // destroy.
        const std::string name = NameOf(doc, "/");
        ReadMaterials(doc, restore);
        ReadAssets(doc, restore);
        root = SceneObject::CreateTemplate(name);
        Build(*root, doc, restore, "/" + root->name(), 0);
        // Entries run in the order they were queued. Resolve must come first, as the setter reads
        // the objects it fills in.
        for (auto& p : restore.pending) {
            Resolve(p.value, *root->transform(), restore, p.where + "/" + p.field);
            // Find cannot come back empty here: only components whose type was found were queued.
            ApplyField(*restore.registry.Find(p.type), *p.component, p.type, p.field, p.value, p.where);
        }
        // Ownership moves last, so a failure in an earlier step leaves the made objects in
        // restore, which frees them on return.
        for (auto& object : restore.made) KeptTemplateObjects().push_back(std::move(object));
    } catch (const std::exception& e) {
        if (root) DestroyImmediate(root);
        result.error = std::string("bad template: ") + e.what();
        return result;
    }
    result.root = root;
    return result;
}

}  // namespace engine
