#pragma once
// The game's own fonts, font materials, sprite sets and colour gradients, authored on a template and put
// into the rich-text registry while the component lives, so that markup can name them even when no label
// holds them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RichTextAssets.h"

namespace YarvGame::Runtime::Common {

class RichTextAssetsCollecter : public engine::Component {
public:
    struct FontHashContainer {
        int32_t fontHash = 0;
        int32_t fontMatHash = 0;
    };

    // Authored; entries may be empty.
    std::vector<engine::Handle<engine::RichTextFontAsset>> cachedFontAssets;
    std::vector<engine::Handle<engine::Material>> cachedFontMaterials;
    std::vector<engine::Handle<engine::RichTextSpriteAsset>> cachedSpriteAssets;
    std::vector<engine::Handle<engine::RichTextColorGradient>> cachedColorGradients;

    // 0 for an empty name, else the registry's name hash.
    static int32_t CalculateStringHashcode(std::string_view name);

    static engine::RichTextFontAsset* GetFontByName(const std::string& name);
    static engine::Material* GetFontMaterialByName(const std::string& name);
    static engine::RichTextSpriteAsset* GetSpriteAssetByName(const std::string& name);

    void Start() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    // Only what this collector put in: a key another collector holds is not removed with this one.
    std::vector<FontHashContainer> cachedFontHash;
    std::vector<int32_t> cachedFontMatHash;
    std::vector<int32_t> cachedSpriteHash;
    std::vector<int32_t> cachedGradientHash;
};

// Registers the collector with its four authored lists (template materials and assets) for saved templates.
void RegisterRichTextComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

// Destroys the instance of the rich-text asset template at once (its collector takes its assets out of
// the registry) and empties the handle; a failure is logged as a warning.
void TryRemoveRichTextAssets(engine::Handle<engine::SceneObject>& instance);

}  // namespace YarvGame::Runtime::Common
