#pragma once
// How the game tells the bundle module where bundles live, which variants are active and how long an
// unreferenced bundle stays loaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleConfig.h"
#include "assets/bundle/IAssetBundleException.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::AssetBundleModule {

class IAssetBundleLocator {
public:
    virtual ~IAssetBundleLocator() = default;
    virtual AssetBundleConfig* Config() = 0;
    virtual const std::vector<std::string>& DownloadPath() = 0;
    virtual const std::vector<std::string>& ClientVersionPath() = 0;
    virtual const std::vector<std::string>& Variants() = 0;
    virtual std::string ConfigType() = 0;
    virtual std::string Language() = 0;
    virtual float DelayRemoveTime() = 0;
    virtual bool CacheAllAssetsForResident() = 0;
    virtual bool CacheAllUsedAssets() = 0;
    virtual bool IsServerMaintenanceDuring() = 0;
    virtual IAssetBundleException* ExceptionHandler() = 0;
    virtual void OnResourceLoadError(const std::string& reason) = 0;
};

// Makes the default receivers; the receivers live with the loader, which installs these at start.
using ExceptionReceiverFactory = std::function<std::unique_ptr<IAssetBundleException>()>;

// A base with defaults; the subclass supplies the configuration, paths, variants and the error sink.
class AbsAssetBundleLocator : public IAssetBundleLocator {
public:
    // Factory of the module's default receiver (`AssetBundleExceptionReceiver`).
    static inline engine::Slot<ExceptionReceiverFactory> DefaultReceiverFactory{
        "AbsAssetBundleLocator.DefaultReceiverFactory", "yarv_assets_exception"};

    const std::vector<std::string>& ClientVersionPath() override { return clientVersionPath_; }
    float DelayRemoveTime() override { return 15.0f; }
    bool CacheAllAssetsForResident() override { return true; }
    bool CacheAllUsedAssets() override { return true; }
    bool IsServerMaintenanceDuring() override { return isServerMaintenanceDuring_; }
    void SetIsServerMaintenanceDuring(bool value) { isServerMaintenanceDuring_ = value; }
    IAssetBundleException* ExceptionHandler() override;

protected:
    std::vector<std::string> clientVersionPath_;
    bool isServerMaintenanceDuring_ = false;
    std::unique_ptr<IAssetBundleException> _expHandler;
};

// The static holder of the active locator.
class Locator {
public:
    static IAssetBundleLocator* Inst() { return _inst.get(); }
    static void SetInst(std::shared_ptr<IAssetBundleLocator> locator) { _inst = std::move(locator); }
    // The module asks for these only between Initialize and Reset; without a locator they answer null.
    static AssetBundleConfig* Config() { return _inst ? _inst->Config() : nullptr; }
    static IAssetBundleException* ExceptionHandler() { return _inst ? _inst->ExceptionHandler() : nullptr; }
    static void LoadResError(const std::string& reason) {
        if (_inst) _inst->OnResourceLoadError(reason);
    }

private:
    static inline std::shared_ptr<IAssetBundleLocator> _inst;
};

}  // namespace YarvGame::AssetBundleModule

namespace YarvGame {

// The game's locator. Its receiver and the two device answers come from other parts of the client, which
// install them at start (the receivers with the loader, the device facts with the device rating).
class ZQAssetBundleLocator : public AssetBundleModule::IAssetBundleLocator {
public:
    static inline engine::Slot<AssetBundleModule::ExceptionReceiverFactory> GameReceiverFactory{
        "ZQAssetBundleLocator.GameReceiverFactory", "yarv_assets_exception"};
    // Seconds a bundle waits after its last reference before it is unloaded, by the device's rating; empty: 15.
    static inline engine::Slot<float()> UsingDelayRemoveTime{"ZQAssetBundleLocator.UsingDelayRemoveTime",
                                                             "yarv_platform_device"};
    // Resident bundles keep all their assets; empty: they do.
    static inline engine::Slot<bool()> CacheAllAssetsForResidentQuery{
        "ZQAssetBundleLocator.CacheAllAssetsForResidentQuery", "yarv_platform_device"};

    ZQAssetBundleLocator() = default;

    AssetBundleModule::AssetBundleConfig* Config() override { return config_.get(); }
    void SetConfig(std::shared_ptr<AssetBundleModule::AssetBundleConfig> config) { config_ = std::move(config); }
    const std::vector<std::string>& DownloadPath() override { return downloadPath_; }
    void SetDownloadPath(std::vector<std::string> paths) { downloadPath_ = std::move(paths); }
    const std::vector<std::string>& ClientVersionPath() override { return clientVersionPath_; }
    void SetClientVersionPath(std::vector<std::string> paths) { clientVersionPath_ = std::move(paths); }
    const std::vector<std::string>& Variants() override { return _variants; }
    std::vector<std::string>& MutableVariants() { return _variants; }
    std::string ConfigType() override { return configType_; }
    void SetConfigType(std::string value) { configType_ = std::move(value); }
    std::string Language() override { return language_; }
    void SetLanguage(std::string value) { language_ = std::move(value); }
    float DelayRemoveTime() override;
    bool CacheAllAssetsForResident() override;
    bool CacheAllUsedAssets() override { return false; }
    bool IsServerMaintenanceDuring() override { return isServerMaintenanceDuring_; }
    void SetIsServerMaintenanceDuring(bool value) { isServerMaintenanceDuring_ = value; }
    AssetBundleModule::IAssetBundleException* ExceptionHandler() override;
    void OnResourceLoadError(const std::string& reason) override;

private:
    std::shared_ptr<AssetBundleModule::AssetBundleConfig> config_;
    std::vector<std::string> downloadPath_;
    std::vector<std::string> clientVersionPath_;
    std::vector<std::string> _variants;
    std::string configType_;
    std::string language_;
    bool isServerMaintenanceDuring_ = false;
    std::unique_ptr<AssetBundleModule::IAssetBundleException> _expHandler;
};

}  // namespace YarvGame
