// The whole chain: a load of a bundle that is not on the device goes to the game's receiver, which queues its
// download; once the group ends the load starts again and the asset arrives.
#include <gtest/gtest.h>

#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/support/TempDir.h"

using YarvGame::AssetBundleModule::DownLoadExceptionReceiver;

using namespace loadertest;

namespace {

// The updater is played by the test: its slots record the requested group and keep the end
// callback, so the download finishes exactly when the test calls it.
TEST(ReceiverLoaderTest, MissingBundleIsDownloadedThenTheLoadResumes) {
    testsupport::TempDir dir;
    LoaderEnv env(dir.path());
    env.WriteBundle("m.ab", {Entry("x", "TextAsset")});
    env.WriteBundle("d.ab", {Entry("y", "TextAsset")});
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    // The load of m.ab has to bring in d.ab as well, which the referrer count at the end relies
    // on.
    manifest->AddBundle("m.ab", {"d.ab"});
    manifest->AddBundle("d.ab", {});
    env.loader->SetManifest(std::move(manifest));

    auto& files = ab::AssetBundleManager::fileManager();
    files.fileInfoDict = std::make_unique<ab::FileInfoDict>();
    for (const char* name : {"m.ab", "d.ab"}) {
        ab::AssetBundleFileInfo info;
        info.assetBundleName = std::string(name);
        info.internalName = std::string(name);
        info.downloadHash = std::string("new");
        // A local hash that differs from the download hash marks a bundle as needing download. So
        // m.ab ("old" against "new") is missing, while d.ab is up to date.
        info.localHash = std::string(std::string(name) == "d.ab" ? "new" : "old");
        (*files.fileInfoDict)[name] = info;
    }
    ab::AssetBundleManager::IsNeedDownloadAssetBundle = true;

    std::vector<std::vector<std::string>> groups;
    ab::AssetBundleDefine::AssetsUpdateEndCallBack end;
    // Names only the bundle asked for, so the group must come out as m.ab alone.
    ab::ExceptionReceiverServices::GetDownloadDataByAbName.Fill(
        [](const std::string& name) { return std::vector<std::string>{name}; });
    ab::ExceptionReceiverServices::IsMainGroupDownloading.Fill([](const std::string&) { return false; });
    ab::ExceptionReceiverServices::DownloadAssetBundleByGroup.Fill([&](const std::vector<std::string>& list, bool,
                                                                       ab::AssetBundleDefine::AssetsUpdateEndCallBack e,
                                                                       ab::AssetBundleDefine::AssetsUpdateCallBack) {
        groups.push_back(list);
        // Kept for the test to call; until then the load stays suspended.
        end = e;
        return true;
    });
    std::vector<int> scriptTypes;
    DownLoadExceptionReceiver::CallScript.Fill([&](const std::string& func, const std::vector<engine::LuaValue>& args) {
        // Keeps only the type number of each load notice: 1 when the download is queued, 2 when
        // its group has ended.
        if (func == "LoadCallBack") scriptTypes.push_back(static_cast<int>(args[0].AsNumber()));
    });
    DownLoadExceptionReceiver receiver;
    // The locator gets a plain pointer to a local object, so it has to be set back to null before
    // this test returns.
    env.locator->receiver = &receiver;

    engine::Object* got = nullptr;
    env.loader->LoadAssetBundleAsync(
        "m.ab", "x", ab::LoadedABType::UNLOAD_BY_DEPENDENCES,
        ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>([&got](engine::Object* o) { got = o; }), "panel");
    // The loader does not stay busy while the bundle is fetched; the receiver holds what is needed
    // to start the load again.
    EXPECT_FALSE(env.loader->IsLoadingAB());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], std::vector<std::string>{"m.ab"});
    EXPECT_EQ(scriptTypes, std::vector<int>{1});

    (*files.fileInfoDict)["m.ab"].localHash = std::string("new");  // the group committed it
    // The local hash has to be updated before this call, because the load starts again from it and
    // would otherwise find m.ab missing once more.
    end(1);
    EXPECT_EQ(scriptTypes, (std::vector<int>{1, 2}));
    // The resumed load is asynchronous, so the asset arrives only after pumping.
    ASSERT_TRUE(env.PumpIdle());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name(), "x");
    // The load was started twice, yet m.ab is counted only once as a user of d.ab.
    EXPECT_EQ(env.loader->FindLoaded("d.ab")->Referrers().GetCount("m.ab"), 1);

    // The slots hold lambdas that refer to locals of this test, so they are emptied while those
    // locals still exist.
    engine::Slots::ResetAll();
    ab::AssetBundleManager::IsNeedDownloadAssetBundle = false;
    env.locator->receiver = nullptr;
    ab::AssetBundleManager::DestroyForTests();
}

}  // namespace
