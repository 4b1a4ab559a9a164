// What the scripts see: the resource module, its pools and the named template pools, through the
// published classes.

#include <gtest/gtest.h>

#include "assets/resource/YarvPrefabPool.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;

namespace {

class ScriptResources : public restest::ResourceTest {
protected:
    void TearDown() override {
        YarvGame::YarvPrefabPool::Clear();
        ResourceTest::TearDown();
    }
};

TEST_F(ScriptResources, ScriptsLoadPoolSpawnAndRelease) {
    loader->AddTemplate("fx");
    LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("root", engine::LuaObject(root));
    lua.DoString(R"(
        local RM = YarvGame.ResourceModule
        ids = { RM.LoadPrefabAsync("fx", function(obj) loaded = obj end, false) }
        pool = nil
        ids[2] = RM.LoadPrefabAsyncAndCreatePool("fx", function(p) pool = p end, root)
    )");
    loader->DeliverAll();
    lua.DoString(R"(
        assert(ids[1] == 1 and ids[2] == 2, "ids from 1")
        assert(loaded ~= nil, "template delivered")
        assert(YarvGame.ResourceModule.CheckIsPreloadPrefab("fx"))
        local go = pool:Spawn({x = 1, y = 2, z = 3}, {x = 0, y = 0, z = 0, w = 1})
        assert(pool:GetActiveCount() == 1)
        assert(pool:UnSpawn(go) and pool:GetAvailableCount() == 1)
        assert(pool.Name == "fx" and pool.IsCreateFromAB)
        YarvGame.ResourceModule.ReleaseResource("fx", false)
        YarvGame.ResourceModule.ReleaseResource("fx", false)
        assert(not YarvGame.ResourceModule.CheckIsPreloadPrefab("fx"))
    )");
    EXPECT_TRUE(loader->AllZero());
    // The pool went with the release: the scripts' handle to it reads as gone.
    EXPECT_THROW(lua.DoString("pool:GetAllCount()"), LuaException);
}

TEST_F(ScriptResources, ScriptsShareNamedPools) {
    loader->AddTemplate("bubble");
    LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("root", engine::LuaObject(root));
    lua.DoString(R"(
        local P = YarvGame.YarvPrefabPool
        P.CreateAsync("bubble", 1, 5, function(p) got = p end, root)
    )");
    loader->DeliverAll();
    lua.DoString(R"(
        local P = YarvGame.YarvPrefabPool
        assert(got ~= nil and P.Exist("bubble"))
        local go = P.Spawn("bubble")
        assert(go ~= nil)
        P.UnSpwan("bubble", go)
        assert(P.Clear("bubble") == true)
        assert(not P.Exist("bubble"))
    )");
}

}  // namespace
