// What the scripts see of the bundles and resources: every script-facing class with the members it must
// publish.
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

// Hands one table of script class names and their members to CheckSurface and expects an empty
// string back. Any other text fails the test and is printed by EXPECT_EQ, so the result doubles as
// the report. The table is plain text and not tied to the C++ declarations: renaming a published
// member means changing its entry here, and the scripts that use it.
TEST(AssetsSurface, EveryScriptFacingMemberIsPublished) {
    // Names must be written exactly as published, including spellings such as Initalize,
    // EditorIntialize, UnSpwan and maxCapcity. Functions, properties and static fields stand side
    // by side in one list per class, and New stands for construction from a script, as in
    // SceneObjectPool.New.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvGame.AssetBundleModule.AssetBundleFileInfo", {
            "New", "assetBundleName", "internalName", "downloadLevel", "localHash", "downloadMD5", "downloadHash",
            "size", "abbLevel", "inAppAssetMark", "NeedDownload", "HasAbResToLocally", "ResetDownloadMark"}},
        {"DownloadErrorEntityManager", {"Instance", "maxRetry", "CheckIsMaxRetry", "Add", "Clear", "Print"}},
        {"YarvGame.ResourceModule", {
            "Initalize", "EditorIntialize", "GetInst", "SetInst", "GetPoolModule", "Reset", "ResourceLoadOk",
            "ResourceLoading", "LoadPrefabAsync", "LoadPrefabSync", "LoadPrefabAsyncAndCreatePool",
            "AddIfNotPreload", "CreateSceneObjectPool", "CloseCallBack", "ReleaseResource", "ReleasePool",
            "CheckIsPreloadPrefab", "LoadVideoClipAsync", "Print", "PreloadLog", "LoadStringFromConfigFile",
            "LoadConfig", "LoadMultiVersionConfig", "LoadMultiLngConfig", "LoadMultiVersionConfigBytes",
            "LoadMultiLngConfigBytes", "LoadConfigBytes", "LoadLuaFile", "GetDefaultConfigPath",
            "GetConfigVariantName", "GetLanguageVariantName", "CheckAndListenLoadFinish", "OnAssetsNeedUpdate",
            "ClearCache", "ForceUpdateLocalFileDict", "SetResidentResWhiteList", "LoadPrefabFromResource",
            "LoadSpriteFromResources", "messageOkCallBack", "messageOkCancelCallBack", "assetsNeedUpdate",
            "poolModule", "instance", "residentResWhiteList"}},
        {"YarvGame.SceneObjectPool", {
            "New", "Spawn", "UnSpawn", "PrePopulate", "UnSpawnAll", "ClearAll", "RecycleSceneObject",
            "GetActiveCount", "GetAvailableCount", "GetAllCount", "CheckIsMaxCapcity", "SetMaxCapcity", "ForEach",
            "Name", "GetUnspawnObjects", "GetAllObjects", "Prefab", "LastUseTime", "IsCreateFromAB", "maxCapcity"}},
        {"YarvGame.PoolCtrl", {"SetReleaseFunc", "IsInitialized", "Initialize", "Release", "Preload"}},
        {"YarvGame.YarvPrefabPool", {"CreateAsync", "CreateSync", "Spawn", "UnSpwan", "Exist", "Get", "Clear"}},
    })"),
              "");
}

}  // namespace
