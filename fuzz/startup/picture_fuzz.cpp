// A downloaded notice or rich-text picture: decoded under the pictures' bounds into a texture and its sprite,
// then packed into a runtime atlas and drawn there, as the downloaders do. A picture beyond the bounds is
// refused before its pixels are decoded; one the atlas has no room for is dropped, never drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/image/Image.h"
#include "engine/log/Log.h"
#include "startup/imagedownload/DownloadFileHelper.h"
#include "ui_widgets/atlas/Atlas.h"

using YarvGame::Network::DownloadFileHelper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::DisableConsole();
        return true;
    }();
    (void)quiet;
    static auto atlas = std::make_shared<RuntimeAtlas::Atlas>(256, 256, 1, engine::TextureFormat::RGBA32);
    const std::vector<uint8_t> bytes(data, data + size);
    auto sprite = DownloadFileHelper::DecodeSprite(bytes, "picture", DownloadFileHelper::kMaxPictureSide);
    if (!sprite) return 0;
    auto* texture = dynamic_cast<engine::ImageTexture*>(sprite->texture.get());
    if (!texture || texture->width() > DownloadFileHelper::kMaxPictureSide ||
        texture->height() > DownloadFileHelper::kMaxPictureSide ||
        texture->pixels().size() != size_t(texture->width()) * size_t(texture->height()) * 4)
        __builtin_trap();
    atlas->AddSprite(sprite.get(), "picture");
    atlas->Build();
    const bool fits = texture->width() <= atlas->width() && texture->height() <= atlas->height();
    if (!fits && atlas->GetSprite("picture")) __builtin_trap();
    atlas->Clear(true);
    return 0;
}
