// The runtime atlas: the packer's placements, what a build copies and registers, the panel component
// and hook, and sprites put on images and buttons by name through the real bundle loader.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleManager.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/image/ReadableTexture.h"
#include "engine/log/Log.h"
#include "engine/render/CpuRenderTexture.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/Widgets.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/support/ScriptSurface.h"
#include "tests/support/TempDir.h"
#include "ui_widgets/atlas/Atlas.h"
#include "ui_widgets/atlas/ListQuickRemove.h"
#include "ui_widgets/atlas/RectPacker.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace {

using RuntimeAtlas::Atlas;
using RuntimeAtlas::RectInt;
using RuntimeAtlas::RectPacker;
using YarvGame::UIWidgets::UIRuntimeAtlas;
using YarvGame::UIWidgets::UISpriteCollection;
using YarvGame::UIWidgets::UIToolsSprites;
namespace ab = YarvGame::AssetBundleModule;

// Compares the member names that Lua scripts use on the three atlas classes with what is published
// to Lua. An empty answer means that every listed name was found.
TEST(AtlasSurfaceTest, EveryScriptFacingMemberIsPublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"UITools", {"SetImageSprite", "SetImageSpriteGo", "SetImageSpriteWithCallback", "SetButtonSpriteState",
                     "LoadSpriteByNameAsync", "PreloadSprite", "SetImageSpriteFromResources", "HookAtlas",
                     "SetButtonGray"}},
        {"RuntimeAtlas.Atlas", {"New", "Destroy", "Clear", "GetSprite", "AddSprite", "Build", "Capacity",
                                "PixelsPerUnit", "Mat", "RT", "MainTexture"}},
        {"UIRuntimeAtlas", {"Init", "SetSprite", "ReplaceAllImage", "Atlas", "Size", "Format", "InitOnAwake",
                            "ReplacePrefabSprites", "IncludeInactive", "HookOnEnable", "DisplayAtlas", "ExceptNames",
                            "Collections", "isCollectionWhenSetImageSprite", "useSpriteAsset", "spriteAssetName",
                            "spriteAssetMat", "spriteAsset"}},
    })"),
              "");
}

// With a padding of 1, a square of 63 takes 64, and 256 / 64 = 4 fit along each side, 16 in all.
// Places are filled down a column first, then in the next one: i = 5 lands at x 64, y 64.
TEST(RectPackerTest, SeventeenSquaresFillFourColumnsAndTheLastIsDropped) {
    RectPacker packer(256, 256, 1);
    for (int i = 0; i < 17; ++i) packer.AddRect(63, 63, i);
    packer.Pack(true);
    ASSERT_EQ(packer.RectCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const RectInt r = packer.GetRect(i);
        EXPECT_EQ(r, (RectInt{64 * (i / 4), 64 * (i % 4), 63, 63})) << "rectangle " << i;
    }
}

TEST(RectPackerTest, AFullSizeRectangleLeavesNoRoomAndResetStartsAgain) {
    RectPacker packer(256, 256, 1);
    // 255 plus the padding of 1 is exactly 256, so no free area is left, and even a 1 by 1
    // rectangle is turned away without disturbing the one already placed.
    packer.AddRect(255, 255, 7);
    packer.Pack(false);
    ASSERT_EQ(packer.RectCount(), 1);
    EXPECT_EQ(packer.GetRect(0), (RectInt{0, 0, 255, 255}));
    EXPECT_EQ(packer.GetRectId(0), 7);
    EXPECT_TRUE(packer.freeAreas().empty());
    packer.AddRect(1, 1, 8);
    packer.Pack(false);
    EXPECT_EQ(packer.RectCount(), 1);

    // Reset forgets the placed rectangle as well as the full state; the id of the first result is
    // the new one.
    packer.Reset(256, 256, 1);
    packer.AddRect(10, 10, 3);
    packer.Pack(true);
    ASSERT_EQ(packer.RectCount(), 1);
    EXPECT_EQ(packer.GetRectId(0), 3);
}

// Removal costs one move instead of shifting the rest, at the price of the order: taking index 1
// out of 1 2 3 4 puts the 4 there. When the removed element is itself the last, nothing moves.
TEST(RectPackerTest, QuickRemoveMovesTheLastIntoTheGap) {
    std::vector<int> list{1, 2, 3, 4};
    RuntimeAtlas::ListQuickRemove::QuickRemoveAt(list, 1);
    EXPECT_EQ(list, (std::vector<int>{1, 4, 3}));
    RuntimeAtlas::ListQuickRemove::QuickRemoveAt(list, 2);
    EXPECT_EQ(list, (std::vector<int>{1, 4}));
    EXPECT_EQ(RuntimeAtlas::ListQuickRemove::Pop(list), 4);
    RectInt r{2, 2, 1, 1};
    // Grows the first rectangle to hold both. It covers x 2 to 3 and y 2 to 3, the other x 0 to 4
    // and y 5 to 6; together that is x 0 to 4 and y 2 to 6, a size of 4 by 4.
    RuntimeAtlas::RectIntExt::Encapsulate(r, RectInt{0, 5, 4, 1});
    EXPECT_EQ(r, (RectInt{0, 2, 4, 4}));
}

TEST(SpriteCodeTest, TheHexadecimalPartAfterTheFirstDash) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Without a dash the whole name is read. The part must be hexadecimal to its end: "banner"
    // begins with valid digits but gives 0, as do "b-1" and the empty rest of "x-".
    for (const Case& c : {Case{"e-1f600", 0x1F600}, Case{"1f601", 0x1F601}, Case{"notice-banner", 0}, Case{"a-b-1", 0},
                          Case{"x-", 0}, Case{"E-FF", 0xFF}})
        EXPECT_EQ(RuntimeAtlas::SpriteCode(c.name), c.code) << c.name;
}

// Resets the world and the rich text registry before and after each test, since both are shared by
// the whole process. It also makes small textures and keeps the source sprites alive.
class AtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RichTextRegistry::Reset();
    }
    void TearDown() override {
        engine::RichTextRegistry::Reset();
        engine::World::Reset();
    }

    // A texture whose every pixel tells its place and the texture: (seed, x, y, 255).
    std::shared_ptr<engine::ReadableTexture> Texture(uint8_t seed, int w, int h) {
        auto t = std::make_shared<engine::ReadableTexture>("src" + std::to_string(seed), w, h);
        // Each coordinate gets one byte, so pixels stay distinct up to 256 a side; the textures
        // here are at most 32. A copied pixel therefore shows exactly where it came from.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t->SetPixel32(x, y, (uint32_t(seed) << 24) | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 255u);
        return t;
    }
    // The fixture keeps ownership and hands out a plain pointer. The sprites are held one by one
    // on the heap, so a pointer stays valid when the vector grows.
    engine::TextureSprite* Sprite(const std::string& name, std::shared_ptr<engine::ReadableTexture> tex, glm::vec4 rect,
                                  glm::vec2 pivot = {0.5f, 0.5f}, float ppu = 100.0f) {
        sprites.push_back(std::make_unique<engine::TextureSprite>(name, std::move(tex), rect, pivot, ppu));
        return sprites.back().get();
    }

    std::vector<std::unique_ptr<engine::TextureSprite>> sprites;
};

TEST_F(AtlasTest, BuildCopiesEachSourceRegionAndKeepsItsShape) {
    Atlas atlas(64, 64, 1, engine::TextureFormat::RGBA32);
    auto tex = Texture(9, 32, 32);
    // The region starts at (4, 6) inside its texture, so a copy taken from the corner would show
    // the wrong pixels. The pivot, scale and border are uneven to reveal values that were swapped
    // or left at a default.
    engine::TextureSprite* a = Sprite("a", tex, {4, 6, 10, 8}, {0.25f, 0.75f}, 50.0f);
    a->border = {1, 2, 3, 4};
    engine::TextureSprite* b = Sprite("b", Texture(3, 20, 12), {0, 0, 20, 12});
    EXPECT_TRUE(atlas.AddSprite(a));
    // The same sprite is refused the second time; the result of AddSprite tells whether it was
    // queued.
    EXPECT_FALSE(atlas.AddSprite(a));
    // The second argument replaces the sprite's own name, which is why looking up "b" after the
    // build finds nothing.
    EXPECT_TRUE(atlas.AddSprite(b, "renamed"));
    atlas.Build();
    EXPECT_EQ(atlas.GetSprite("b"), nullptr);
    for (auto [name, source] : {std::pair{"a", a}, std::pair{"renamed", b}}) {
        engine::TextureSprite* packed = atlas.GetSprite(name);
        ASSERT_NE(packed, nullptr) << name;
        // A sprite that already lives in this atlas is refused as well, so packing it into itself
        // cannot happen.
        EXPECT_FALSE(atlas.AddSprite(packed));
        EXPECT_EQ(packed->texture.get(), atlas.MainTexture());
        EXPECT_EQ(packed->rect.z, source->rect.z);
        EXPECT_EQ(packed->rect.w, source->rect.w);
        EXPECT_EQ(packed->pivot, source->pivot);
        EXPECT_EQ(packed->pixelsPerUnit, source->pixelsPerUnit);
        EXPECT_EQ(packed->border, source->border);
        // The cast holds because both sources were made by Texture, which creates readable
        // textures.
        auto* src = static_cast<engine::ReadableTexture*>(source->texture.get());
        for (int y = 0; y < int(source->rect.w); ++y)
            for (int x = 0; x < int(source->rect.z); ++x)
                ASSERT_EQ(atlas.MainTexture()->GetPixel32(int(packed->rect.x) + x, int(packed->rect.y) + y),
                          src->GetPixel32(int(source->rect.x) + x, int(source->rect.y) + y))
                    << name << " at " << x << "," << y;
    }
    // The packer's top-down rectangle seen from the texture's bottom row.
    for (int i = 0; i < atlas.packer().RectCount(); ++i) {
        const RectInt r = atlas.packer().GetRect(i);
        // The id is the order in which the sprites were added: 0 is `a`, 1 is the renamed one.
        engine::TextureSprite* packed = atlas.GetSprite(atlas.packer().GetRectId(i) == 0 ? "a" : "renamed");
        // The packer counts y from the top and the texture from the bottom. A rectangle 12 high at
        // the packer's y 0 lies at 64 - 0 - 12 = 52 in the texture.
        EXPECT_EQ(packed->rect, glm::vec4(r.x, 64 - r.y - r.height, r.width, r.height));
    }
    // Both regions go up together in a single upload after they have been copied.
    EXPECT_EQ(atlas.MainTexture()->uploadCount(), 1);
}

TEST_F(AtlasTest, ClearForgetsAndTheNextBuildPacksOnlyTheNewOnes) {
    Atlas atlas(64, 64, 0, engine::TextureFormat::RGBA32);
    engine::TextureSprite* old = Sprite("old", Texture(1, 8, 8), {0, 0, 8, 8});
    ASSERT_TRUE(atlas.AddSprite(old));
    atlas.Build();
    // Kept to see whether the packed sprite outlives Clear, since images may still be showing it.
    engine::Handle<engine::TextureSprite> oldPacked(atlas.GetSprite("old"));
    atlas.Clear(true);
    EXPECT_EQ(atlas.GetSprite("old"), nullptr);
    EXPECT_TRUE(oldPacked) << "forgotten, not destroyed";
    EXPECT_EQ(atlas.RT()->GetPixel32(0, 0), 0u);

    ASSERT_TRUE(atlas.AddSprite(Sprite("n0", Texture(2, 4, 4), {0, 0, 4, 4})));
    ASSERT_TRUE(atlas.AddSprite(Sprite("n1", Texture(3, 6, 6), {0, 0, 6, 6})));
    atlas.Build();
    ASSERT_EQ(atlas.packer().RectCount(), 2);
    // Ids start again at 0 after Clear: n1, 6 wide, has id 1 but is placed ahead of n0, which is 4
    // wide.
    EXPECT_EQ(atlas.packer().GetRectId(0), 1);  // widest first
    EXPECT_EQ(atlas.packer().GetRectId(1), 0);
    EXPECT_EQ(atlas.GetSprite("old"), nullptr);
    EXPECT_NE(atlas.GetSprite("n0"), nullptr);

    // Two sprites under one name: the first placed is the sprite of that name.
    Atlas twice(64, 64, 0, engine::TextureFormat::RGBA32);
    ASSERT_TRUE(twice.AddSprite(Sprite("x", Texture(4, 10, 10), {0, 0, 10, 10})));
    ASSERT_TRUE(twice.AddSprite(Sprite("x", Texture(5, 4, 4), {0, 0, 4, 4})));
    twice.Build();
    // Both are packed, because only the same sprite object is refused, not a second one with the
    // same name. The wider is placed first, so the lookup gives the one 10 wide.
    EXPECT_EQ(twice.packer().RectCount(), 2);
    EXPECT_EQ(twice.GetSprite("x")->rect.z, 10.0f);
}

TEST_F(AtlasTest, TheHookedAssetGetsEachNewNameOnceAndClearTakesThemOut) {
    auto* go = engine::SceneObject::Create("Panel");
    auto* hook = go->AddComponent<UIRuntimeAtlas>();
    // The size and the sprite asset settings have to be there before Init, which creates the atlas
    // and registers the asset under its name.
    hook->Size = {128, 128};
    hook->useSpriteAsset = true;
    hook->spriteAssetName = "EmojiNotice";
    hook->Init();
    UIToolsSprites::HookAtlas = engine::Handle<UIRuntimeAtlas>(hook);
    engine::RichTextSpriteAsset* asset =
        engine::RichTextRegistry::FindSpriteAsset(engine::RichTextNameHash("EmojiNotice"));
    ASSERT_NE(asset, nullptr);
    // The asset draws from the atlas texture itself, so text and images share one picture.
    EXPECT_EQ(asset->spriteSheet.Get(), hook->Atlas()->MainTexture());

    Atlas& atlas = *hook->Atlas();
    for (const char* name : {"e-1f600", "1f601", "notice-banner"})
        ASSERT_TRUE(atlas.AddSprite(Sprite(name, Texture(7, 10, 20), {0, 0, 10, 20}, {0.5f, 0.25f})));
    atlas.Build();
    ASSERT_EQ(asset->spriteInfoList.size(), 3u);
    const auto& info = asset->spriteInfoList[size_t(asset->FindSpriteInfo("e-1f600"))];
    EXPECT_EQ(info.unicode, 0x1F600);
    EXPECT_EQ(asset->spriteInfoList[size_t(asset->FindSpriteInfo("1f601"))].unicode, 0x1F601);
    EXPECT_EQ(asset->spriteInfoList[size_t(asset->FindSpriteInfo("notice-banner"))].unicode, 0);
    EXPECT_FLOAT_EQ(info.yOffset, 18.0f);
    EXPECT_EQ(info.hashCode, engine::RichTextNameHash("e-1f600"));
    // Ids in the asset count from 1 while the glyph table counts from 0, hence the step down by
    // one.
    const auto& glyph = asset->spriteGlyphTable[size_t(info.id - 1)];
    EXPECT_EQ(glyph.index, uint32_t(info.id - 1));
    // The pivot of the 10 by 20 picture lies 5 across and 5 up. Its left edge is therefore at -5
    // and its top edge at 20 - 5 = 15.
    EXPECT_FLOAT_EQ(glyph.metrics.horizontalBearingX, -5.0f);
    EXPECT_FLOAT_EQ(glyph.metrics.horizontalBearingY, 15.0f);
    EXPECT_GE(asset->GetSpriteIndexFromName("notice-banner"), 0);

    // A second atlas's pictures go to the hooked asset too, at the next free indices.
    Atlas other(32, 32, 0, engine::TextureFormat::RGBA32);
    ASSERT_TRUE(other.AddSprite(Sprite("e-1f602", Texture(8, 4, 4), {0, 0, 4, 4})));
    ASSERT_TRUE(other.AddSprite(Sprite("1f601", Texture(8, 4, 4), {0, 0, 4, 4})));
    other.Build();
    // Four and not five: "1f601" is already in the asset, so only "e-1f602" is added, with id 4.
    ASSERT_EQ(asset->spriteInfoList.size(), 4u);
    EXPECT_EQ(asset->spriteInfoList.back().id, 4);

    // Takes out the three names this atlas brought in and leaves the one from the other atlas. The
    // names must be forgotten inside the atlas too, or the build below would not register "1f601"
    // again.
    atlas.Clear(true);
    EXPECT_EQ(asset->spriteInfoList.size(), 1u);
    EXPECT_EQ(asset->FindSpriteInfo("1f601"), -1);
    ASSERT_TRUE(atlas.AddSprite(Sprite("1f601", Texture(6, 4, 4), {0, 0, 4, 4})));
    atlas.Build();
    EXPECT_GE(asset->FindSpriteInfo("1f601"), 0) << "registered again after Clear";

    // Destroying the panel removes its asset from the registry and empties the hook, so a later
    // lookup cannot reach a destroyed atlas. The reference `atlas` must not be used from here on.
    engine::DestroyImmediate(go);
    EXPECT_EQ(engine::RichTextRegistry::FindSpriteAsset(engine::RichTextNameHash("EmojiNotice")), nullptr);
    EXPECT_FALSE(UIToolsSprites::HookAtlas);
}

TEST_F(AtlasTest, ReplaceAllImagePointsImagesAtPackedCopies) {
    auto* panel = engine::SceneObject::Create("Panel");
    auto* a = engine::SceneObject::Create("A", panel->transform())->AddComponent<engine::UiImage>();
    auto* b = engine::SceneObject::Create("B", panel->transform())->AddComponent<engine::UiImage>();
    auto* keep = engine::SceneObject::Create("Keep", panel->transform())->AddComponent<engine::UiImage>();
    auto* sub = engine::SceneObject::Create("Sub", panel->transform());
    auto* c = engine::SceneObject::Create("C", sub->transform())->AddComponent<engine::UiImage>();
    auto tex = Texture(1, 16, 16);
    engine::TextureSprite* shared = Sprite("icon", tex, {0, 0, 8, 8});
    // Two images share one source sprite, so both must end up with the same packed copy.
    a->sprite = shared;
    b->sprite = shared;
    keep->sprite = Sprite("frame", tex, {8, 8, 8, 8});
    c->sprite = Sprite("deep", tex, {0, 8, 4, 4});

    auto* atlas = panel->AddComponent<UIRuntimeAtlas>();
    atlas->Size = {64, 64};
    atlas->ExceptNames = {"frame"};
    atlas->Init();
    // Goes through the panel's images, nested ones included, packs their sprites and points them
    // at the copies. A name in ExceptNames keeps its original sprite.
    atlas->ReplaceAllImage(panel);
    EXPECT_EQ(a->sprite.Get(), atlas->Atlas()->GetSprite("icon"));
    EXPECT_EQ(b->sprite.Get(), a->sprite.Get());
    EXPECT_EQ(keep->sprite.Get()->name(), "frame");
    EXPECT_NE(keep->sprite.Get(), atlas->Atlas()->GetSprite("frame"));
    EXPECT_EQ(c->sprite.Get(), atlas->Atlas()->GetSprite("deep"));

    // With collections, only their images.
    auto* only = engine::SceneObject::Create("Other");
    auto* d = engine::SceneObject::Create("D", only->transform())->AddComponent<engine::UiImage>();
    auto* e = engine::SceneObject::Create("E", sub->transform())->AddComponent<engine::UiImage>();
    d->sprite = Sprite("d", tex, {0, 0, 2, 2});
    e->sprite = Sprite("e", tex, {0, 0, 3, 3});
    // Once a collection is listed it decides the images, not the object passed in: D under the
    // passed object is left alone, while E, which lies under the collection, is replaced.
    atlas->Collections = {engine::Handle<UISpriteCollection>(sub->AddComponent<UISpriteCollection>())};
    atlas->ReplaceAllImage(only);
    EXPECT_EQ(d->sprite.Get()->name(), "d");
    EXPECT_NE(d->sprite.Get(), atlas->Atlas()->GetSprite("d"));
    EXPECT_EQ(e->sprite.Get(), atlas->Atlas()->GetSprite("e"));
}

// Bundles of sprites behind the real loader, a running Lua state whose Debug.LogError keeps what it is
// given, and the hook cleared.
class ScriptedBundles : public LuaFramework::ILuaBundleSource {
public:
    // Main is the one script available. It sets up the global `traced`, which gathers everything
    // logged as an error from Lua; for other names the empty result says there is no such file.
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name == "Main")
            return std::string(
                "function Main() end\ntraced = ''\n"
                "Debug = { LogError = function(s) traced = traced .. s end }\n");
        return std::nullopt;
    }
};

// Loads sprites by name from bundle files written to a temporary directory, with a Lua manager
// running beside the loader. A request that needs an unopened bundle ends only while PumpIdle
// runs.
class SpriteByNameTest : public AtlasTest {
protected:
    void SetUp() override {
        AtlasTest::SetUp();
        env = std::make_unique<loadertest::LoaderEnv>(dir.path());
        env->WriteBundle("ui/a.ab", {loadertest::Entry("spr_a", "Sprite")});
        env->WriteBundle("ui/b.ab", {loadertest::Entry("spr_b", "Sprite"), loadertest::Entry("spr_c", "Sprite")});
        // Drops the manager left by an earlier test before the factories are set, so that the next
        // line to ask for the loader gets a new one.
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        L = ab::AssetBundleLoader::Get();
        auto manifest = std::make_unique<engine::AssetBundleManifest>();
        manifest->AddBundle("ui/a.ab", {});
        manifest->AddBundle("ui/b.ab", {});
        L->SetManifest(std::move(manifest));
        ab::AssetDictConfig dict;
        // Ties each sprite name to its bundle. spr_b and spr_c share one, so loading either of
        // them opens the bundle for both.
        dict.Add(213, "spr_a", "ui/a.ab");
        dict.Add(213, "spr_b", "ui/b.ab");
        dict.Add(213, "spr_c", "ui/b.ab");
        L->SetAssetDict(dict);

        // Has to be set before InitStart, which runs Main from this source.
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<ScriptedBundles>());
        engine::SceneObject::Create("GameManager");
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
    }
    void TearDown() override {
        // Lua goes first, then the world, then the loader and the files it reads. The base class
        // comes last because it resets what the others may still refer to.
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        engine::Slots::ResetAll();
        engine::World::Reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories({});
        env.reset();
        AtlasTest::TearDown();
    }
    // Updates the loader until no bundle is loading. Callers assert the result, so a load that
    // does not finish fails the test instead of being overlooked.
    bool PumpIdle() {
        return env->PumpUntil([this] {
            L->OnUpdate();
            return !L->IsLoadingAB();
        });
    }

    // Declared before `env`, which works inside this directory, so the directory is destroyed
    // after it.
    testsupport::TempDir dir;
    std::unique_ptr<loadertest::LoaderEnv> env;
    ab::AssetBundleLoader* L = nullptr;
    LuaFramework::LuaManager* lua = nullptr;
};

TEST_F(SpriteByNameTest, TheLatestRequestWinsWhateverOrderTheLoadsEnd) {
    bool preloaded = false;
    // Opens the bundle of spr_b in advance. Without this both requests below would have to load,
    // and the late end of the older one would not be certain.
    UIToolsSprites::PreloadSprite("spr_b", [&](engine::Sprite* s) { preloaded = s != nullptr; });
    ASSERT_TRUE(PumpIdle());
    ASSERT_TRUE(preloaded);

    auto* image = engine::SceneObject::Create("Img")->AddComponent<engine::UiImage>();
    std::vector<std::string> calls;
    UIToolsSprites::SetImageSpriteWithCallback(image, "spr_a", [&] { calls.push_back("A"); });
    // B's bundle is open, so B lands at once; A's load ends after it.
    UIToolsSprites::SetImageSpriteWithCallback(image, "spr_b", [&] { calls.push_back("B"); });
    ASSERT_TRUE(PumpIdle());
    ASSERT_NE(image->sprite.Get(), nullptr);
    EXPECT_EQ(image->sprite.Get()->name(), "spr_b");
    // The overtaken request is dropped whole: its sprite is not put on the image and its callback
    // is not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));

    // The shown name calls back at once.
    UIToolsSprites::SetImageSpriteWithCallback(image, "spr_b", [&] { calls.push_back("again"); });
    // No pumping is needed between the request and this check, since the sprite is already on the
    // image.
    EXPECT_EQ(calls.back(), "again");
}

TEST_F(SpriteByNameTest, ANullTargetIsReportedWithTheScriptStack) {
    engine::ScopedLogCapture log;
    bool called = false;
    UIToolsSprites::SetImageSpriteWithCallback(nullptr, "spr_a", [&] { called = true; });
    // The cast picks the overload that takes a sprite; a bare null pointer would fit the one that
    // takes a name as well.
    EXPECT_FALSE(UIToolsSprites::SetImageSprite(nullptr, static_cast<engine::Sprite*>(nullptr)));
    UIToolsSprites::SetButtonSpriteState(nullptr, "spr_a", 0);
    auto* plain = engine::SceneObject::Create("Btn");
    plain->AddComponent<engine::Button>();
    // Has a button, but its transition was not set to sprite swapping, so it gets the same message
    // as an object without a button.
    UIToolsSprites::SetButtonSpriteState(plain, "spr_a", 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(
        log->Texts(engine::LogLevel::Error),
        (std::vector<std::string>{"ChangeImageSprite error: image is null", "ChangeImageSprite error: image is null",
                                  "SetButtonSpriteState error: button gameobject is null",
                                  "SetButtonSpriteState error: button component is null or transition error"}));
    // Lua puts this heading above a traceback, so finding it shows that the errors also reached
    // the script's own Debug.LogError, with the call stack.
    EXPECT_NE(lua->Lua()->GetPath("traced").AsString().find("stack traceback"), std::string::npos);
}

TEST_F(SpriteByNameTest, ScriptsReachTheMembersOnTheirUiToolsClass) {
    engine::ScopedLogCapture log;
    auto* image = engine::SceneObject::Create("Img")->AddComponent<engine::UiImage>();
    lua->Lua()->SetGlobal("img", engine::LuaObject(image));
    // The first call goes through the name overload with no image and must report an error without
    // stopping the script. The second sets `loaded` from its callback, which cannot happen before
    // the loader is pumped. An empty hook has to read as nil in Lua, which is what `hooked`
    // records.
    lua->Lua()->DoString(
        "UITools.SetImageSprite(nil, 'spr_a')\n"
        "UITools.SetImageSpriteWithCallback(img, 'spr_b', function() loaded = 'yes' end)\n"
        "local atlas = RuntimeAtlas.Atlas.New(64, 64, 1, 4)\n"
        "atlas:Build()\n"
        "made = atlas.RT ~= nil and atlas:GetSprite('none') == nil\n"
        "hooked = UITools.HookAtlas == nil\n");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "ChangeImageSprite error: image is null"));
    EXPECT_TRUE(lua->Lua()->GetPath("made").AsBool());
    EXPECT_TRUE(lua->Lua()->GetPath("hooked").AsBool());
    ASSERT_TRUE(PumpIdle());
    EXPECT_EQ(lua->Lua()->GetPath("loaded").AsString(), "yes");
    EXPECT_EQ(image->sprite.Get()->name(), "spr_b");
}

TEST_F(SpriteByNameTest, AButtonStateTakesTheLoadedSprite) {
    auto* go = engine::SceneObject::Create("Btn");
    auto* button = go->AddComponent<engine::Button>();
    // Required before a state sprite can be set; with another transition the call only reports an
    // error.
    button->transition = engine::Button::Transition::SpriteSwap;
    // State 1 is the pressed sprite. The request with state 3 leaves all three slots checked below
    // as they were, although its sprite loads too.
    UIToolsSprites::SetButtonSpriteState(go, "spr_b", 1);
    UIToolsSprites::SetButtonSpriteState(go, "spr_c", 3);
    ASSERT_TRUE(PumpIdle());
    ASSERT_NE(button->pressedSprite.Get(), nullptr);
    EXPECT_EQ(button->pressedSprite.Get()->name(), "spr_b");
    EXPECT_FALSE(button->highlightedSprite);
    EXPECT_FALSE(button->disabledSprite);
    // No pending name may stay behind once the loads have ended, not even for the request that set
    // nothing.
    EXPECT_TRUE(UIToolsSprites::m_SpriteNames.empty());
}

TEST_F(SpriteByNameTest, TheHookTakesOverAndPacksTheLoadedSprite) {
    auto* panel = engine::SceneObject::Create("Panel");
    auto* hook = panel->AddComponent<UIRuntimeAtlas>();
    hook->Size = {64, 64};
    hook->Init();
    UIToolsSprites::HookAtlas = engine::Handle<UIRuntimeAtlas>(hook);
    // The named sprite is already packed: put on at once without a load.
    ASSERT_TRUE(hook->Atlas()->AddSprite(Sprite("spr_a", Texture(1, 4, 4), {0, 0, 4, 4})));
    hook->Atlas()->Build();
    auto* image = engine::SceneObject::Create("Img")->AddComponent<engine::UiImage>();
    UIToolsSprites::SetImageSprite(image, "spr_a");
    // Checked without pumping, which shows that the sprite came straight from the atlas and not
    // from the bundle of the same name.
    EXPECT_EQ(image->sprite.Get(), hook->Atlas()->GetSprite("spr_a"));
    // A bundle sprite has no pixels to copy: the image keeps the loaded one.
    UIToolsSprites::SetImageSprite(image, "spr_b");
    ASSERT_TRUE(PumpIdle());
    ASSERT_NE(image->sprite.Get(), nullptr);
    EXPECT_EQ(image->sprite.Get()->name(), "spr_b");
    // The attempt to pack it leaves no entry in the atlas, so a later request for this name will
    // not find an empty picture there.
    EXPECT_EQ(hook->Atlas()->GetSprite("spr_b"), nullptr);
}

}  // namespace
