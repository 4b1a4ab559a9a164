// What the scripts see: the error counts and the loader's on-demand download list (its membership answer is
// true when a bundle is NOT listed).
#include <map>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleDownload.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "tests/support/TempDir.h"

namespace ab = YarvGame::AssetBundleModule;

namespace {

// A transfer that stays where the test puts it.
struct HeldTransfer : ab::IBundleTransfer {
    // The progress value belongs to the test and is read afresh at each query, so it must outlive
    // the transfer.
    explicit HeldTransfer(float* progress) : progress_(progress) {}
    void SetCallbacks(std::function<void()>, std::function<void(int64_t)>) override {}
    void Start(const std::string&, const std::string&, float) override {}
    // Never reports completion, so a listed download stays listed and its callbacks stay uncalled.
    bool Update() override { return false; }
    std::string Error() const override { return {}; }
    std::string MD5() const override { return {}; }
    float Progress() const override { return *progress_; }
    bool HasAttemptsLeft() const override { return true; }
    void Stop() override {}
    float* progress_;
};

// Sets up the loader with held transfers, changes its state from C++, and then reads the same
// state through a Lua script.
TEST(ScriptFacing, ErrorCountsAndTheOnDemandDownloadList) {
    testsupport::TempDir data("yarv-script-facing");
    engine::PlatformInfo info;
    info.streamingAssetsPath = (data / "pkg").string();
    info.persistentDataPath = (data / "data").string();
    engine::Platform::Set(info);
    // Follows the platform change, so that the file manager's paths are taken from the temporary
    // folders; the end of the test repeats the same order.
    ab::AssetBundleFileManager::ResetPathsForTests();
    // Transfers keep pointers into this map. A std::map leaves its elements in place, so they stay
    // valid.
    std::map<std::string, float> progress{{"x.ab", 0.25f}, {"y.ab", 0.5f}};
    int transfers = 0;
    ab::AssetBundleDownload::TransferFactory.Fill([&](const std::vector<std::string>&, bool, int64_t, int32_t speed) {
        EXPECT_EQ(speed, 0) << "on-demand downloads have no speed limit";
        ++transfers;
        // The factory is not told the bundle name, so the order of calls decides: the first
        // transfer is x.ab, the second y.ab. Swapping the download calls below would swap their
        // progress.
        return std::make_unique<HeldTransfer>(&progress[transfers == 1 ? "x.ab" : "y.ab"]);
    });
    ab::AssetBundleManager::SetPartFactories(
        {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
    auto* loader = ab::AssetBundleLoader::Get();
    ASSERT_NE(loader, nullptr);
    ab::DownloadErrorEntityManager::Instance().Clear();

    int called = 0;
    const ab::AssetBundleDefine::AssetBundleLoadCallBack count(
        ab::AssetBundleDefine::AssetBundleLoadCallBack::Fn([&](ab::LoadedAB*) { ++called; }));
    loader->DownLoadAssetBundle("x.ab", count);
    loader->DownLoadAssetBundle("x.ab", count);  // listed: one download, two callbacks
    loader->DownLoadAssetBundle("y.ab", {});
    {
        engine::ScopedLogCapture cap;
        // A name that leads out of the folder is refused with an error, before any transfer is
        // made, so the transfer count stays at two.
        loader->DownLoadAssetBundle("../out.ab", {});
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "unsafe bundle name: ../out.ab"));
    }
    EXPECT_EQ(transfers, 2);
    EXPECT_TRUE(loader->IsListedForDownload("x.ab"));
    EXPECT_FALSE(loader->IsListedForDownload("../out.ab"));
    // Changed after the transfer was made: the script has to see 0.75 and not the initial 0.5,
    // which proves that progress is not a stored copy.
    progress["y.ab"] = 0.75f;

    engine::LuaState lua;
    lua.PublishClasses();
    // Names assigned without "local" become globals, which is how the checks below can read them.
    // Five errors for one bundle just reach the limit, and Clear takes the count below it again.
    lua.DoString(R"(
        local errors = DownloadErrorEntityManager.Instance
        limit = errors.maxRetry
        for i = 1, 5 do errors:Add("x.ab") end
        atLimit = errors:CheckIsMaxRetry()
        errors:Clear()
        cleared = errors:CheckIsMaxRetry()
        local loader = YarvGame.AssetBundleModule.AssetBundleLoader.Get()
        notListed = loader:IsInDownLoadList("other.ab")
        listedAnswer = loader:IsInDownLoadList("x.ab")
        progressX = loader:GetDownLoadFileInfo("x.ab")
        progressY = loader:GetDownLoadFileInfo("y.ab")
        progressOther = loader:GetDownLoadFileInfo("other.ab")
    )");
    EXPECT_EQ(lua.GetPath("limit").AsNumber(), 5);
    EXPECT_TRUE(lua.GetPath("atLimit").AsBool());
    EXPECT_FALSE(lua.GetPath("cleared").AsBool());
    EXPECT_TRUE(lua.GetPath("notListed").AsBool());
    // The C++ query above says true for this same bundle; the script's answer is the opposite, and
    // scripts depend on that.
    EXPECT_FALSE(lua.GetPath("listedAnswer").AsBool());
    EXPECT_FLOAT_EQ(lua.GetPath("progressX").AsNumber(), 0.25f);
    EXPECT_FLOAT_EQ(lua.GetPath("progressY").AsNumber(), 0.75f);
    // A bundle that is not listed gives 0, the same value as a download that has not moved yet.
    EXPECT_EQ(lua.GetPath("progressOther").AsNumber(), 0);
    EXPECT_EQ(called, 0) << "nothing advances the listed downloads";

    // Empties the list while the progress map and the counter, which the transfers and callbacks
    // refer to, still exist.
    loader->Reset();
    EXPECT_FALSE(loader->IsListedForDownload("x.ab"));
    ab::AssetBundleDownload::TransferFactory.Clear();
    ab::AssetBundleManager::DestroyForTests();
    // Removes the loader factory as well, since it is global and would otherwise serve later
    // tests.
    ab::AssetBundleManager::SetPartFactories({});
    engine::Platform::Reset();
    ab::AssetBundleFileManager::ResetPathsForTests();
}

}  // namespace
