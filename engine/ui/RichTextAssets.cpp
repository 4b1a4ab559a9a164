/*
 * Resolves markup names to assets and sprites through 32-bit name hashes. A sprite set fills its
 * tables first and then derives lookups that hold positions in spriteCharacterTable, so an edit of
 * that table needs a rebuild before the next search. The registry keeps one map per asset kind
 * behind shared add and find helpers. The last part publishes sprite sets and gradients to Lua.
 */
#include "engine/ui/RichTextAssets.h"

#include <map>

#include "engine/common/Utf16.h"
#include "engine/script/LuaClass.h"

namespace engine {

int32_t RichTextNameHash(std::string_view name) {
    uint32_t h = 0;
    // Unsigned arithmetic gives a well-defined wrap. For "ab": 0 * 33 ^ 97 = 97, then 97 * 33 =
    // 3201 and 3201 ^ 98 = 3299. Upper and lower case hash differently.
    for (char16_t c : ToUtf16(name)) h = (h * 33u) ^ static_cast<uint32_t>(c);
    return static_cast<int32_t>(h);
}

int32_t RichTextFontAsset::materialHashCode() const {
    const Material* m = material.Get();
    // Without a live material the answer is 0, the same value an empty name hashes to.
    return m ? RichTextNameHash(m->name()) : 0;
}

RichTextSpriteAsset::RichTextSpriteAsset(std::string name, std::vector<std::string> names)
    : Asset(std::move(name), {}), glyphs(std::move(names)) {
    // An empty list returns before the rebuild, so lookupRebuilds() stays 0 for a set whose tables
    // are filled later.
    if (glyphs.empty()) return;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        RichTextSpriteGlyph glyph;
        glyph.index = uint32_t(i);
        spriteGlyphTable.push_back(glyph);
        // No code of its own: the name finds it, as for the runtime atlas' sprites.
        spriteCharacterTable.push_back({0xFFFE, uint32_t(i), glyphs[i], 1.0f});
    }
    UpdateLookupTables();
}

void RichTextSpriteAsset::UpdateLookupTables() {
    nameLookup_.clear();
    unicodeLookup_.clear();
    for (size_t i = 0; i < spriteCharacterTable.size(); ++i) {
        const RichTextSpriteCharacter& c = spriteCharacterTable[i];
        // try_emplace keeps the first entry: of two characters with the same name hash, the one
        // with the lower index is found.
        nameLookup_.try_emplace(RichTextNameHash(c.name), int32_t(i));
        // Sprites added without a code of their own share 0xFFFE: the name finds them, the code does not.
        if (c.unicode != 0xFFFE) unicodeLookup_.try_emplace(c.unicode, int32_t(i));
    }
    ++lookupRebuilds_;
}

int32_t RichTextSpriteAsset::GetSpriteIndexFromName(std::string_view name) const {
    // Only hashes are compared, so a rebuild must have seen the current names.
    auto it = nameLookup_.find(RichTextNameHash(name));
    return it == nameLookup_.end() ? -1 : it->second;
}

int32_t RichTextSpriteAsset::GetSpriteIndexFromUnicode(uint32_t unicode) const {
    auto it = unicodeLookup_.find(unicode);
    return it == unicodeLookup_.end() ? -1 : it->second;
}

int32_t RichTextSpriteAsset::FindSpriteInfo(std::string_view name) const {
    // Compares the names themselves in list order, so spriteInfoList can change without a rebuild
    // and the first of two equal names wins.
    for (size_t i = 0; i < spriteInfoList.size(); ++i)
        if (spriteInfoList[i].name == name) return int32_t(i);
    return -1;
}

namespace {

// The engine's assets live on the main thread; so does the registry.
struct Registry {
    std::map<int32_t, Handle<RichTextFontAsset>> fonts;
    std::map<int32_t, Handle<Material>> materials;
    std::map<int32_t, Handle<RichTextSpriteAsset>> sprites;
    std::map<int32_t, Handle<RichTextColorGradient>> gradients;
};

Registry& Reg() {
    // Built on first use, so an add made during another file's static initialisation finds the
    // maps ready.
    static Registry r;
    return r;
}

template <class T>
bool AddOnce(std::map<int32_t, Handle<T>>& map, int32_t key, T* value) {
    if (!value) return false;
    auto it = map.find(key);
    // Only a live asset blocks the key; an entry whose asset was destroyed is overwritten below.
    // Adding the same live asset twice also answers false.
    if (it != map.end() && it->second.Get()) return false;
    map[key] = Handle<T>(value);
    return true;
}

template <class T>
T* FindIn(const std::map<int32_t, Handle<T>>& map, int32_t key) {
    // Uses find instead of operator[], so a miss leaves no empty entry behind.
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.Get();
}

}  // namespace

bool RichTextRegistry::AddFontAsset(RichTextFontAsset* font) {
    if (!font || !AddOnce(Reg().fonts, font->hashCode(), font)) return false;
    // The result of the material's add is dropped on purpose of the return value: the font counts
    // as added even when the material key was already taken.
    if (Material* m = font->material.Get()) AddOnce(Reg().materials, font->materialHashCode(), m);
    return true;
}
bool RichTextRegistry::AddFontMaterial(int32_t key, Material* material) {
    return AddOnce(Reg().materials, key, material);
}
bool RichTextRegistry::AddSpriteAsset(RichTextSpriteAsset* sprites) {
    return sprites && AddOnce(Reg().sprites, sprites->hashCode(), sprites);
}
bool RichTextRegistry::AddColorGradientPreset(int32_t key, RichTextColorGradient* gradient) {
    return AddOnce(Reg().gradients, key, gradient);
}

// Erases both keys without looking at the entries, so the material goes whichever call registered
// it. A key that is absent is no error.
void RichTextRegistry::RemoveFontAsset(int32_t hash, int32_t materialHash) {
    Reg().fonts.erase(hash);
    Reg().materials.erase(materialHash);
}
void RichTextRegistry::RemoveFontMaterial(int32_t key) { Reg().materials.erase(key); }
void RichTextRegistry::RemoveSpriteAsset(int32_t hash) { Reg().sprites.erase(hash); }
void RichTextRegistry::RemoveColorGradientPreset(int32_t key) { Reg().gradients.erase(key); }

RichTextFontAsset* RichTextRegistry::FindFontAsset(int32_t hash) { return FindIn(Reg().fonts, hash); }
Material* RichTextRegistry::FindFontMaterial(int32_t key) { return FindIn(Reg().materials, key); }
RichTextSpriteAsset* RichTextRegistry::FindSpriteAsset(int32_t hash) { return FindIn(Reg().sprites, hash); }
RichTextColorGradient* RichTextRegistry::FindColorGradientPreset(int32_t key) { return FindIn(Reg().gradients, key); }

void RichTextRegistry::Reset() { Reg() = Registry{}; }

}  // namespace engine

namespace engine {

// The lambdas pass the string on as a view that lives for the call, and return the zero-based
// index or -1 without shifting it to Lua's one-based counting.
YARV_LUA_PUBLISH(RichTextSpriteAsset) {
    LuaClass<RichTextSpriteAsset>("RichTextSpriteAsset")
        .Base<Object>()
        .Method("GetSpriteIndexFromName",
                [](const RichTextSpriteAsset& a, const std::string& name) { return a.GetSpriteIndexFromName(name); })
        .Method("FindSpriteInfo",
                [](const RichTextSpriteAsset& a, const std::string& name) { return a.FindSpriteInfo(name); });
}

YARV_LUA_PUBLISH(RichTextColorGradient) {
    LuaClass<RichTextColorGradient>("RichTextColorGradient")
        .Field("topLeft", &RichTextColorGradient::topLeft)
        .Field("topRight", &RichTextColorGradient::topRight)
        .Field("bottomLeft", &RichTextColorGradient::bottomLeft)
        .Field("bottomRight", &RichTextColorGradient::bottomRight);
}

}  // namespace engine
