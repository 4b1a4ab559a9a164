// Class ids, the asset dictionary, asset caching inside a record, text loads and the typed loads.
#include <gtest/gtest.h>

#include "LoaderTestEnv.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

using namespace loadertest;
using engine::AssetKind;

namespace {

TEST(AssetClassIdTest, IdsByKindWithBaseFallback) {
    struct Case {
        AssetKind kind;
        int32_t id;
    };
    const Case cases[] = {
        {AssetKind::Prefab, 1},
        {AssetKind::Sprite, 213},
        {AssetKind::CustomRenderTexture, 86},
        {AssetKind::Texture, 27},
        {AssetKind::AnimatorOverrideController, 221},
        {AssetKind::AvatarMask, 319},
        {AssetKind::Object, 0},
    };
    // The size is pinned, so adding or dropping an entry in the id table has to be matched here.
    EXPECT_EQ(ab::AssetClassId::Types().size(), 24u);
    for (const auto& c : cases) EXPECT_EQ(ab::AssetClassId::Type2Id(c.kind), c.id) << engine::KindName(c.kind);

    // a kind without its own entry and no listed base other than the plain object has no id
    engine::ScopedLogCapture cap;
    // The answer for no id is -1, not 0, because 0 is the real id of AssetKind::Object. The log
    // capture is set up before this call so that it sees the error.
    EXPECT_EQ(ab::AssetClassId::Type2Id(AssetKind::VideoClip), -1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetClassId] Can`t find id for VideoClip"));

    // The first argument is the kind at hand and the second the kind wanted. A cubemap passes as a
    // texture but not the other way round, and nullopt as the wanted kind accepts it too.
    EXPECT_TRUE(ab::AssetClassId::IsAssetType(AssetKind::Cubemap, AssetKind::Texture));
    EXPECT_TRUE(ab::AssetClassId::IsAssetType(AssetKind::Cubemap, std::nullopt));
    EXPECT_FALSE(ab::AssetClassId::IsAssetType(AssetKind::Texture, AssetKind::Cubemap));
}

TEST(AssetDictConfigTest, OwnMapAnswersAloneElseFirstDerivedMap) {
    // The outer keys are class ids written as text, and each inner map goes from asset name to
    // bundle name.
    auto dict = ab::AssetDictConfig::FromJson(
        R"({"28": {"hero": "tex/hero2d.ab"}, "89": {"sky": "tex/sky.ab", "hero": "tex/herocube.ab"},
            "1": {"panel": "ui/login.ab"}, "999": {"odd": "odd.ab"}})");
    EXPECT_EQ(dict.GetBundleName<engine::Prefab>("panel"), "ui/login.ab");
    EXPECT_EQ(dict.GetBundleName<engine::Prefab>("hero"), std::nullopt);  // own map lacks it: no further look
    EXPECT_EQ(dict.GetBundleName<engine::Texture2D>("sky"), std::nullopt);
    // Texture's own id, 27, has no map here, so the maps of derived kinds are searched. "hero"
    // stands under both 28 and 89 and the 28 entry wins, while "sky" is only under 89 and is still
    // reached.
    EXPECT_EQ(dict.GetBundleName<engine::Texture>("hero"), "tex/hero2d.ab");  // first derived map in order
    EXPECT_EQ(dict.GetBundleName<engine::Texture>("sky"), "tex/sky.ab");
    // Without a kind the search is not tied to one id, so even the entry under 999 is found.
    EXPECT_EQ(dict.GetBundleName("odd"), "odd.ab");
    // A key that is not a number and a document that is not an object both throw, rather than
    // giving an empty dictionary.
    EXPECT_THROW(ab::AssetDictConfig::FromJson(R"({"x": {}})"), engine::FormatException);
    EXPECT_THROW(ab::AssetDictConfig::FromJson("[1]"), engine::FormatException);
}

class AssetLoadTest : public ::testing::Test {
protected:
    // The bundles are written first, then listed in a manifest without dependencies. The
    // dictionary names only the two sprites, so "bg" can be reached only by giving its bundle.
    void SetUp() override {
        env = std::make_unique<LoaderEnv>(dir.path());
        env->WriteBundle("ui/icons.ab",
                         {Entry("Icon_A", "Sprite"), Entry("icon_b", "Sprite"), Entry("bg", "Texture2D")});
        env->WriteBundle("lua_a_64.ab", {Entry("b.lua", "TextAsset")});
        env->WriteBundle("lua_a.ab", {Entry("b.lua", "TextAsset")});
        env->WriteBundle("lua_config_sub_dir.ab", {Entry("t.json", "TextAsset")});
        env->WriteBundle("se.ab", {Entry("click", "AudioClip")});
        auto manifest = std::make_unique<engine::AssetBundleManifest>();
        for (const char* n : {"ui/icons.ab", "lua_a_64.ab", "lua_a.ab", "lua_config_sub_dir.ab", "se.ab"})
            manifest->AddBundle(n, {});
        env->loader->SetManifest(std::move(manifest));
        ab::AssetDictConfig dict;
        dict.Add(213, "icon_a", "ui/icons.ab");
        dict.Add(213, "icon_b", "ui/icons.ab");
        env->loader->SetAssetDict(dict);
    }
    ab::AssetBundleLoader& L() { return *env->loader; }

    // Declared before env so that it is destroyed after it: the loader is gone before the
    // directory holding its bundles.
    testsupport::TempDir dir;
    std::unique_ptr<LoaderEnv> env;
};

TEST_F(AssetLoadTest, SpriteRequestCachesEverySpriteOfItsBundle) {
    ASSERT_FALSE(env->locator->cacheUsed);
    engine::Sprite* first = nullptr;
    // The request, the dictionary key "icon_a" and the packed name "Icon_A" differ in case and
    // still match. The sprite keeps its packed name.
    L().LoadSprite("ICON_A", [&first](engine::Sprite* s) { first = s; });
    ASSERT_TRUE(env->PumpIdle());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Icon_A");
    auto* record = L().FindLoaded("ui/icons.ab");
    EXPECT_EQ(record->CachedCount(), 2u);  // both sprites, not the texture
    bool called = false;
    // No frame is pumped here: the first request already cached this sprite, so the callback runs
    // before LoadSprite returns.
    L().LoadSprite("icon_b", [&called](engine::Sprite* s) { called = s != nullptr; });
    EXPECT_TRUE(called);

    L().LoadSprite("nope", [&called](engine::Sprite* s) { called = s == nullptr; });
    EXPECT_TRUE(called);
    EXPECT_EQ(env->locator->errors.back(), "[LoadSprite]no this sprite:nope");
}

TEST_F(AssetLoadTest, LuaAndConfigTextComeFromTheirBundles) {
    L().isLua64 = true;
    // "a/b" splits into the folder, which gives the bundle lua_a_64.ab, and the file, which gives
    // the asset b.lua. The load is synchronous and opens the bundle itself.
    auto lua = L().LoadLua("a/b");
    ASSERT_TRUE(lua);
    EXPECT_EQ(std::string(lua->begin(), lua->end()), "bytes of b.lua");
    EXPECT_TRUE(L().FindLoaded("lua_a_64.ab"));
    EXPECT_FALSE(L().FindLoaded("lua_a.ab"));

    L().isLua64 = false;
    // The flag is read on each call, and a name that already ends in .lua does not get the
    // extension twice.
    EXPECT_TRUE(L().LoadLua("a/b.lua"));
    EXPECT_TRUE(L().FindLoaded("lua_a.ab"));

    // the configuration sub-folder becomes part of the bundle name; the uncached text is not kept
    engine::ScopedLogCapture cap;
    // "sub/dir/t" maps to t.json in lua_config_sub_dir.ab. The second, identical call shows that
    // the text can still be read after the first one has finished.
    EXPECT_EQ(L().LoadConfigString("sub/dir/t", ".json"), "bytes of t.json");
    EXPECT_EQ(L().LoadConfigString("sub/dir/t", ".json"), "bytes of t.json");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "当前没有缓存t.json，无法卸载"));
    // The bundle exists but lacks the asset, which gives nullopt and not an empty string.
    EXPECT_EQ(L().LoadConfigString("sub/dir/missing", ".json"), std::nullopt);
}

TEST_F(AssetLoadTest, SyncTypedLoadsNeedAnOpenBundleAndTakeNoReferrer) {
    // Unlike LoadLua, LoadSE does not open its bundle: with se.ab closed it returns null and
    // reports the error through the locator.
    EXPECT_EQ(L().LoadSE("click"), nullptr);
    EXPECT_EQ(env->locator->errors.back(),
              "[LoadAssetBundleSync]must preload before use this method,abName[se.ab],assetName[click]");
    // The empty asset name opens the bundle without asking for an asset.
    L().LoadAssetBundleAsync("se.ab", "", ab::LoadedABType::RESIDENT, {}, "");
    ASSERT_TRUE(env->PumpIdle());
    // Taken after the bundle is open, so the later comparison shows only what LoadSE itself adds.
    auto before = L().FindLoaded("se.ab")->Referrers().KeyCount();
    auto* clip = L().LoadSE("click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "click");
    EXPECT_EQ(L().FindLoaded("se.ab")->Referrers().KeyCount(), before);
    EXPECT_EQ(L().LoadMixer("master"), nullptr);
}

TEST_F(AssetLoadTest, LoadAssetSyncChecksTheKind) {
    // "UI/Icons" is lower-cased and given its extension to reach ui/icons.ab, and a Texture2D
    // satisfies a request for Texture.
    EXPECT_NE(L().LoadAssetSync<engine::Texture>("bg", "UI/Icons"), nullptr);
    EXPECT_EQ(L().LoadAssetSync<engine::AudioClip>("bg", "ui/icons"), nullptr);
    engine::ScopedLogCapture cap;
    // With no bundle given, the name has to come from the dictionary, which does not list "ghost".
    EXPECT_EQ(L().LoadAssetSync<engine::Prefab>("ghost"), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundle]找不到资源[ghost]所在的AB包。"));
}

}  // namespace
