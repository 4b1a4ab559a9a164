/*
 * Connects the audio manager's asset interface to the bundle loader, the synchronous loader, the
 * resource module and the custom configuration. One shared instance is created on the first
 * request and then reused. It can be replaced through Set and is dropped when the world resets, so
 * callers should fetch it when needed and not keep the reference.
 */
#include "audio/manager/IAudioAssets.h"

#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/core/World.h"
#include "foundation/config/CustomResConfig.h"

namespace YarvGame::Audio {

namespace {

using AssetBundleModule::AssetBundleLoader;

class BundleAudioAssets final : public IAudioAssets {
public:
    // An unset slot counts as not done, so the check is made before the call.
    bool PreloadDone() override { return AudioAssets::PreloadAssetsOK && AudioAssets::PreloadAssetsOK(); }
    bool IsReviewMode() override {
        std::string variant = ResourceModule::GetConfigVariantName();
        // A substring match: a variant such as "x_sp" counts just as "review" does.
        return !variant.empty() &&
               (variant.find("review") != std::string::npos || variant.find("_sp") != std::string::npos);
    }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& name, const std::string& ext) override {
        return ResourceModule::LoadConfigBytes(name, ext);
    }
    engine::AudioMixer* LoadMixer(const std::string& name) override {
        // There may be no bundle loader; the clip or mixer is then reported as null, like a
        // missing asset.
        AssetBundleLoader* loader = AssetBundleLoader::Get();
        return loader ? loader->LoadMixer(name) : nullptr;
    }
    engine::AudioClip* LoadSE(const std::string& name) override {
        AssetBundleLoader* loader = AssetBundleLoader::Get();
        return loader ? loader->LoadSE(name) : nullptr;
    }
    void LoadBGM(const std::string& name, std::function<void(engine::AudioClip*)> callback) override {
        if (AssetBundleLoader* loader = AssetBundleLoader::Get()) {
            loader->LoadBGM(name, std::move(callback));
        } else if (callback) {
            // Without a loader the caller still gets its answer, a null clip, which the music path
            // logs as not found.
            callback(nullptr);
        }
    }
    void ReleaseBundle(const std::string& bundle) override {
        if (AssetBundleLoader* loader = AssetBundleLoader::Get()) loader->ReleaseResource(bundle, "", false);
    }
    engine::AudioClip* LoadSync(const std::string& name) override {
        return SyncLoadMgr::LoadSync<engine::AudioClip>(name);
    }
    void ReleaseSync(const std::string& name) override { SyncLoadMgr::Release<engine::AudioClip>(name); }
    std::string LoginBgm() override { return CustomResourceMgr::Instance().GetLoginBgm(); }
    engine::AudioClip* LoadLocal(const std::string& path) override {
        return ResourceModule::LoadFromLocalRes<engine::AudioClip>(path);
    }
};

std::unique_ptr<IAudioAssets>& Current() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // source files are initialised.
    static std::unique_ptr<IAudioAssets> assets;
    return assets;
}

// The variable exists to run the registration during static initialisation. After a reset, the
// next Get builds a fresh default.
const bool registered = [] {
    engine::World::RegisterReset("audio.assets", [] { Current().reset(); });
    return true;
}();

}  // namespace

IAudioAssets& AudioAssets::Get() {
    if (!Current()) Current() = std::make_unique<BundleAudioAssets>();
    return *Current();
}

// Destroys the previous assets. Passing null brings the default back on the next Get.
void AudioAssets::Set(std::unique_ptr<IAudioAssets> assets) { Current() = std::move(assets); }

}  // namespace YarvGame::Audio
