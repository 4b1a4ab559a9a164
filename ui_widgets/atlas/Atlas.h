#pragma once
// A sprite atlas made at run time: sprites are queued with AddSprite, and Build packs the queue, draws
// the new sprites into a render texture, reads it back into one readable texture and makes one packed
// sprite per new rectangle, found afterwards by name. Earlier sprites are never moved or drawn again.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/image/ReadableTexture.h"
#include "engine/render/CpuRenderTexture.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/Graphic.h"
#include "ui_widgets/atlas/RectPacker.h"

namespace RuntimeAtlas {

class Atlas : public std::enable_shared_from_this<Atlas> {
public:
    // Initial capacity of the collections of atlases made afterwards.
    static inline int32_t Capacity = 16;
    static inline glm::vec4 BackgroundColor{0.0f};
    // Pivot of packed sprites made without a known source sprite.
    static inline glm::vec2 Povit{0.5f, 0.5f};

    Atlas(int32_t width, int32_t height, int32_t padding, engine::TextureFormat format);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // False when the sprite is already queued or is one of the packed sprites, or has no texture of a
    // known size to be copied from. `name` empty: the sprite's own name. Duplicate names are accepted.
    bool AddSprite(engine::Sprite* sprite, const std::string& name = "");
    // A whole texture under a name, for pictures that have no sprite.
    bool AddTexture(std::shared_ptr<engine::Texture2D> texture, const std::string& name);
    void Build();
    engine::TextureSprite* GetSprite(const std::string& name) const;
    // Back to an empty atlas of the same size; the packed sprites are forgotten (images showing them keep
    // them), not destroyed.
    void Clear(bool resetRT);
    // Clear, the render texture back to the pool, the readable texture gone.
    void Destroy();
    bool destroyed() const { return destroyed_; }

    engine::CpuRenderTexture* RT() const { return _rt; }
    engine::ReadableTexture* MainTexture() const { return _mainTex.get(); }
    int32_t width() const { return _packer.Width; }
    int32_t height() const { return _packer.Height; }
    const RectPacker& packer() const { return _packer; }

    float PixelsPerUnit = 100.0f;
    engine::Handle<engine::Material> Mat;

private:
    void _ClearRT();
    void _FillImageByRT();
    void _GenSprites();
    // One line for each picture queued since the last build that the packer found no room for.
    void _ReportDropped() const;
    // The picture entered in the hooked atlas's rich-text sprite asset, when there is one.
    void _Register(engine::TextureSprite& sprite);
    // What this atlas entered in rich-text sprite assets taken out again.
    void _ForgetRegistered();

    RectPacker _packer;
    engine::CpuRenderTexture* _rt = nullptr;
    std::shared_ptr<engine::ReadableTexture> _mainTex;
    std::unordered_map<std::string, std::shared_ptr<engine::TextureSprite>> _sprites;
    std::vector<std::shared_ptr<engine::Texture2D>> _rawTexs;
    std::vector<std::string> _names;
    std::map<int32_t, engine::Handle<engine::TextureSprite>> _rawSprites;
    // Sprites forgotten by Clear live on for the images that still show them, until the atlas ends.
    std::vector<std::shared_ptr<engine::TextureSprite>> _forgotten;
    std::vector<std::pair<engine::Handle<engine::RichTextSpriteAsset>, std::string>> _registered;
    int32_t _builtRects = 0;  // packed rectangles the builds so far have drawn
    size_t _builtNames = 0;   // pictures queued before the last build: the next one reports what it drops
    bool destroyed_ = false;
};

// The rich-text code of a packed picture: the hexadecimal value of the name after its first "-" (the
// whole name without one); 0 when that part is not a whole hexadecimal number.
int32_t SpriteCode(const std::string& name);

}  // namespace RuntimeAtlas
