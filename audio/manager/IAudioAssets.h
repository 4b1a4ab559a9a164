#pragma once
// Where the audio manager gets its assets and facts: the bundle loader, the synchronous loader, the
// built-in resources and the configuration. Tests put their own in place.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Audio {

class IAudioAssets {
public:
    virtual ~IAudioAssets() = default;
    // The start-up asset preload is done (the mixer may be loaded from then on).
    virtual bool PreloadDone() = 0;
    // The configuration variant is a review one: music stays silent.
    virtual bool IsReviewMode() = 0;
    virtual std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& name, const std::string& ext) = 0;
    virtual engine::AudioMixer* LoadMixer(const std::string& name) = 0;
    virtual engine::AudioClip* LoadSE(const std::string& name) = 0;
    // The callback runs on a later frame, with none for a missing clip.
    virtual void LoadBGM(const std::string& name, std::function<void(engine::AudioClip*)> callback) = 0;
    // Drops the root reference of a music bundle.
    virtual void ReleaseBundle(const std::string& bundle) = 0;
    virtual engine::AudioClip* LoadSync(const std::string& name) = 0;
    virtual void ReleaseSync(const std::string& name) = 0;
    // The login music's name ("" when none is configured) and the clip at a built-in resource path.
    virtual std::string LoginBgm() = 0;
    virtual engine::AudioClip* LoadLocal(const std::string& path) = 0;
};

class AudioAssets {
public:
    // Whether the start-up controller has finished the asset preload; empty: not yet.
    static inline engine::Slot<bool()> PreloadAssetsOK{"AudioAssets.PreloadAssetsOK", "yarv_startup_controller"};

    // The assets in use: the bundle loader and the resource module unless a test set others.
    static IAudioAssets& Get();
    static void Set(std::unique_ptr<IAudioAssets> assets);
};

}  // namespace YarvGame::Audio
