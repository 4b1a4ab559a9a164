/*
 * Runs the bundle updater against a local nginx server and real files on disk, with time taken
 * from a manual clock. Files are written on the server and listed as records, then a level
 * download is started and pumped until a report or the end callback arrives. One record carries a
 * wrong MD5, which leads through refusal, report, correction and retry to a finished level.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "engine/time/Time.h"
#include "tests/assets/download/DownloadTestEnv.h"
#include "tests/support/ManualClock.h"
#include "tests/support/nginx/NginxServer.h"

using namespace YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

class RealDownloads : public dltest::DownloadEnv {
protected:
    bool RunUntil(const std::function<bool()>& done, int maxFrames) { return RunUpdaterUntil(clock_, done, maxFrames); }
    testsupport::ScopedManualClock clock_;
    testsupport::NginxServer server_;
};

TEST_F(RealDownloads, ALevelComesFromTheServerWithMd5CheckedAndCommitted) {
    std::map<std::string, std::string> md5s;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "pack/b" + std::to_string(i) + ".ab";
        // Sizes run from 30000 to 38547 bytes and each file has its own seed, so a mix-up between
        // bundles would show in the MD5.
        const int64_t size = 30000 + i * 777;
        md5s[name] = server_.WriteRandomFile("Android/" + name, size, uint32_t(i + 1));
        AddRecord(name, 1, size, md5s[name]);
    }
    // One bundle's list entry is wrong: it is refused and reported, the rest go on.
    server_.WriteRandomFile("Android/pack/bad.ab", 5000, 99);
    // The size is right and the MD5 is well formed, so the content check alone is what refuses
    // this file.
    AddRecord("pack/bad.ab", 1, 5000, "0123456789abcdef0123456789abcdef");
    SetDownloadPath({server_.BaseUrl()});
    std::vector<int> ended;
    updater().UpdateAssetBundleByLevel(1, true,
                                       {std::function<void(int32_t)>([&](int32_t id) { ended.push_back(id); })}, {});
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }, 3000));
    EXPECT_EQ(reports.at(0).name, "pack/bad.ab");
    EXPECT_EQ(reports.size(), 1u);
    // A refused file must stay marked as needed and must not appear under its final name, or a
    // later run would take it for finished.
    EXPECT_TRUE(Record("pack/bad.ab").NeedDownload());
    EXPECT_FALSE(fs::exists(DownloadFolder() + "pack/bad.ab"));
    // The list is mended; the retry fetches the file anew and the level ends.
    fm().fileInfoDict->find("pack/bad.ab").value().downloadMD5 =
        testsupport::Md5OfFile(server_.root() / "Android/pack/bad.ab");
    updater().Retry();
    ASSERT_TRUE(RunUntil([&] { return !ended.empty(); }, 3000));
    // Still one report in total: the retry raised no new one.
    EXPECT_EQ(reports.size(), 1u);
    for (const auto& [name, md5] : md5s) {
        EXPECT_FALSE(Record(name).NeedDownload()) << name;
        EXPECT_EQ(testsupport::Md5OfFile(DownloadFolder() + name), md5) << name;
    }
    // The callback runs once and receives 2, although the level asked for was 1.
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_FALSE(Record("pack/bad.ab").NeedDownload());
    // Reads the list back from disk, since the checks above prove only the state in memory.
    auto written = ParseFileInfoDict(engine::Files::ReadAllText(DownloadFolder() + "LocalFileDict.json"));
    for (const auto& [name, r] : written) EXPECT_FALSE(r.NeedDownload()) << name;
}

}  // namespace
