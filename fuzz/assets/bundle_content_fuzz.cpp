// A downloaded bundle whose file list entry (MD5 and size) is right and whose bytes are not: opened, then every
// asset read and made into its object, timelines read by the timeline reader and templates restored with the
// components the client registers by default. Nothing may crash, no asset may come out beyond the bound, and
// whatever is refused comes with its reason.
#include <cstdint>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/timeline/TimelineFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::DisableConsole();
        return true;
    }();
    (void)quiet;
    auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
    if (!bundle) return 0;
    for (const auto& entry : bundle->entries()) {
        auto bytes = bundle->ReadAssetBytes(entry.name);
        if (!bytes) continue;
        if (bytes->size() > engine::AssetBundle::kMaxAssetBytes) __builtin_trap();
        auto asset = engine::CreateAsset(engine::KindFromName(entry.kind), entry.name, std::move(*bytes));
        if (!asset) continue;
        if (asset->kind() == engine::AssetKind::TimelineAsset) {
            auto read = engine::ReadTimeline(asset->textView());
            if (!read.timeline && read.error.empty()) __builtin_trap();
        } else if (asset->kind() == engine::AssetKind::Prefab) {
            auto restored = engine::RestoreTemplate(asset->textView());
            if (!restored.root && restored.error.empty()) __builtin_trap();
        }
    }
    engine::World::Reset();
    return 0;
}
