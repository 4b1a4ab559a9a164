#include <memory>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "foundation/shader/ShaderCollection.h"

using namespace ShaderVariantCollector;

namespace {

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
    EXPECT_EQ(nullptr, collection->GetShaderVariantCollections()[0]);
    Fixture::b = nullptr;
    engine::World::Reset();
}
