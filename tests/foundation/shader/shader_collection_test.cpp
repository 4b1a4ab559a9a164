/*
 * Checks that a ShaderCollection component can be filled from two sources: a Lua script and a JSON
 * template. The script test parks raw pointers in static fields, publishes accessors for them, and
 * lets Lua read and then replace the list. The template test pastes variant text into one fixed
 * document, restores it, and inspects either the resulting component or the error.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "foundation/shader/ShaderCollection.h"
#include "foundation/shader/ShaderComponents.h"

using namespace ShaderVariantCollector;

namespace {

// Static because the published accessors capture nothing and must reach the pointers without an
// object. The pointers are borrowed: the test's unique_ptrs own both collections.
struct Fixture {
    static ShaderCollection* collection;
    static ShaderVariantCollection* a;
    static ShaderVariantCollection* b;
};
ShaderCollection* Fixture::collection = nullptr;
ShaderVariantCollection* Fixture::a = nullptr;
ShaderVariantCollection* Fixture::b = nullptr;

}  // namespace

YARV_LUA_PUBLISH(ShaderFixture) {
    engine::LuaClass<Fixture>("Test.ShaderFixture")
        .Static("Collection", [] { return Fixture::collection; })
        .Static("A", [] { return Fixture::a; })
        .Static("B", [] { return Fixture::b; });
}

TEST(ShaderCollectionTest, ScriptsReadAndReplaceTheList) {
    auto a = std::make_unique<ShaderVariantCollection>("ui.shadervariants");
    auto b = std::make_unique<ShaderVariantCollection>("actor.shadervariants");
    auto* holder = engine::SceneObject::Create("ShaderCollectionProxy");
    auto* collection = holder->AddComponent<ShaderCollection>();
    collection->shaderVariantCollections = {a.get()};
    Fixture::collection = collection;
    Fixture::a = a.get();
    Fixture::b = b.get();

    engine::LuaState lua;
    lua.PublishClasses();
    // Lua lists start at 1, so list[1] is vector element 0. The assignment puts B before A, which
    // lets the test see that order is kept, and rawequal skips any __eq metamethod, so same is
    // true only if both calls return one and the same Lua object.
    lua.DoString(R"(
        local c = Test.ShaderFixture.Collection()
        local list = c.shaderVariantCollections
        count = #list
        first = list[1].name
        c.shaderVariantCollections = { Test.ShaderFixture.B(), Test.ShaderFixture.A() }
        same = rawequal(c, Test.ShaderFixture.Collection())
    )");
    EXPECT_EQ(1, lua.GetPath("count").AsNumber());
    EXPECT_EQ("ui.shadervariants", lua.GetPath("first").AsString());
    EXPECT_TRUE(lua.GetPath("same").AsBool());
    ASSERT_EQ(2u, collection->shaderVariantCollections.size());
    EXPECT_EQ(b.get(), collection->shaderVariantCollections[0].Get());
    EXPECT_EQ(a.get(), collection->shaderVariantCollections[1].Get());

    b.reset();  // a destroyed asset reads as absent
    // Entry 0 keeps its place and reads as null, so callers have to test an element before using
    // it.
    EXPECT_EQ(nullptr, collection->GetShaderVariantCollections()[0]);
    Fixture::b = nullptr;
    engine::World::Reset();
}

// A template names the collections it carries; a collection record the reader cannot take refuses the
// whole template with the place it stands, instead of restoring a collection that prepares nothing.
TEST(ShaderCollectionTest, TemplatesCarryTheCollectionsTheyName) {
    engine::ComponentRegistry registry;
    RegisterShaderComponents(registry);
    // The argument is pasted in as raw JSON, so a case can supply something that is not a list.
    // The asset name and the $asset reference must stay equal, since the component finds its
    // collection by that name.
    auto doc = [](const std::string& variants) {
        return R"({"name": "Holder", "assets": [{"type": "ShaderVariantCollection", "name": "Battle",
                   "fields": {"variants": )" +
               variants + R"(}}], "components": [{"type": "ShaderCollection",
                   "fields": {"shaderVariantCollections": [{"$asset": "Battle"}]}}]})";
    };
    engine::TemplateRestoreResult good = engine::RestoreTemplate(
        doc(R"([{"shader": "Yarv/Toon", "keywords": ["_RIM"]}, {"shader": "Yarv/UI"}])"), registry);
    ASSERT_NE(good.root, nullptr) << good.error;
    auto list = good.root->GetComponent<ShaderCollection>()->GetShaderVariantCollections();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->variants.size(), 2u);
    EXPECT_EQ(list[0]->variants[0].keywords, std::vector<std::string>{"_RIM"});
    EXPECT_EQ(list[0]->variants[1].shader, "Yarv/UI");
    EXPECT_TRUE(list[0]->variants[1].keywords.empty());
    engine::DestroyImmediate(good.root);

    // Each row pairs bad input with a fragment the error has to contain: a missing shader, a
    // keyword that is a number, an unknown key, and a string in place of the list.
    const struct {
        const char* variants;
        const char* named;
    } refused[] = {
        {R"([{"keywords": ["_RIM"]}])", "variants[0] names no shader"},
        {R"([{"shader": "Yarv/Toon", "keywords": [3]}])", "variants[0].keywords[0]"},
        {R"([{"shader": "Yarv/Toon", "pass": 1}])", "\"pass\""},
        {R"("Yarv/Toon")", "variants must be a list"},
    };
    for (const auto& c : refused) {
        engine::TemplateRestoreResult bad = engine::RestoreTemplate(doc(c.variants), registry);
        EXPECT_EQ(bad.root, nullptr) << c.variants;
        EXPECT_NE(bad.error.find(c.named), std::string::npos) << bad.error;
    }
    engine::World::Reset();
}
