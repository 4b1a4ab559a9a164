// The rich-text asset collector: what it puts into the registry, what it takes out again, lookups by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RichTextAssets.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"

namespace {

using YarvGame::Runtime::Common::RichTextAssetsCollecter;

// Clears both the world and the registry around each test, since registrations are global and
// would otherwise leak into the next one. The fixture owns the assets and outlives TearDown, so an
// asset that can no longer be found was unregistered and not merely freed.
class RichTextCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RichTextRegistry::Reset();
    }
    void TearDown() override {
        engine::RichTextRegistry::Reset();
        engine::World::Reset();
    }

    // A collector on a woken object, authored with one of each kind (and an empty entry in each list).
    RichTextAssetsCollecter* MakeCollector(const std::string& prefix) {
        auto* go = engine::SceneObject::Create(prefix + "Assets");
        auto* c = go->AddComponent<RichTextAssetsCollecter>();
        fontMat = std::make_unique<engine::Material>(prefix + "FontMat", std::vector<uint8_t>{});
        font = std::make_unique<engine::RichTextFontAsset>(prefix + "Font", fontMat.get());
        altMat = std::make_unique<engine::Material>(prefix + "Outline", std::vector<uint8_t>{});
        sprites = std::make_unique<engine::RichTextSpriteAsset>(prefix + "Emoji");
        gradient = std::make_unique<engine::RichTextColorGradient>(prefix + "Gold");
        // The lists are filled after the component is added but before the frame that runs Start,
        // which registers them. The null entry comes last in two lists and first in the other two,
        // so skipping it must not end the loop early.
        c->cachedFontAssets = {font.get(), nullptr};
        c->cachedFontMaterials = {nullptr, altMat.get()};
        c->cachedSpriteAssets = {sprites.get(), nullptr};
        c->cachedColorGradients = {nullptr, gradient.get()};
        engine::World::Get().BeginFrame();  // Start runs at the next frame
        return c;
    }

    // The font is built on fontMat, which is declared first and therefore destroyed after it.
    std::unique_ptr<engine::Material> fontMat, altMat;
    std::unique_ptr<engine::RichTextFontAsset> font;
    std::unique_ptr<engine::RichTextSpriteAsset> sprites;
    std::unique_ptr<engine::RichTextColorGradient> gradient;
};

TEST(RichTextHash, IsTheSimpleNameHash) {
    EXPECT_EQ(RichTextAssetsCollecter::CalculateStringHashcode(""), 0);
    // Each step multiplies by 33 and then xors the next unit: 97, then 3201 ^ 98 = 3299, then
    // 108867 ^ 99 = 108832.
    EXPECT_EQ(RichTextAssetsCollecter::CalculateStringHashcode("abc"), 108832);
    // Over UTF-16 units, wrapping: a long name and a Chinese one.
    EXPECT_EQ(RichTextAssetsCollecter::CalculateStringHashcode("中"), 0x4E2D);
    int32_t expected = 0;
    for (char c : std::string("a_long_font_name_that_overflows")) {
        // Multiplies as unsigned because signed overflow is undefined, while the hash relies on
        // wrapping. The name is plain ASCII, so its bytes equal its UTF-16 units.
        expected = static_cast<int32_t>((static_cast<uint32_t>(expected) * 33u) ^ static_cast<uint8_t>(c));
    }
    EXPECT_EQ(RichTextAssetsCollecter::CalculateStringHashcode("a_long_font_name_that_overflows"), expected);
}

TEST_F(RichTextCollectorTest, RegistersWhenStartedAndRemovesWhenDestroyed) {
    RichTextAssetsCollecter* c = MakeCollector("");
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Font"), font.get());
    EXPECT_EQ(RichTextAssetsCollecter::GetFontMaterialByName("Outline"), altMat.get());
    // This material is not in the collector's material list; it becomes known through the font
    // that uses it. Destroying the collector must take it out as well.
    EXPECT_EQ(RichTextAssetsCollecter::GetFontMaterialByName("FontMat"), fontMat.get());
    EXPECT_EQ(RichTextAssetsCollecter::GetSpriteAssetByName("Emoji"), sprites.get());
    EXPECT_EQ(engine::RichTextRegistry::FindColorGradientPreset(engine::RichTextNameHash("Gold")), gradient.get());
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Never"), nullptr);
    EXPECT_EQ(RichTextAssetsCollecter::GetSpriteAssetByName(""), nullptr);

    engine::DestroyImmediate(c->sceneObject());
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Font"), nullptr);
    EXPECT_EQ(RichTextAssetsCollecter::GetFontMaterialByName("Outline"), nullptr);
    EXPECT_EQ(RichTextAssetsCollecter::GetFontMaterialByName("FontMat"), nullptr);
    EXPECT_EQ(RichTextAssetsCollecter::GetSpriteAssetByName("Emoji"), nullptr);
    EXPECT_EQ(engine::RichTextRegistry::FindColorGradientPreset(engine::RichTextNameHash("Gold")), nullptr);
}

TEST_F(RichTextCollectorTest, DestroyingOneCollectorLeavesWhatOthersRegistered) {
    // Another owner registered a sprite set of the same name first; a second collector's own assets go in.
    engine::RichTextSpriteAsset theirs("Emoji");
    ASSERT_TRUE(engine::RichTextRegistry::AddSpriteAsset(&theirs));
    RichTextAssetsCollecter* c = MakeCollector("");
    // The first registration of a name wins, so the collector's own "Emoji" is not the one found.
    // On destruction it must leave the other entry alone, which removing by name would not do.
    EXPECT_EQ(RichTextAssetsCollecter::GetSpriteAssetByName("Emoji"), &theirs);
    engine::DestroyImmediate(c->sceneObject());
    EXPECT_EQ(RichTextAssetsCollecter::GetSpriteAssetByName("Emoji"), &theirs);
}

TEST_F(RichTextCollectorTest, TryRemoveDestroysTheInstanceAtOnceAndEmptiesTheHandle) {
    RichTextAssetsCollecter* c = MakeCollector("");
    engine::Handle<engine::SceneObject> instance(c->sceneObject());
    // The lookup that follows runs without a frame in between, so the collector has to be
    // destroyed immediately and not at the end of a frame.
    YarvGame::Runtime::Common::TryRemoveRichTextAssets(instance);
    EXPECT_FALSE(instance);
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Font"), nullptr);
    // Again with nothing left: nothing happens.
    YarvGame::Runtime::Common::TryRemoveRichTextAssets(instance);
    EXPECT_FALSE(instance);
}

TEST_F(RichTextCollectorTest, ScriptsLookUpByName) {
    MakeCollector("");
    engine::LuaState lua;
    // The classes must be published before the script runs, since it reaches the collector through
    // the global YarvGame table. Comparing with nil turns each lookup into a boolean that can be
    // read back.
    lua.PublishClasses();
    lua.DoString(R"(
        local C = YarvGame.Runtime.Common.RichTextAssetsCollecter
        found = C.GetFontByName("Font") ~= nil and C.GetSpriteAssetByName("Emoji") ~= nil
        missing = C.GetFontMaterialByName("Nope") == nil
    )",
                 "lookup");
    EXPECT_TRUE(lua.GetPath("found").AsBool());
    EXPECT_TRUE(lua.GetPath("missing").AsBool());
}

}  // namespace
