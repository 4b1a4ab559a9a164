/*
 * Builds an atlas for a panel and moves the panel's images over to sprites packed in it. Init
 * creates the atlas and may run ReplaceAllImage over the existing images; SetSprite handles later
 * changes by name, loading through UIToolsSprites and packing the result in the callback. A null
 * _atlas marks the time before Init and after OnDestroy, and the methods that need an atlas test
 * for it. The hook in UIToolsSprites is shared between atlases, so it is released only by the one
 * that holds it.
 */
#include "ui_widgets/atlas/UIRuntimeAtlas.h"

#include <algorithm>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace YarvGame::UIWidgets {

// The first call fills the cache, even with an empty result. Images added later, or a changed
// IncludeInactive, take effect only after Clear.
std::vector<engine::UiImage*> UISpriteCollection::Images() {
    if (!_imgs) {
        _imgs.emplace();
        for (engine::UiImage* image : sceneObject()->GetComponentsInChildren<engine::UiImage>(IncludeInactive))
            _imgs->push_back(engine::Handle<engine::UiImage>(image));
    }
    std::vector<engine::UiImage*> out;
    for (const auto& h : *_imgs)
        if (engine::UiImage* image = h.Get()) out.push_back(image);
    return out;
}

// Runs once per atlas; Size and Format are read here, so they must be set before. The atlas has to
// exist before ReplaceAllImage, which does nothing without one.
void UIRuntimeAtlas::Init() {
    if (_atlas) return;
    _atlas = std::make_shared<RuntimeAtlas::Atlas>(Size.x, Size.y, 1, Format);
    _atlas->Mat = LocalResources::Load<engine::Material>(kMaterialPath);
    if (ReplacePrefabSprites) ReplaceAllImage(sceneObject());
    if (useSpriteAsset) {
        // ownedAsset_ holds the object, while spriteAsset and the registry merely refer to it, so
        // OnDestroy has to unregister it before freeing it. The lookup tables are updated before
        // the asset is registered.
        ownedAsset_ = std::make_unique<engine::RichTextSpriteAsset>(spriteAssetName);
        ownedAsset_->spriteSheet = engine::Handle<engine::Texture>(_atlas->MainTexture());
        ownedAsset_->material = spriteAssetMat;
        ownedAsset_->UpdateLookupTables();
        spriteAsset = engine::Handle<engine::RichTextSpriteAsset>(ownedAsset_.get());
        engine::RichTextRegistry::AddSpriteAsset(ownedAsset_.get());
    }
}

// A name already packed is shown at once without a load. Otherwise the loaded sprite appears first
// and is swapped for its packed copy in the callback; without an atlas the loaded sprite simply
// stays.
void UIRuntimeAtlas::SetSprite(engine::UiImage* image, const std::string& spriteName) {
    if (_atlas && image) {
        if (engine::TextureSprite* packed = _atlas->GetSprite(spriteName)) {
            image->sprite = engine::Handle<engine::Sprite>(packed);
            return;
        }
    }
    engine::Handle<engine::UiImage> target(image);
    engine::Handle<UIRuntimeAtlas> self(this);
    // Calls the callback variant rather than SetImageSprite by name, which would come back here
    // through the hook. The lambda keeps handles because the image or this component may be gone
    // when the load ends.
    UIToolsSprites::SetImageSpriteWithCallback(image, spriteName, [target, self, spriteName] {
        UIRuntimeAtlas* atlas = self.Get();
        engine::UiImage* img = target.Get();
        if (!atlas || !img || !atlas->_atlas) return;
        RuntimeAtlas::Atlas& a = *atlas->_atlas;
        // Two images may ask for the same name before it is loaded; the second callback then finds
        // it packed and skips both the add and the rebuild.
        if (!a.GetSprite(spriteName) && a.AddSprite(img->sprite.Get(), spriteName)) a.Build();
        // A picture that found no room keeps the loaded sprite.
        if (engine::TextureSprite* packed = a.GetSprite(spriteName))
            img->sprite = engine::Handle<engine::Sprite>(packed);
    });
}

// Works in two passes, so that one Build covers the sprites gathered from the images before any
// image is re-pointed. When Collections is not empty it decides which images are treated, and obj
// is merely checked for null.
void UIRuntimeAtlas::ReplaceAllImage(engine::SceneObject* obj) {
    if (!obj || !_atlas) return;
    std::vector<std::vector<engine::UiImage*>> sets;
    if (!Collections.empty()) {
        for (const auto& c : Collections)
            if (UISpriteCollection* collection = c.Get()) sets.push_back(collection->Images());
    } else {
        sets.push_back(obj->GetComponentsInChildren<engine::UiImage>(IncludeInactive));
    }
    for (auto& set : sets) {
        // Backwards, so that erasing an entry does not shift those still to be visited.
        for (size_t i = set.size(); i-- > 0;) {
            engine::Sprite* sprite = set[i]->sprite.Get();
            const bool excepted =
                sprite && std::find(ExceptNames.begin(), ExceptNames.end(), sprite->name()) != ExceptNames.end();
            if (!sprite || excepted) {
                set.erase(set.begin() + ptrdiff_t(i));
                continue;
            }
            const int32_t id = sprite->GetInstanceID();
            // Images that share a sprite add it once, and the map carries over to later calls. A
            // sprite that was refused is not recorded, so the next image showing it tries again.
            if (!_instId2Name.count(id) && _atlas->AddSprite(sprite)) _instId2Name.emplace(id, sprite->name());
        }
    }
    _atlas->Build();
    for (auto& set : sets) {
        for (engine::UiImage* image : set) {
            engine::Sprite* sprite = image->sprite.Get();
            if (!sprite) continue;
            auto known = _instId2Name.find(sprite->GetInstanceID());
            // A sprite that was not recorded is looked up by its own name; if the atlas has
            // nothing under it, the image keeps what it shows.
            const std::string name = known != _instId2Name.end() ? known->second : sprite->name();
            if (engine::TextureSprite* packed = _atlas->GetSprite(name))
                image->sprite = engine::Handle<engine::Sprite>(packed);
        }
    }
}

void UIRuntimeAtlas::Awake() {
    if (InitOnAwake) Init();
}

void UIRuntimeAtlas::OnEnable() {
    // The atlas enabled last takes the hook from an earlier one.
    if (HookOnEnable) UIToolsSprites::HookAtlas = engine::Handle<UIRuntimeAtlas>(this);
    if (engine::RawImage* display = DisplayAtlas.Get(); display && _atlas)
        display->texture = engine::Handle<engine::Texture>(_atlas->RT());
}

void UIRuntimeAtlas::OnDisable() {
    // Another atlas may have taken the hook since OnEnable, and its claim must stay.
    if (HookOnEnable && UIToolsSprites::HookAtlas.Get() == this) UIToolsSprites::HookAtlas = nullptr;
}

void UIRuntimeAtlas::OnDestroy() {
    // HookOnEnable is not asked here, because scripts can also set the hook directly.
    if (UIToolsSprites::HookAtlas.Get() == this) UIToolsSprites::HookAtlas = nullptr;
    if (useSpriteAsset && ownedAsset_) {
        // The hash code is read from the asset, so this comes before the reset.
        engine::RichTextRegistry::RemoveSpriteAsset(ownedAsset_->hashCode());
        ownedAsset_.reset();
        spriteAsset = nullptr;
    }
    if (_atlas) {
        // Destroy is called explicitly because scripts may still share the object, and dropping
        // this reference alone would not end it.
        _atlas->Destroy();
        _atlas.reset();
    }
}

// Copies the settings but not the atlas, the sprite asset or the name map, so the copy builds its
// own in Init. DisplayAtlas and Collections still refer to the source's objects until
// RemapReferences runs. A new authored field has to be added here too.
std::unique_ptr<engine::Component> UIRuntimeAtlas::Clone() const {
    auto copy = std::make_unique<UIRuntimeAtlas>();
    copy->Size = Size;
    copy->Format = Format;
    copy->InitOnAwake = InitOnAwake;
    copy->ReplacePrefabSprites = ReplacePrefabSprites;
    copy->IncludeInactive = IncludeInactive;
    copy->HookOnEnable = HookOnEnable;
    copy->DisplayAtlas = DisplayAtlas;
    copy->ExceptNames = ExceptNames;
    copy->Collections = Collections;
    copy->isCollectionWhenSetImageSprite = isCollectionWhenSetImageSprite;
    copy->useSpriteAsset = useSpriteAsset;
    copy->spriteAssetName = spriteAssetName;
    copy->spriteAssetMat = spriteAssetMat;
    return copy;
}

YARV_LUA_PUBLISH(UIRuntimeAtlas) {
    using A = UIRuntimeAtlas;
    engine::LuaClass<A>("UIRuntimeAtlas")
        .Method("Init", &A::Init)
        .Method("SetSprite", &A::SetSprite)
        .Method("ReplaceAllImage", &A::ReplaceAllImage)
        .Property("Atlas", [](A& a) { return a.AtlasShared(); })
        .Field("Size", &A::Size)
        .Field("Format", &A::Format)
        .Field("InitOnAwake", &A::InitOnAwake)
        .Field("ReplacePrefabSprites", &A::ReplacePrefabSprites)
        .Field("IncludeInactive", &A::IncludeInactive)
        .Field("HookOnEnable", &A::HookOnEnable)
        .Field("DisplayAtlas", &A::DisplayAtlas)
        .Field("ExceptNames", &A::ExceptNames)
        .Field("Collections", &A::Collections)
        .Field("isCollectionWhenSetImageSprite", &A::isCollectionWhenSetImageSprite)
        .Field("useSpriteAsset", &A::useSpriteAsset)
        .Field("spriteAssetName", &A::spriteAssetName)
        .Field("spriteAssetMat", &A::spriteAssetMat)
        .Property("spriteAsset", [](A& a) { return a.spriteAsset; });
    engine::LuaClass<UISpriteCollection>("UISpriteCollection")
        .Method("Clear", &UISpriteCollection::Clear)
        .Property("Images",
                  [](UISpriteCollection& c) {
                      // Handles instead of raw pointers, so that a list kept by a script does not
                      // hold bare addresses of images.
                      std::vector<engine::Handle<engine::UiImage>> out;
                      for (engine::UiImage* image : c.Images()) out.emplace_back(image);
                      return out;
                  })
        .Field("IncludeInactive", &UISpriteCollection::IncludeInactive);
}

}  // namespace YarvGame::UIWidgets
