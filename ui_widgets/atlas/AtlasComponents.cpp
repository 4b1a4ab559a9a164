#include "ui_widgets/atlas/AtlasComponents.h"

#include "engine/assets/FieldSetters.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"

namespace YarvGame::UIWidgets {

void RegisterAtlasComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    auto& atlas = Add<UIRuntimeAtlas>(r, "UIRuntimeAtlas").fields;
    atlas["Size"] = engine::fields::Set<UIRuntimeAtlas, glm::vec2>(
        [](UIRuntimeAtlas& a, const glm::vec2& v) { a.Size = glm::ivec2(v); });
    atlas["InitOnAwake"] = Member(&UIRuntimeAtlas::InitOnAwake);
    atlas["ReplacePrefabSprites"] = Member(&UIRuntimeAtlas::ReplacePrefabSprites);
    atlas["IncludeInactive"] = Member(&UIRuntimeAtlas::IncludeInactive);
    atlas["HookOnEnable"] = Member(&UIRuntimeAtlas::HookOnEnable);
    atlas["isCollectionWhenSetImageSprite"] = Member(&UIRuntimeAtlas::isCollectionWhenSetImageSprite);
    atlas["useSpriteAsset"] = Member(&UIRuntimeAtlas::useSpriteAsset);
    atlas["spriteAssetName"] = Member(&UIRuntimeAtlas::spriteAssetName);
    Add<UISpriteCollection>(r, "UISpriteCollection").fields["IncludeInactive"] =
        Member(&UISpriteCollection::IncludeInactive);
}

}  // namespace YarvGame::UIWidgets
