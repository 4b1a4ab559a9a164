// What the scripts see: the resource module, its pools and the named template pools, through the
// published classes.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/resource/YarvPrefabPool.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;

namespace {

// Runs Lua chunks against the published classes while the C++ side plays the host: it fills the
// fake loader, sets globals and delivers loads between chunks. Globals carry values from one chunk
// to the next, whereas a Lua local ends with its chunk. Lua asserts do the checking inside a
// chunk, and the C++ expectations cover the loader and the module afterwards. Classes must be
// published before the first chunk uses them.
class ScriptResources : public restest::ResourceTest {
protected:
    // Named pools are static and would outlive the test, so they are cleared before the base
    // fixture is taken down.
    void TearDown() override {
        YarvGame::YarvPrefabPool::Clear();
        ResourceTest::TearDown();
    }
};

TEST_F(ScriptResources, ScriptsLoadPoolSpawnAndRelease) {
    loader->AddTemplate("fx");
    LuaState lua;
    lua.PublishClasses();
    // The chunk refers to the parent object by the name root, so the global has to be set before
    // DoString.
    lua.SetGlobal("root", engine::LuaObject(root));
    // Only starts the loads. The callbacks fill the globals loaded and pool on delivery, which is
    // why the checks on them sit in a second chunk.
    lua.DoString(R"(
        local RM = YarvGame.ResourceModule
        ids = { RM.LoadPrefabAsync("fx", function(obj) loaded = obj end, false) }
        pool = nil
        ids[2] = RM.LoadPrefabAsyncAndCreatePool("fx", function(p) pool = p end, root)
    )");
    loader->DeliverAll();
    // Two loads were counted for "fx", so two releases are needed before CheckIsPreloadPrefab
    // turns false. In between, one object goes from active, count 1, back to available, count 1.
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
    // The pool is handed over through the global got, which stays nil until the template is
    // delivered.
    lua.DoString(R"(
        local P = YarvGame.YarvPrefabPool
        P.CreateAsync("bubble", 1, 5, function(p) got = p end, root)
    )");
    loader->DeliverAll();
    // UnSpwan is the published spelling, and scripts have to use it as it stands. Clear with a
    // name reports true for a pool that existed.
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

// The scripts read the host's message functions and put their own in front of them.
TEST_F(ScriptResources, ScriptsWrapTheHostMessageFunctions) {
    // The host functions below are static but capture this local by reference, so they must be
    // unset before the test returns.
    std::vector<std::string> calls;
    YarvGame::ResourceModule::messageOkCallBack = [&calls](YarvGame::ResourceMessageType type,
                                                           std::function<void()> ok) {
        calls.push_back("host ok " + std::to_string(static_cast<int>(type)));
        if (ok) ok();
    };
    YarvGame::ResourceModule::messageOkCancelCallBack = [&calls](YarvGame::ResourceMessageType, std::function<void()>,
                                                                 std::function<void()> cancel) {
        calls.push_back("host cancel");
        if (cancel) cancel();
    };
    // The second argument is ignored, so the script can pass nil for it.
    YarvGame::ResourceModule::assetsNeedUpdate = [&calls](int64_t size, std::function<void()>) {
        calls.push_back("host update " + std::to_string(size));
    };
    LuaState lua;
    lua.PublishClasses();
    // The host functions have to be installed before this chunk: it keeps them in hostOk and
    // hostCancel, then stores wrappers in their place. The enum is found under YarvGame and not
    // under ResourceModule.
    lua.DoString(R"(
        local RM = YarvGame.ResourceModule
        assert(RM.ResourceMessageType == nil)
        local hostOk, hostCancel = RM.messageOkCallBack, RM.messageOkCancelCallBack
        assert(type(hostOk) == "function" and type(hostCancel) == "function")
        RM.messageOkCallBack = function(msg, ok)
            seen = msg
            hostOk(msg, function() okRan = true; ok() end)
        end
        RM.messageOkCancelCallBack = function(msg, ok, cancel) hostCancel(msg, ok, cancel) end
        RM.assetsNeedUpdate(1024, nil)
        assert(YarvGame.ResourceMessageType.NetworkError == 3)
    )");
    bool okDone = false;
    bool cancelled = false;
    // The call goes from C++ into the Lua wrapper, which stores the type in seen and calls the
    // host function; that one runs the Lua closure, which sets okRan and finally calls the C++
    // lambda.
    YarvGame::ResourceModule::messageOkCallBack(YarvGame::ResourceMessageType::NetworkError,
                                                [&okDone] { okDone = true; });
    YarvGame::ResourceModule::messageOkCancelCallBack(
        YarvGame::ResourceMessageType::Unknown, [] {}, [&cancelled] { cancelled = true; });
    // The update comes first because the script called it while the chunk ran; the other two
    // entries come from the C++ calls after it. NetworkError is logged as 3.
    EXPECT_EQ(calls, (std::vector<std::string>{"host update 1024", "host ok 3", "host cancel"}));
    EXPECT_TRUE(okDone);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(lua.GetPath("seen").AsNumber(), 3);
    EXPECT_TRUE(lua.GetPath("okRan").AsBool());

    // An unset function must read as nil in the script, so the property shows the current C++
    // value and not the wrapper assigned earlier.
    YarvGame::ResourceModule::messageOkCallBack = nullptr;
    lua.DoString("assert(YarvGame.ResourceModule.messageOkCallBack == nil)");
    // The wrappers belong to the local LuaState, so they are dropped from the static members
    // before it is destroyed.
    YarvGame::ResourceModule::messageOkCancelCallBack = nullptr;
    YarvGame::ResourceModule::assetsNeedUpdate = nullptr;
}

TEST_F(ScriptResources, ScriptsMakeTheirOwnPoolAndResetTheModule) {
    loader->AddTemplate("fx");
    engine::SceneObject* prefab = engine::SceneObject::Create("fxTemplate");
    LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("prefab", engine::LuaObject(prefab));
    lua.SetGlobal("root", engine::LuaObject(root));
    // The 2 gives two objects ready at the start and the 4 is the capacity; one Spawn then makes
    // one active. With nil as the root, New raises an error, which pcall turns into false.
    lua.DoString(R"(
        local pool = YarvGame.SceneObjectPool.New("own", prefab, 2, false, root, false, 4)
        assert(pool.Name == "own" and pool:GetAvailableCount() == 2 and pool.maxCapcity == 4)
        assert(pool:Spawn({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 0, w = 1}) ~= nil)
        assert(pool:GetActiveCount() == 1)
        assert(not pcall(YarvGame.SceneObjectPool.New, "bad", prefab, 1, false, nil, false, 4))
        YarvGame.ResourceModule.LoadPrefabAsync("fx", nil, false)
    )");
    // The script's own pool takes no callback id; only the load of "fx" does.
    EXPECT_EQ(YarvGame::ResourceModule::LastCallBackID(), 1);
    lua.DoString("YarvGame.ResourceModule.Reset()");
    // The script only starts the reset; its effect is checked after a frame.
    Frame();
    // Back at 0, so the next load would get id 1. The load of "fx" was never delivered, yet its
    // count is gone as well.
    EXPECT_EQ(YarvGame::ResourceModule::LastCallBackID(), 0);
    EXPECT_FALSE(YarvGame::ResourceModule::CheckIsPreloadPrefab("fx"));
}

}  // namespace
