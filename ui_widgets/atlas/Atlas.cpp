/*
 * Collects pictures, packs them into one texture and hands out sprites cut from it, which are also
 * entered in a rich-text asset when one is hooked. A picture's id is its index in _names and
 * _rawTexs, and the packer carries the same id on its rectangle, which ties the queue, the drawing
 * and the sprites together. _builtRects and _builtNames mark how far earlier builds got, so a
 * build handles only what came after them. Clear restarts the ids and therefore both marks.
 */
#include "ui_widgets/atlas/Atlas.h"

#include <algorithm>
#include <limits>

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/RichTextAssets.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace RuntimeAtlas {

// With "icon-1f" the part is "1f" and the result 1 * 16 + 15 = 31. Only the first dash splits, so
// "a-b-1" leaves "b-1", whose dash is no digit, and gives 0. A plain name made of hex letters
// counts too: "face" gives 64206.
int32_t SpriteCode(const std::string& name) {
    const size_t dash = name.find('-');
    const std::string part = dash == std::string::npos ? name : name.substr(dash + 1);
    // Eight hex digits are the most that fit in 32 bits. A value from 80000000 up comes out
    // negative after the cast.
    if (part.empty() || part.size() > 8) return 0;
    uint32_t value = 0;
    for (char c : part) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return 0;
        }
        value = value * 16u + uint32_t(digit);
    }
    return static_cast<int32_t>(value);
}

Atlas::Atlas(int32_t width, int32_t height, int32_t padding, engine::TextureFormat format)
    : _packer(width, height, padding) {
    // A negative Capacity is raised to 0, as its cast to size_t would otherwise ask for an
    // enormous reservation.
    _sprites.reserve(size_t(std::max(0, Capacity)));
    _rawTexs.reserve(size_t(std::max(0, Capacity)));
    _names.reserve(size_t(std::max(0, Capacity)));
    _rt = engine::CpuRenderTexture::GetTemporary(width, height, "RuntimeAtlasRT");
    // The temporary render texture comes from a pool and may hold earlier pixels, so it is cleared
    // before anything is drawn.
    _ClearRT();
    _mainTex = std::make_shared<engine::ReadableTexture>("RuntimeAtlas", width, height, format, false);
}

Atlas::~Atlas() {
    if (!destroyed_) Destroy();
}

bool Atlas::AddSprite(engine::Sprite* sprite, const std::string& name) {
    auto* source = dynamic_cast<engine::TextureSprite*>(sprite);
    if (!source || destroyed_) return false;
    // _rawSprites keeps its entries after a build, so a sprite is refused until Clear, not just
    // until it has been packed.
    for (const auto& [id, raw] : _rawSprites)
        if (raw.Get() == source) return false;
    for (const auto& [n, packed] : _sprites)
        if (packed.get() == source) return false;
    glm::ivec2 size;
    if (!source->texture || !engine::TextureSize(source->texture.get(), size)) return false;
    // The id has to be taken before the pushes, and _rawTexs and _names must grow together, since
    // both are indexed by it. The texture is kept alive by the shared pointer; the source sprite
    // is held only by handle and may be gone by the time Build runs.
    const auto id = int32_t(_names.size());
    _rawTexs.push_back(source->texture);
    _names.push_back(name.empty() ? source->name() : name);
    _rawSprites[id] = engine::Handle<engine::TextureSprite>(source);
    _packer.AddRect(int32_t(source->rect.z), int32_t(source->rect.w), id);
    return true;
}

// Leaves no entry in _rawSprites; the missing entry later selects the full texture area, the
// default pivot and PixelsPerUnit.
bool Atlas::AddTexture(std::shared_ptr<engine::Texture2D> texture, const std::string& name) {
    glm::ivec2 size;
    if (!texture || destroyed_ || !engine::TextureSize(texture.get(), size)) return false;
    const auto id = int32_t(_names.size());
    _rawTexs.push_back(std::move(texture));
    _names.push_back(name);
    _packer.AddRect(size.x, size.y, id);
    return true;
}

// The order matters: the report needs the marks of the previous build, and drawing must come
// before _GenSprites because it skips names that already have a sprite. The marks move last, once
// all steps have used them.
void Atlas::Build() {
    if (destroyed_) return;
    _packer.Pack(true);
    _ReportDropped();
    _FillImageByRT();
    _GenSprites();
    _builtRects = _packer.RectCount();
    _builtNames = _names.size();
}

void Atlas::_ReportDropped() const {
    // One flag for each picture queued since the last build. With _builtNames 3 and five names
    // there are two flags; a new rectangle with id 4 sets the second, and the picture with id 3 is
    // reported.
    std::vector<bool> packed(_names.size() - _builtNames, false);
    for (int32_t i = _builtRects; i < _packer.RectCount(); ++i) {
        const auto id = size_t(_packer.GetRectId(i));
        if (id >= _builtNames && id < _names.size()) packed[id - _builtNames] = true;
    }
    for (size_t i = 0; i < packed.size(); ++i) {
        if (packed[i]) continue;
        const size_t id = _builtNames + i;
        glm::ivec2 size(0);
        if (_rawTexs[id]) engine::TextureSize(_rawTexs[id].get(), size);
        // For a sprite the packer was given its rectangle, not its whole texture, so that is the
        // size to report.
        if (auto raw = _rawSprites.find(int32_t(id)); raw != _rawSprites.end() && raw->second)
            size = {int32_t(raw->second->rect.z), int32_t(raw->second->rect.w)};
        engine::Log::WarningF("[RuntimeAtlas] the picture \"{}\" ({} x {}) finds no room in the {} x {} atlas; dropped",
                              _names[id], size.x, size.y, _packer.Width, _packer.Height);
    }
}

// The atlas keeps ownership. Null comes back for a name that is unknown, not built yet or dropped
// by the packer.
engine::TextureSprite* Atlas::GetSprite(const std::string& name) const {
    auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : it->second.get();
}

void Atlas::Clear(bool resetRT) {
    _ForgetRegistered();
    // Moved, not released, so pointers given out by GetSprite stay valid until Destroy.
    for (auto& [name, sprite] : _sprites) _forgotten.push_back(std::move(sprite));
    _sprites.clear();
    _rawTexs.clear();
    _names.clear();
    _rawSprites.clear();
    if (resetRT) _ClearRT();
    _packer.Reset(_packer.Width, _packer.Height, _packer.Padding);
    // Ids and rectangles start again from 0, so stale marks would make the next build skip its
    // first pictures.
    _builtRects = 0;
    _builtNames = 0;
}

void Atlas::Destroy() {
    if (destroyed_) return;
    // The render texture goes back to the pool next, so clearing its pixels would be wasted work.
    Clear(false);
    engine::CpuRenderTexture::ReleaseTemporary(_rt);
    _rt = nullptr;
    _mainTex.reset();
    _forgotten.clear();
    // From here on AddSprite, AddTexture and Build return without doing anything, and a second
    // Destroy is harmless.
    destroyed_ = true;
}

void Atlas::_ClearRT() {
    engine::CpuGraphics::SetActiveTarget(_rt);
    engine::CpuGraphics::Clear(BackgroundColor);
    engine::CpuGraphics::SetActiveTarget(nullptr);
}

void Atlas::_FillImageByRT() {
    namespace G = engine::CpuGraphics;
    G::SetActiveTarget(_rt);
    G::PushPixelProjection(float(_packer.Width), float(_packer.Height), true);
    // Rectangles of earlier builds all carry a name that has its sprite: only the new ones can draw.
    for (int32_t i = _builtRects; i < _packer.RectCount(); ++i) {
        const int32_t id = _packer.GetRectId(i);
        // A name that already has a sprite from an earlier build is not drawn again, though its
        // rectangle stays taken. Two equal names within one build are both drawn, as sprites are
        // made only afterwards.
        if (_sprites.count(_names[size_t(id)])) continue;
        const RectInt r = _packer.GetRect(i);
        const engine::Rect target{float(r.x), float(r.y), float(r.width), float(r.height)};
        glm::vec4 uv(0.0f, 0.0f, 1.0f, 1.0f);
        auto raw = _rawSprites.find(id);
        if (raw != _rawSprites.end()) {
            // The bounding box of the source's texture coordinates.
            glm::vec4 box;
            engine::TextureSprite* s = raw->second.Get();
            if (!s || !s->TextureUv(box)) continue;
            constexpr float kMax = std::numeric_limits<float>::max();
            // The bounds start inside out, so the first corner replaces all four. A box with x
            // running from 0.75 to 0.25 comes out as 0.25 to 0.75. lowest() is needed because
            // min() of a float is the smallest positive value.
            uv = {kMax, kMax, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
            for (glm::vec2 corner :
                 {glm::vec2(box.x, box.y), glm::vec2(box.z, box.y), glm::vec2(box.x, box.w), glm::vec2(box.z, box.w)}) {
                uv = {std::min(uv.x, corner.x), std::min(uv.y, corner.y), std::max(uv.z, corner.x),
                      std::max(uv.w, corner.y)};
            }
        }
        G::DrawTexture(target, _rawTexs[size_t(id)].get(), uv, Mat.Get());
    }
    // ReadPixels is given no source, so it has to run while _rt is still the active target.
    G::ReadPixels(*_mainTex, {0.0f, 0.0f, float(_packer.Width), float(_packer.Height)}, 0, 0);
    _mainTex->Apply();
    G::PopProjection();
    G::SetActiveTarget(nullptr);
}

void Atlas::_GenSprites() {
    const int32_t texHeight = _mainTex->height();
    for (int32_t i = _builtRects; i < _packer.RectCount(); ++i) {
        const int32_t id = _packer.GetRectId(i);
        const std::string& name = _names[size_t(id)];
        // The first picture of a name gets the sprite; later duplicates leave it unchanged.
        if (_sprites.count(name)) continue;
        const RectInt r = _packer.GetRect(i);
        // The packer counts y from the top and the sprite rectangle from the bottom: in a texture
        // 256 high, a rectangle at y 10 with height 20 starts at 226.
        const glm::vec4 rect(float(r.x), float(texHeight - r.y - r.height), float(r.width), float(r.height));
        glm::vec2 pivot = Povit;
        float ppu = PixelsPerUnit;
        glm::vec4 border(0.0f);
        auto raw = _rawSprites.find(id);
        // A source that still exists passes on its pivot, scale and border, so the packed sprite
        // lays out like the original.
        if (raw != _rawSprites.end() && raw->second) {
            pivot = raw->second->pivot;
            ppu = raw->second->pixelsPerUnit;
            border = raw->second->border;
        }
        auto sprite = std::make_shared<engine::TextureSprite>(name, _mainTex, rect, pivot, ppu);
        sprite->border = border;
        // Has to come before the emplace, which moves the pointer away.
        _Register(*sprite);
        _sprites.emplace(name, std::move(sprite));
    }
}

}  // namespace RuntimeAtlas

namespace RuntimeAtlas {

void Atlas::_Register(engine::TextureSprite& sprite) {
    YarvGame::UIWidgets::UIRuntimeAtlas* hook = YarvGame::UIWidgets::UIToolsSprites::HookAtlas.Get();
    engine::RichTextSpriteAsset* asset = hook ? hook->spriteAsset.Get() : nullptr;
    if (!asset) return;
    const std::string& name = sprite.name();
    // An entry of that name already in the asset stays as it is and is not recorded in
    // _registered, so _ForgetRegistered will not remove what another atlas entered.
    if (asset->FindSpriteInfo(name) >= 0) return;
    // The next free index of the asset: indices of this atlas restart after Clear and differ between
    // atlases, and the asset holds the pictures of every atlas that builds.
    uint32_t index = 0;
    // One past the highest index in use: glyphs 0, 1 and 4 give 5, and an empty table gives 0.
    for (const auto& g : asset->spriteGlyphTable) index = std::max(index, g.index + 1);
    const glm::vec2 pivotPx = sprite.pivotPixels();
    const glm::vec4 rect = sprite.rect;
    engine::RichTextSpriteGlyph glyph;
    glyph.index = index;
    // Measured from the pivot: a 40 x 40 picture with a centred pivot gets the offsets -20 and 20
    // and an advance of 40.
    glyph.metrics = {rect.z, rect.w, -pivotPx.x, rect.w - pivotPx.y, rect.z};
    glyph.glyphRect = rect;
    glyph.scale = 1.0f;
    glyph.sprite = engine::Handle<engine::Sprite>(&sprite);
    asset->spriteGlyphTable.push_back(glyph);
    asset->spriteCharacterTable.push_back({0xFFFE, index, name, 1.0f});
    engine::RichTextSpriteInfo info;
    // The id is the glyph index plus one; _ForgetRegistered subtracts it again to find the glyph
    // and character entries.
    info.id = int32_t(index) + 1;
    info.name = name;
    info.hashCode = engine::RichTextNameHash(name);
    info.unicode = SpriteCode(name);
    info.x = rect.x;
    info.y = rect.y;
    info.width = rect.z;
    info.height = rect.w;
    info.xAdvance = rect.z;
    info.scale = 1.0f;
    info.xOffset = 0.0f;
    info.yOffset = 0.9f * rect.w;
    info.sprite = engine::Handle<engine::Sprite>(&sprite);
    asset->spriteInfoList.push_back(info);
    asset->UpdateLookupTables();
    _registered.push_back({engine::Handle<engine::RichTextSpriteAsset>(asset), name});
}

void Atlas::_ForgetRegistered() {
    for (const auto& [handle, name] : _registered) {
        engine::RichTextSpriteAsset* asset = handle.Get();
        if (!asset) continue;
        // Looked up by name each time, because every removal shifts the positions of the entries
        // behind it.
        const int32_t at = asset->FindSpriteInfo(name);
        if (at < 0) continue;
        // Read before the erase, as the info entry is the only link from the name to its glyph
        // index.
        const auto index = uint32_t(asset->spriteInfoList[size_t(at)].id - 1);
        asset->spriteInfoList.erase(asset->spriteInfoList.begin() + at);
        std::erase_if(asset->spriteGlyphTable, [&](const auto& g) { return g.index == index; });
        std::erase_if(asset->spriteCharacterTable, [&](const auto& c) { return c.glyphIndex == index; });
        asset->UpdateLookupTables();
    }
    _registered.clear();
}

}  // namespace RuntimeAtlas

namespace RuntimeAtlas {

// AddSprite is published twice because the default for its name argument does not carry over to
// Lua. Sprites and textures go out as handles, so a script does not own them.
YARV_LUA_PUBLISH(RuntimeAtlas_Atlas) {
    engine::LuaClass<Atlas>("RuntimeAtlas.Atlas")
        .Constructor<int32_t, int32_t, int32_t, engine::TextureFormat>()
        .Method("Destroy", &Atlas::Destroy)
        .Method("Clear", &Atlas::Clear)
        .Method(
            "GetSprite",
            [](Atlas& a, const std::string& name) { return engine::Handle<engine::TextureSprite>(a.GetSprite(name)); })
        .Method("AddSprite",
                [](Atlas& a, engine::Sprite* sprite, const std::string& name) { return a.AddSprite(sprite, name); })
        .Method("AddSprite", [](Atlas& a, engine::Sprite* sprite) { return a.AddSprite(sprite); })
        .Method("Build", &Atlas::Build)
        .StaticProperty(
            "Capacity", [] { return Atlas::Capacity; }, [](int32_t v) { Atlas::Capacity = v; })
        .Field("PixelsPerUnit", &Atlas::PixelsPerUnit)
        .Field("Mat", &Atlas::Mat)
        .Property("RT", [](Atlas& a) { return engine::Handle<engine::CpuRenderTexture>(a.RT()); })
        .Property("MainTexture", [](Atlas& a) { return engine::Handle<engine::ReadableTexture>(a.MainTexture()); });
}

}  // namespace RuntimeAtlas
