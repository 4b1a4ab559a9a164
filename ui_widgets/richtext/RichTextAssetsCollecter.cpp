/*
 * Puts the authored fonts, materials, sprite sets and gradients into the rich-text registry in
 * Start and takes them out again in OnDestroy. The registry is reached through static calls, so
 * the two are tied together by key lists: Start notes a key only when the add call returned true,
 * and OnDestroy removes just the noted keys. The lookups by name hash the name and ask the same
 * registry, so they also find assets that came from elsewhere. Scripts reach the lists and lookups
 * through the Lua class at the end.
 */
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"

#include <exception>

#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Runtime::Common {

// Start builds the material and gradient keys with this function and the lookups search with it,
// so a change here must hold for both sides or names stop matching.
int32_t RichTextAssetsCollecter::CalculateStringHashcode(std::string_view name) {
    return name.empty() ? 0 : engine::RichTextNameHash(name);
}

engine::RichTextFontAsset* RichTextAssetsCollecter::GetFontByName(const std::string& name) {
    return engine::RichTextRegistry::FindFontAsset(CalculateStringHashcode(name));
}

engine::Material* RichTextAssetsCollecter::GetFontMaterialByName(const std::string& name) {
    return engine::RichTextRegistry::FindFontMaterial(CalculateStringHashcode(name));
}

engine::RichTextSpriteAsset* RichTextAssetsCollecter::GetSpriteAssetByName(const std::string& name) {
    return engine::RichTextRegistry::FindSpriteAsset(CalculateStringHashcode(name));
}

// Empty entries are skipped, and an asset the registry refuses leaves no key behind.
void RichTextAssetsCollecter::Start() {
    for (const auto& entry : cachedFontAssets) {
        engine::RichTextFontAsset* font = entry.Get();
        if (font && engine::RichTextRegistry::AddFontAsset(font)) {
            // Both hashes are kept because removal needs the pair. Storing numbers lets OnDestroy
            // work without the font itself, whose handle may be empty by then.
            cachedFontHash.push_back({font->hashCode(), font->materialHashCode()});
        }
    }
    for (const auto& entry : cachedFontMaterials) {
        engine::Material* material = entry.Get();
        if (!material) continue;
        // The key comes from the material's name at this moment. OnDestroy uses the stored key, so
        // a later rename does not break the removal.
        int32_t key = CalculateStringHashcode(material->name());
        if (engine::RichTextRegistry::AddFontMaterial(key, material)) cachedFontMatHash.push_back(key);
    }
    for (const auto& entry : cachedSpriteAssets) {
        engine::RichTextSpriteAsset* sprites = entry.Get();
        if (sprites && engine::RichTextRegistry::AddSpriteAsset(sprites))
            cachedSpriteHash.push_back(sprites->hashCode());
    }
    for (const auto& entry : cachedColorGradients) {
        engine::RichTextColorGradient* gradient = entry.Get();
        if (!gradient) continue;
        int32_t key = CalculateStringHashcode(gradient->name());
        if (engine::RichTextRegistry::AddColorGradientPreset(key, gradient)) cachedGradientHash.push_back(key);
    }
}

// Clearing the lists at the end means a repeated call would remove nothing, even if another
// collector has since added the same keys.
void RichTextAssetsCollecter::OnDestroy() {
    for (const auto& pair : cachedFontHash) engine::RichTextRegistry::RemoveFontAsset(pair.fontHash, pair.fontMatHash);
    for (int32_t key : cachedFontMatHash) engine::RichTextRegistry::RemoveFontMaterial(key);
    for (int32_t key : cachedSpriteHash) engine::RichTextRegistry::RemoveSpriteAsset(key);
    for (int32_t key : cachedGradientHash) engine::RichTextRegistry::RemoveColorGradientPreset(key);
    cachedFontHash.clear();
    cachedFontMatHash.clear();
    cachedSpriteHash.clear();
    cachedGradientHash.clear();
}

void RegisterRichTextComponents(engine::ComponentRegistry& r) {
    using engine::fields::OfComponent;
    using engine::fields::RefList;
    using C = RichTextAssetsCollecter;
    // These strings are the names under which the lists are looked up in saved templates, so
    // renaming one cuts it off from existing data.
    auto& collector = engine::fields::Add<C>(r, "RichTextAssetsCollecter").fields;
    collector["cachedFontAssets"] = OfComponent<C>(RefList(&C::cachedFontAssets));
    collector["cachedFontMaterials"] = OfComponent<C>(RefList(&C::cachedFontMaterials));
    collector["cachedSpriteAssets"] = OfComponent<C>(RefList(&C::cachedSpriteAssets));
    collector["cachedColorGradients"] = OfComponent<C>(RefList(&C::cachedColorGradients));
}

// Copies the authored lists but not the noted keys. With the keys copied, destroying the clone
// would take out entries that its source had registered.
std::unique_ptr<engine::Component> RichTextAssetsCollecter::Clone() const {
    auto copy = std::make_unique<RichTextAssetsCollecter>();
    copy->cachedFontAssets = cachedFontAssets;
    copy->cachedFontMaterials = cachedFontMaterials;
    copy->cachedSpriteAssets = cachedSpriteAssets;
    copy->cachedColorGradients = cachedColorGradients;
    return copy;
}

void TryRemoveRichTextAssets(engine::Handle<engine::SceneObject>& instance) {
    try {
        if (engine::SceneObject* go = instance.Get()) engine::DestroyImmediate(go);
    } catch (const std::exception& e) {
        engine::Log::Warning(engine::DescribeException(e));
    }
    // Reached after a caught exception too, so the caller does not keep a handle to an instance
    // whose destruction failed.
    instance = nullptr;
}

}  // namespace YarvGame::Runtime::Common

// ---- what the scripts see ----

YARV_LUA_PUBLISH(RichTextAssetsCollecter) {
    using YarvGame::Runtime::Common::RichTextAssetsCollecter;
    // Start is what reads these lists, so an entry that a script adds after Start has run does not
    // reach the registry.
    engine::LuaClass<RichTextAssetsCollecter>("YarvGame.Runtime.Common.RichTextAssetsCollecter")
        .Field("cachedFontAssets", &RichTextAssetsCollecter::cachedFontAssets)
        .Field("cachedFontMaterials", &RichTextAssetsCollecter::cachedFontMaterials)
        .Field("cachedSpriteAssets", &RichTextAssetsCollecter::cachedSpriteAssets)
        .Field("cachedColorGradients", &RichTextAssetsCollecter::cachedColorGradients)
        .Static("CalculateStringHashcode",
                [](const std::string& name) { return RichTextAssetsCollecter::CalculateStringHashcode(name); })
        .Static("GetFontByName", &RichTextAssetsCollecter::GetFontByName)
        .Static("GetFontMaterialByName", &RichTextAssetsCollecter::GetFontMaterialByName)
        .Static("GetSpriteAssetByName", &RichTextAssetsCollecter::GetSpriteAssetByName);
}
