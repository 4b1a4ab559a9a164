// What the scripts see: the error counts and the loader's download-list answer (true when not listed).
#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/script/LuaState.h"

namespace ab = YarvGame::AssetBundleModule;

namespace {

TEST(ScriptFacing, ErrorCountsAndDownloadListAnswer) {
    ab::AssetBundleManager::SetPartFactories(
        {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
    ASSERT_NE(ab::AssetBundleLoader::Get(), nullptr);
    ab::DownloadErrorEntityManager::Instance().Clear();

    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"(
        local errors = DownloadErrorEntityManager.Instance
        limit = errors.maxRetry
        for i = 1, 5 do errors:Add("x.ab") end
        atLimit = errors:CheckIsMaxRetry()
        errors:Clear()
        cleared = errors:CheckIsMaxRetry()
        local loader = YarvGame.AssetBundleModule.AssetBundleLoader.Get()
        notListed = loader:IsInDownLoadList("x.ab")
        progress = loader:GetDownLoadFileInfo("x.ab")
    )");
    EXPECT_EQ(lua.GetPath("limit").AsNumber(), 5);
    EXPECT_TRUE(lua.GetPath("atLimit").AsBool());
    EXPECT_FALSE(lua.GetPath("cleared").AsBool());
    EXPECT_TRUE(lua.GetPath("notListed").AsBool());
    EXPECT_EQ(lua.GetPath("progress").AsNumber(), 0);

    ab::AssetBundleManager::DestroyForTests();
    ab::AssetBundleManager::SetPartFactories({});
}

}  // namespace
