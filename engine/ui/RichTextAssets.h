#pragma once
// The rich-text mesh text package's assets and its process-wide registry of them (the material
// reference registry): markup names fonts, font materials, sprite sets and colour gradients, and a
// label resolves the name through the registry by the name's hash. Nothing is drawn: the assets carry
// the names and the few values the game reads.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"

namespace engine {

// The package's simple name hash: h = (h * 33) ^ c over the UTF-16 code units, wrapping at 32 bits;
// 0 for an empty name.
int32_t RichTextNameHash(std::string_view name);

// A font asset with the material its glyphs are drawn with.
class RichTextFontAsset : public Asset {
public:
    explicit RichTextFontAsset(std::string name, Handle<Material> material = {})
        : Asset(std::move(name), {}), material(material) {}
    int32_t hashCode() const { return RichTextNameHash(name()); }
    int32_t materialHashCode() const;
    Handle<Material> material;
};

// One picture of a sprite set: where it sits in the set's texture and how it stands on the line.
struct RichTextSpriteGlyph {
    struct Metrics {
        float width = 0, height = 0, horizontalBearingX = 0, horizontalBearingY = 0, horizontalAdvance = 0;
    };
    uint32_t index = 0;
    Metrics metrics;
    glm::vec4 glyphRect{0.0f};  // x, y, width, height in the texture's pixels
    float scale = 1.0f;
    Handle<Sprite> sprite;
};

// A character of the set: the code a text names it by, its glyph and its name.
struct RichTextSpriteCharacter {
    uint32_t unicode = 0;
    uint32_t glyphIndex = 0;
    std::string name;
    float scale = 1.0f;
};

// The older per-sprite record tags are also resolved through.
struct RichTextSpriteInfo {
    int32_t id = 0;
    std::string name;
    int32_t hashCode = 0;
    int32_t unicode = 0;
    float x = 0, y = 0, width = 0, height = 0;
    float xAdvance = 0, scale = 1.0f, xOffset = 0, yOffset = 0;
    Handle<Sprite> sprite;
};

// A sprite set inline sprite tags name.
class RichTextSpriteAsset : public Asset {
public:
    // A set authored as a list of sprite names gets one glyph and one character per name, so rich-text tags
    // find its sprites by name as they find those the runtime atlas adds.
    explicit RichTextSpriteAsset(std::string name, std::vector<std::string> glyphs = {});
    int32_t hashCode() const { return RichTextNameHash(name()); }
    std::vector<std::string> glyphs;  // sprite names, by glyph index

    Handle<Texture> spriteSheet;
    Handle<Material> material;
    std::vector<RichTextSpriteGlyph> spriteGlyphTable;
    std::vector<RichTextSpriteCharacter> spriteCharacterTable;
    std::vector<RichTextSpriteInfo> spriteInfoList;

    // Rebuilds the name and code lookups from the tables (after they were changed).
    void UpdateLookupTables();
    // Index in spriteCharacterTable of the character of that name (by its hash) or code; -1 when none.
    int32_t GetSpriteIndexFromName(std::string_view name) const;
    int32_t GetSpriteIndexFromUnicode(uint32_t unicode) const;
    // Index in spriteInfoList of the entry of that name; -1 when none.
    int32_t FindSpriteInfo(std::string_view name) const;
    int32_t lookupRebuilds() const { return lookupRebuilds_; }

private:
    std::map<int32_t, int32_t> nameLookup_;
    std::map<uint32_t, int32_t> unicodeLookup_;
    int32_t lookupRebuilds_ = 0;
};

// A four-corner colour gradient preset.
class RichTextColorGradient : public Asset {
public:
    explicit RichTextColorGradient(std::string name, glm::vec4 topLeft = glm::vec4(1),
                                   glm::vec4 topRight = glm::vec4(1), glm::vec4 bottomLeft = glm::vec4(1),
                                   glm::vec4 bottomRight = glm::vec4(1))
        : Asset(std::move(name), {}),
          topLeft(topLeft),
          topRight(topRight),
          bottomLeft(bottomLeft),
          bottomRight(bottomRight) {}
    glm::vec4 topLeft, topRight, bottomLeft, bottomRight;
};

// The package's registry. Entries hold handles: an asset destroyed meanwhile reads as absent. Adding under
// a key already taken keeps the first entry (the add answers false); a font brings its material under the
// material's name hash.
class RichTextRegistry {
public:
    static bool AddFontAsset(RichTextFontAsset* font);
    static bool AddFontMaterial(int32_t key, Material* material);
    static bool AddSpriteAsset(RichTextSpriteAsset* sprites);
    static bool AddColorGradientPreset(int32_t key, RichTextColorGradient* gradient);

    static void RemoveFontAsset(int32_t hash, int32_t materialHash);
    static void RemoveFontMaterial(int32_t key);
    static void RemoveSpriteAsset(int32_t hash);
    static void RemoveColorGradientPreset(int32_t key);

    static RichTextFontAsset* FindFontAsset(int32_t hash);
    static Material* FindFontMaterial(int32_t key);
    static RichTextSpriteAsset* FindSpriteAsset(int32_t hash);
    static RichTextColorGradient* FindColorGradientPreset(int32_t key);

    // Everything forgotten (tests).
    static void Reset();
};

}  // namespace engine
