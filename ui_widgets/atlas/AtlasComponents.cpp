/*
 * Makes the runtime-atlas components known to the component registry and supplies the material
 * their atlas loads. The registration ties authored field names to setters on the two component
 * types, finishing one type's table before adding the next. The material step is separate and has
 * to come before UIRuntimeAtlas::Init, which looks up the same path once, when it creates its
 * atlas.
 */
#include "ui_widgets/atlas/AtlasComponents.h"

#include <memory>

#include "assets/resource/LocalResources.h"
#include "engine/assets/FieldSetters.h"
#include "engine/assets/AssetTypes.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"

namespace YarvGame::UIWidgets {

void RegisterAtlasComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::NodeComponent;
    using engine::fields::OfComponent;
    auto& atlas = Add<UIRuntimeAtlas>(r, "UIRuntimeAtlas").fields;
    // Authored as a float vector; the ivec2 conversion drops the fraction, so 512.9 becomes 512.
    atlas["Size"] = engine::fields::Set<UIRuntimeAtlas, glm::vec2>(
        [](UIRuntimeAtlas& a, const glm::vec2& v) { a.Size = glm::ivec2(v); });
    atlas["InitOnAwake"] = Member(&UIRuntimeAtlas::InitOnAwake);
    atlas["ReplacePrefabSprites"] = Member(&UIRuntimeAtlas::ReplacePrefabSprites);
    atlas["IncludeInactive"] = Member(&UIRuntimeAtlas::IncludeInactive);
    atlas["HookOnEnable"] = Member(&UIRuntimeAtlas::HookOnEnable);
    atlas["isCollectionWhenSetImageSprite"] = Member(&UIRuntimeAtlas::isCollectionWhenSetImageSprite);
    atlas["useSpriteAsset"] = Member(&UIRuntimeAtlas::useSpriteAsset);
    atlas["spriteAssetName"] = Member(&UIRuntimeAtlas::spriteAssetName);
    atlas["Format"] = Member(&UIRuntimeAtlas::Format);
    atlas["DisplayAtlas"] = OfComponent<UIRuntimeAtlas>(NodeComponent(&UIRuntimeAtlas::DisplayAtlas));
    atlas["ExceptNames"] = OfComponent<UIRuntimeAtlas>(engine::fields::ValueList(&UIRuntimeAtlas::ExceptNames));
    atlas["Collections"] = OfComponent<UIRuntimeAtlas>(engine::fields::NodeComponentList(&UIRuntimeAtlas::Collections));
    // spriteAsset has no entry here because Init creates it at run time; this material is the
    // authored part it takes over.
    atlas["spriteAssetMat"] = OfComponent<UIRuntimeAtlas>(engine::fields::Ref(&UIRuntimeAtlas::spriteAssetMat));
    Add<UISpriteCollection>(r, "UISpriteCollection").fields["IncludeInactive"] =
        Member(&UISpriteCollection::IncludeInactive);
}

void ProvideAtlasMaterial() {
    // One path serves as the test here and as the key below, so a material already found there is
    // kept.
    if (LocalResources::Load<engine::Material>(UIRuntimeAtlas::kMaterialPath)) return;
    // The material lives as long as the process, as a packed resource does.
    static std::unique_ptr<engine::Material> material = engine::Material::Create("AtlasMat", nullptr);
    LocalResources::Register(UIRuntimeAtlas::kMaterialPath, material.get());
}

}  // namespace YarvGame::UIWidgets
