#pragma once
// The rows of the reachability check: what the game's data puts on templates, and what its scripts call,
// each row written from what the data and the scripts need, never read off the registrations. One rows file
// per top folder (<folder>_rows.cpp) fills that folder's two tables; reachable_test.cpp runs them all in a
// program that links what the client links.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace reachable {

// One authored field: the value the template saves for it (JSON, as the template format writes it) and
// how to see that it arrived. `check` runs on the restored component with EXPECT_* inside; it gets the
// template's root too, to compare references against the nodes, materials and assets they name.
// A field left out on purpose keeps its row with the reason in `leftOut` and is not saved.
struct Field {
    using Check = std::function<void(engine::Component& component, engine::SceneObject& root)>;
    Field(std::string name, std::string json, Check check, std::string leftOut = {})
        : name(std::move(name)), json(std::move(json)), check(std::move(check)), leftOut(std::move(leftOut)) {}

    std::string name;
    std::string json;
    Check check;
    std::string leftOut;
};

// A number or flag member that must arrive as saved.
template <class C, class M>
Field Number(const char* name, M C::*member, double expected) {
    return {name, std::to_string(expected), [member, expected](engine::Component& c, engine::SceneObject&) {
                EXPECT_DOUBLE_EQ(double(static_cast<C&>(c).*member), expected);
            }};
}
template <class C>
Field Flag(const char* name, bool C::*member, bool expected) {
    return {name, expected ? "true" : "false", [member, expected](engine::Component& c, engine::SceneObject&) {
                EXPECT_EQ(static_cast<C&>(c).*member, expected);
            }};
}

// A component type some template, prefab, scene or panel carries. The driver restores
//   { "name": "Row", "materials": <materials>, "assets": <assets>, "children": <children>,
//     "components": [ { "type": <type>, "fields": { every field } }, <siblings...> ] }
// (the optional parts left out when empty), finds the row's component on the root, runs every field's
// check and fails on any line logged at warning level or above. It also adds the type by name from a script.
// A type left out on purpose says why in `leftOut` and is not restored.
struct ComponentRow {
    std::string type = {};
    std::vector<Field> fields = {};
    std::string children = {};   // a JSON array of child nodes (what node and component references name)
    std::string materials = {};  // a JSON array of the template's materials
    std::string assets = {};     // a JSON array of the template's carried assets
    std::string siblings = {};   // JSON objects of further root components, comma-separated
    std::string leftOut = {};    // non-empty: not registered, on purpose, for this reason
};

// A class (its dotted name as the scripts spell it) and the members they call or read; the driver walks
// them in the client's script state. A class left out on purpose says why.
// Members left out on purpose are listed with their reasons.
struct ScriptRow {
    using Reasons = std::vector<std::pair<std::string, std::string>>;
    ScriptRow(std::string name, std::vector<std::string> members, std::string leftOut = {}, Reasons leftOutMembers = {})
        : name(std::move(name)),
          members(std::move(members)),
          leftOut(std::move(leftOut)),
          leftOutMembers(std::move(leftOutMembers)) {}

    std::string name;
    std::vector<std::string> members;
    std::string leftOut;
    Reasons leftOutMembers;
};

using ComponentRows = std::vector<ComponentRow>;
using ScriptRows = std::vector<ScriptRow>;

// For the checks: the restored component as its type, and a node of the template by path ("" the root).
template <class T>
T& As(engine::Component& component) {
    return static_cast<T&>(component);
}
inline engine::Transform* Node(engine::SceneObject& root, const std::string& path) {
    return path.empty() ? root.transform() : root.transform()->Find(path);
}
inline engine::SceneObject* NodeObject(engine::SceneObject& root, const std::string& path) {
    engine::Transform* node = Node(root, path);
    return node ? node->sceneObject() : nullptr;
}

// One per rows file; a folder without rows yet gives empty tables.
ComponentRows FoundationComponentRows();
ScriptRows FoundationScriptRows();
ComponentRows HostComponentRows();
ScriptRows HostScriptRows();
ComponentRows NetComponentRows();
ScriptRows NetScriptRows();
ComponentRows AssetsComponentRows();
ScriptRows AssetsScriptRows();
ComponentRows StartupComponentRows();
ScriptRows StartupScriptRows();
ComponentRows SceneComponentRows();
ScriptRows SceneScriptRows();
ComponentRows ActorComponentRows();
ScriptRows ActorScriptRows();
ComponentRows DevscenesComponentRows();
ScriptRows DevscenesScriptRows();
ComponentRows TimelineComponentRows();
ScriptRows TimelineScriptRows();
ComponentRows TracksComponentRows();
ScriptRows TracksScriptRows();
ComponentRows RenderComponentRows();
ScriptRows RenderScriptRows();
ComponentRows EffectsComponentRows();
ScriptRows EffectsScriptRows();
ComponentRows AudioComponentRows();
ScriptRows AudioScriptRows();
ComponentRows PlatformComponentRows();
ScriptRows PlatformScriptRows();
ComponentRows UiComponentRows();
ScriptRows UiScriptRows();
ComponentRows UiWidgetsComponentRows();
ScriptRows UiWidgetsScriptRows();

}  // namespace reachable
