// What the game's data and scripts reach in the client: every component type a template carries is
// restored from a template with each authored field, and added by name from a script; every class and
// member the scripts use is found in the client's script state. The rows come from one file per folder
// (Rows.h); this program links what the client links and installs the folders as the client does.

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/wiring/Wiring.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/app/reachable/Rows.h"

namespace {

using reachable::ComponentRow;
using reachable::ScriptRow;

template <class Row>
struct Named {
    std::string folder;
    Row row;
};

// Every rows file, by its folder.
std::vector<Named<ComponentRow>> AllComponentRows() {
    std::vector<Named<ComponentRow>> all;
    auto add = [&](const char* folder, const reachable::ComponentRows& rows) {
        for (const auto& row : rows) all.push_back({folder, row});
    };
    add("foundation", reachable::FoundationComponentRows());
    add("host", reachable::HostComponentRows());
    add("net", reachable::NetComponentRows());
    add("assets", reachable::AssetsComponentRows());
    add("startup", reachable::StartupComponentRows());
    add("scene", reachable::SceneComponentRows());
    add("actor", reachable::ActorComponentRows());
    add("devscenes", reachable::DevscenesComponentRows());
    add("timeline", reachable::TimelineComponentRows());
    add("render", reachable::RenderComponentRows());
    add("effects", reachable::EffectsComponentRows());
    add("audio", reachable::AudioComponentRows());
    add("platform", reachable::PlatformComponentRows());
    add("tracks", reachable::TracksComponentRows());
    add("ui", reachable::UiComponentRows());
    add("ui_widgets", reachable::UiWidgetsComponentRows());
    return all;
}

std::vector<Named<ScriptRow>> AllScriptRows() {
    std::vector<Named<ScriptRow>> all;
    auto add = [&](const char* folder, const reachable::ScriptRows& rows) {
        for (const auto& row : rows) all.push_back({folder, row});
    };
    add("foundation", reachable::FoundationScriptRows());
    add("host", reachable::HostScriptRows());
    add("net", reachable::NetScriptRows());
    add("assets", reachable::AssetsScriptRows());
    add("startup", reachable::StartupScriptRows());
    add("scene", reachable::SceneScriptRows());
    add("actor", reachable::ActorScriptRows());
    add("devscenes", reachable::DevscenesScriptRows());
    add("timeline", reachable::TimelineScriptRows());
    add("render", reachable::RenderScriptRows());
    add("effects", reachable::EffectsScriptRows());
    add("audio", reachable::AudioScriptRows());
    add("platform", reachable::PlatformScriptRows());
    add("tracks", reachable::TracksScriptRows());
    add("ui", reachable::UiScriptRows());
    add("ui_widgets", reachable::UiWidgetsScriptRows());
    return all;
}

// A test name from a folder and a dotted or spaced name.
std::string TestName(const std::string& folder, const std::string& name) {
    std::string out = folder + "_";
    for (char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return out;
}

// The client's set-up, once for the program: its installers and a script state as the script host makes it.
class Client : public ::testing::Environment {
public:
    void SetUp() override {
        app::InstallBuiltFolders();
        lua = std::make_unique<engine::LuaState>();
        lua->PublishClasses();
    }
    void TearDown() override { lua.reset(); }
    static inline std::unique_ptr<engine::LuaState> lua;
};
const auto* const client = ::testing::AddGlobalTestEnvironment(new Client);

// The template a row describes (see ComponentRow).
std::string TemplateOf(const ComponentRow& row) {
    std::string fields;
    for (const auto& f : row.fields) {
        if (!f.leftOut.empty()) continue;
        if (!fields.empty()) fields += ", ";
        fields += fmt::format("\"{}\": {}", f.name, f.json);
    }
    std::string doc = R"({"name": "Row")";
    if (!row.materials.empty()) doc += ", \"materials\": " + row.materials;
    if (!row.assets.empty()) doc += ", \"assets\": " + row.assets;
    if (!row.children.empty()) doc += ", \"children\": " + row.children;
    doc += fmt::format(R"(, "components": [{{"type": "{}", "fields": {{{}}}}})", row.type, fields);
    if (!row.siblings.empty()) doc += ", " + row.siblings;
    return doc + "]}";
}

// The root's component the registry made for the row's type (the first of its dynamic type).
engine::Component* RowComponent(const engine::SceneObject& root, const engine::ComponentRegistry::Type& type) {
    std::unique_ptr<engine::Component> probe = type.factory();
    if (!probe) return nullptr;
    const std::type_info& wanted = typeid(*probe);
    for (size_t i = 0; i < root.componentCount(); ++i) {
        engine::Component* c = root.GetComponentAt(i);
        if (c && typeid(*c) == wanted) return c;
    }
    return nullptr;
}

// Rows print as their folder and name in a failure.
template <class Row>
void PrintTo(const Named<Row>& named, std::ostream* out) {
    if constexpr (std::is_same_v<Row, ComponentRow>)
        *out << named.folder << " " << named.row.type;
    else
        *out << named.folder << " " << named.row.name;
}

class ComponentTypes : public ::testing::TestWithParam<Named<ComponentRow>> {};

TEST_P(ComponentTypes, RestoreFromATemplateWithEveryAuthoredFieldAndAreAddedByName) {
    const ComponentRow& row = GetParam().row;
    if (!row.leftOut.empty()) GTEST_SKIP() << row.type << " is left out: " << row.leftOut;
    const engine::ComponentRegistry::Type* type = engine::ComponentRegistry::Default().Find(row.type);
    ASSERT_NE(type, nullptr) << row.type << " is not registered";
    for (const auto& f : row.fields) {
        if (!f.leftOut.empty()) continue;
        EXPECT_TRUE(type->fields.count(f.name)) << row.type << " declares no field " << f.name;
    }

    const std::string doc = TemplateOf(row);
    SCOPED_TRACE(doc);
    engine::TemplateRestoreResult restored;
    {
        engine::ScopedLogCapture log;
        restored = engine::RestoreTemplate(doc);
        for (const auto& line : log->Lines())
            if (line.level >= engine::LogLevel::Warning) ADD_FAILURE() << "logged: " << line.text;
    }
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::Component* component = RowComponent(*restored.root, *type);
    if (component == nullptr) {
        ADD_FAILURE() << row.type << " is not on the restored root";
    } else {
        for (const auto& f : row.fields) {
            if (!f.leftOut.empty() || !f.check) continue;
            SCOPED_TRACE("field " + f.name);
            f.check(*component, *restored.root);
        }
    }

    // A copy, as pools and spawns make them, keeps the component and its fields; its references point at the
    // copy's own nodes. Made under an inactive parent, so nothing of the copy wakes.
    engine::SceneObject* holder = engine::SceneObject::Create("ReachableCopies");
    holder->SetActive(false);
    {
        engine::ScopedLogCapture log;
        engine::SceneObject* copy = engine::Instantiate(restored.root, holder->transform());
        for (const auto& line : log->Lines())
            if (line.level >= engine::LogLevel::Warning) ADD_FAILURE() << "copying logged: " << line.text;
        ASSERT_NE(copy, nullptr);
        engine::Component* copied = RowComponent(*copy, *type);
        if (copied == nullptr) {
            ADD_FAILURE() << row.type << " is not on a copy of the template";
        } else {
            for (const auto& f : row.fields) {
                if (!f.leftOut.empty() || !f.check) continue;
                SCOPED_TRACE("field " + f.name + " of the copy");
                f.check(*copied, *copy);
            }
        }
    }
    engine::DestroyImmediate(holder);
    engine::DestroyImmediate(restored.root);

    // From a script: the same name gives a component of the type.
    Client::lua->DoString(fmt::format(R"(
        local o = engine.SceneObject.Create("ReachableByName")
        reachable_added = o:AddComponent("{}") ~= nil)",
                                      row.type));
    EXPECT_TRUE(Client::lua->GetPath("reachable_added").AsBool()) << "AddComponent(\"" << row.type << "\") gave nil";
    if (engine::SceneObject* made = engine::SceneObject::Find("ReachableByName")) engine::DestroyImmediate(made);
}

INSTANTIATE_TEST_SUITE_P(Rows, ComponentTypes, ::testing::ValuesIn(AllComponentRows()),
                         [](const auto& info) { return TestName(info.param.folder, info.param.row.type); });

class ScriptClasses : public ::testing::TestWithParam<Named<ScriptRow>> {};

TEST_P(ScriptClasses, AreInTheClientsScriptStateWithTheirMembers) {
    const ScriptRow& row = GetParam().row;
    if (!row.leftOut.empty()) GTEST_SKIP() << row.name << " is left out: " << row.leftOut;
    const engine::LuaClassInfo* info = engine::LuaClassRegistry::FindByName(row.name);
    ASSERT_NE(info, nullptr) << row.name << " is not published";
    EXPECT_FALSE(Client::lua->GetPath(row.name).IsNil()) << row.name << " is not in the script state";
    for (const std::string& member : row.members) {
        bool found = !Client::lua->GetPath(row.name + "." + member).IsNil();
        for (const engine::LuaClassInfo* c = info; c && !found; c = c->base) {
            for (const auto& [name, overloads] : c->methods) found |= name == member;
            for (const auto& [name, property] : c->properties) found |= name == member;
            for (const auto& [name, value] : c->constants) found |= name == member;
        }
        EXPECT_TRUE(found) << row.name << " has no member " << member;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptClasses, ::testing::ValuesIn(AllScriptRows()),
                         [](const auto& info) { return TestName(info.param.folder, info.param.row.name); });

}  // namespace
