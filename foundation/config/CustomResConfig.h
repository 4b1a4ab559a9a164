#pragma once
// The package's built-in asset naming the login music and the preference keys of the local game
// settings and audio volumes. Main thread only.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

class CustomResConfig : public engine::Object {
public:
    std::string loginBgm;
    std::string cacheLocalKey = "LocalGameSettingSaveKey";
    std::string bgmLocalKey = "AudioVolumeGroup1";
    std::string audioGlobalKey = "AudioGlobal";

    CustomResConfig();
    ~CustomResConfig() override;
};

class CustomResourceMgr {
public:
    static constexpr const char* resPath = "CustomResConfig";

    static CustomResourceMgr& Instance();

    // How built-in package assets are loaded by name. Without it there is no asset and the getters give
    // empty texts.
    static inline engine::Slot<engine::Object*(const std::string& name)> loadBuiltIn{"CustomResourceMgr.loadBuiltIn",
                                                                                     "yarv_assets_resource"};

    void LoadCustomResConfig();
    // Loads when nothing is kept or the kept asset was destroyed.
    CustomResConfig* GetCustomResConfig();
    std::string GetLoginBgm();
    std::string GetCacheKey();
    std::string GetBGMKey();
    std::string GetAudioGlobalKey();

private:
    engine::Handle<CustomResConfig> customResConfig;
};

}  // namespace YarvGame
