#pragma once
// Object templates stored as JSON object trees, restored into template scene objects.
//
//   { "name": "Root", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//     "components": [ { "type": "Mover", "fields": { "speed": 2.5, "label": "a", "offset": [1, 2, 3] } } ],
//     "children": [ { ...same shape... } ] }
//
// Every key but "name" may be left out. Field values are bools, numbers, texts, arrays of 2..4 numbers
// (vectors), lists and records. A field may point at an object of the same template: {"$node": "a/b"} (the
// transform at that path below the root; "" the root), {"$material": "name"} (one of the root's
//   "materials": [ { "name": "Glow", "renderQueue": 3000, "floats": { "_Stencil": 0 } } ]
// made when the tree is read; "floats" names the number properties the material carries, with their
// values) or {"$asset": "name"} (one of the root's
//   "assets": [ { "type": "SomeTable", "name": "Names", "fields": { ... } } ]
// each made by the reader its type registered, ComponentRegistry::RegisterAsset, or, for the engine's plain
// kinds ("Mesh", "Texture", "Texture2D", "Cubemap", "Sprite", "AnimationClip", "AudioClip", "TextAsset", "Avatar",
// "AvatarMask"), made from its bytes, "fields": { "text": ... } or none; an unknown type refuses the tree). Such fields
// are set once the whole tree exists, and copies made with Instantiate point at their own nodes through the component's
// RemapReferences. A component type the registry does not know, or a field its type does not name, is logged and
// skipped; a reference to nothing and anything else malformed refuses the whole tree.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

namespace engine {

struct TemplateRestoreResult {
    SceneObject* root = nullptr;  // nullptr on error
    std::string error;            // why, when root is nullptr
};

// Restores the tree as template objects (never woken, never found by scene look-ups).
TemplateRestoreResult RestoreTemplate(std::string_view json,
                                      const ComponentRegistry& registry = ComponentRegistry::Default());

// One saved field value as templates take it; throws std::runtime_error naming `where` for a value of no
// such kind. Other formats that carry fields (timeline assets) read theirs with it.
FieldValue ReadFieldValue(const nlohmann::json& value, const std::string& where);

}  // namespace engine
