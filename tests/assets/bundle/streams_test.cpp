/*
 * Opens asset bundles from the package and from the download folder, at once and asynchronously,
 * and checks what can be read from them. The tests that look a path up build the file dictionary
 * first, then pass path and bundle name to the open rule, which takes the XOR key from the shared
 * config_. The remaining tests call the layers below directly: the package loader, the XOR stream
 * and the filter for variant names.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleOpenRule.h"
#include "assets/bundle/StreamingAssetsLoader.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "tests/assets/bundle/BundleTestEnv.h"

using namespace YarvGame::AssetBundleModule;
using bundletest::BundleEnv;
namespace fs = std::filesystem;

class Streams : public BundleEnv {};

TEST_F(Streams, PackageBundleScrambledWith256PlusKReadsAsK) {
    UsePackage("pkg_keyed");
    config_->DESKey = "fixture-key";
    config_->XORKey = 263;  // packed with 263: 256 + 7
    fm().InitFileInfoDict();
    auto path = fm().GetAssetBundlePath("ui/login.ab");
    ASSERT_TRUE(path);
    // Scrambled bytes are no bundle as they lie.
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(engine::AssetBundle::LoadFromFile(*path));
    // The key is applied to bytes, so its low byte alone counts: 263 - 256 = 7, and both keys must
    // give the same text.
    for (int key : {263, 7}) {
        config_->XORKey = key;
        auto sync = AssetBundleOpenRule::LoadAssetbundleSync(*path, "ui/login.ab");
        ASSERT_TRUE(sync) << key;
        EXPECT_EQ(sync->ReadAssetText("panel"), "{\"panel\":\"login v1\"}\n");
        auto async = AssetBundleOpenRule::LoadAssetbundleAsync(*path, "ui/login.ab");
        ASSERT_TRUE(async->assetBundle()) << key;
    }
    // With 8 the bytes come out wrong by 7 ^ 8 = 15, so the open yields null instead of a garbled
    // bundle.
    config_->XORKey = 8;
    EXPECT_FALSE(AssetBundleOpenRule::LoadAssetbundleSync(*path, "ui/login.ab"));
}

TEST_F(Streams, DownloadedBundleOpensPlainlyWhateverTheKey) {
    fm().InitFileInfoDict();
    config_->XORKey = 99;
    AssetBundleManager::IsNeedDownloadAssetBundle = true;
    // A reference, so the mark set below lands in the dictionary and turns the path lookup to the
    // download folder.
    auto& r = (*fm().fileInfoDict)["ui/login.ab"];
    r.inAppAssetMark = 1;
    fs::create_directories(DownloadFolder() + "ui");
    // This copy is not scrambled; applying key 99 to it would spoil it.
    fs::copy_file(bundletest::Fixture("pkg") + "/Android/ui/login.ab", DownloadFolder() + "ui/login.ab");
    auto path = fm().GetAssetBundlePath("ui/login.ab");
    ASSERT_EQ(*path, DownloadFolder() + "ui/login.ab");
    EXPECT_TRUE(AssetBundleOpenRule::LoadAssetbundleSync(*path, "ui/login.ab"));
    EXPECT_TRUE(AssetBundleOpenRule::LoadAssetbundleAsync(*path, "ui/login.ab")->assetBundle());
}

TEST_F(Streams, PlainPackageBundleOpensBothWays) {
    fm().InitFileInfoDict();
    auto path = fm().GetAssetBundlePath("common/font.ab");
    auto a = AssetBundleOpenRule::LoadAssetbundleAsync(*path, "common/font.ab")->assetBundle();
    auto s = AssetBundleOpenRule::LoadAssetbundleSync(*path, "common/font.ab");
    ASSERT_TRUE(a && s);
    EXPECT_EQ(a->ReadAssetText("font"), s->ReadAssetText("font"));
}

TEST_F(Streams, UnreadablePackageFileEndsTheOpenWithNoBundle) {
    engine::ScopedLogCapture cap;
    const std::string missing = bundletest::Fixture("pkg") + "/Android/absent.ab";
    EXPECT_FALSE(StreamingAssetsLoader::LoadString(missing));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[StreamingAssetsLoader] WebRequest加载文件失败："));
    auto request = StreamingAssetsLoader::LoadXORBundle(missing, 5);
    // The failed request is already done on return, so a caller polling isDone() does not wait
    // forever.
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->assetBundle());
}

TEST_F(Streams, XorStreamLeavesBytesOutsideTheReadAlone) {
    engine::Files::AtomicWrite(data_.str() + "/x.bin", std::string("\x01\x02\x03", 3));
    XORFileStream stream(data_.str() + "/x.bin", 256 + 0x10);
    EXPECT_FALSE(stream.CanWrite());
    std::vector<uint8_t> buffer(8, 0xee);
    // Five bytes are asked for and three exist: 0x01 ^ 0x10 = 0x11 goes to index 2, and indexes 5
    // and 6 keep 0xee although they lie within the request.
    EXPECT_EQ(stream.Read(buffer, 2, 5), 3u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xee, 0xee, 0x11, 0x12, 0x13, 0xee, 0xee, 0xee}));
    // 6 + 5 = 11 runs past the 8-byte buffer.
    EXPECT_THROW(stream.Read(buffer, 6, 5), engine::ArgumentOutOfRangeException);
}

TEST(ManifestVariants, OnlyNamesWithTextAfterTheExtension) {
    engine::AssetBundleManifest m;
    // "ui.ab" ends at its extension and "abc" has no dot before "ab", so neither counts as a
    // variant.
    for (const char* n : {"tex/hero.ab", "tex/hero.ab.hd", "ui.ab", "tex/hero.ab.sd", "abc"}) m.AddBundle(n, {});
    EXPECT_EQ(AssetBundleManifestExtensions::GetAllAssetBundlesWithVariantEx(m),
              (std::vector<std::string>{"tex/hero.ab.hd", "tex/hero.ab.sd"}));
}
