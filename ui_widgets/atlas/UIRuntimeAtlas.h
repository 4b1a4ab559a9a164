#pragma once
// A panel's runtime atlas: owns one atlas, can re-point the panel's UI images to packed copies of their
// sprites, and can be hooked as the process-wide atlas that sprite changes by name and downloaded
// pictures go through. UISpriteCollection marks the sub-trees whose images it treats.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichTextAssets.h"
#include "ui_widgets/atlas/Atlas.h"

namespace YarvGame::UIWidgets {

// Caches the UI images under its object.
class UISpriteCollection : public engine::Component {
public:
    bool IncludeInactive = true;
    // Searched once under the object; images destroyed since then are left out.
    std::vector<engine::UiImage*> Images();
    void Clear() { _imgs.reset(); }
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<UISpriteCollection>();
        copy->IncludeInactive = IncludeInactive;
        return copy;
    }

private:
    std::optional<std::vector<engine::Handle<engine::UiImage>>> _imgs;
};

class UIRuntimeAtlas : public engine::Component {
public:
    // The built-in material that copies sources into the atlas, as the material tool looks it up.
    static constexpr const char* kMaterialPath = "Material/AtlasMat";

    glm::ivec2 Size{1024, 1024};
    engine::TextureFormat Format = engine::TextureFormat::RGBA32;
    bool InitOnAwake = false;
    bool ReplacePrefabSprites = false;
    bool IncludeInactive = true;
    bool HookOnEnable = false;
    engine::Handle<engine::RawImage> DisplayAtlas;
    std::vector<std::string> ExceptNames;
    std::vector<engine::Handle<UISpriteCollection>> Collections;
    bool isCollectionWhenSetImageSprite = true;
    bool useSpriteAsset = false;
    std::string spriteAssetName;
    engine::Handle<engine::Material> spriteAssetMat;
    engine::Handle<engine::RichTextSpriteAsset> spriteAsset;

    // The atlas, or none before Init.
    RuntimeAtlas::Atlas* Atlas() const { return _atlas.get(); }
    std::shared_ptr<RuntimeAtlas::Atlas> AtlasShared() const { return _atlas; }

    void Init();
    void SetSprite(engine::UiImage* image, const std::string& spriteName);
    void ReplaceAllImage(engine::SceneObject* obj);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override {
        DisplayAtlas = remap(DisplayAtlas);
        for (auto& c : Collections) c = remap(c);
    }

private:
    std::shared_ptr<RuntimeAtlas::Atlas> _atlas;
    std::unique_ptr<engine::RichTextSpriteAsset> ownedAsset_;
    std::unordered_map<int32_t, std::string> _instId2Name;
};

}  // namespace YarvGame::UIWidgets
