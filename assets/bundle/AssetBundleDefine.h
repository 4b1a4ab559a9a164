#pragma once
// Constants and callback types shared by the whole bundle module.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;  // any engine object; assets are engine objects
}

namespace YarvGame::AssetBundleModule {

// Lifetime kind of an open bundle.
enum class LoadedABType : int32_t {
    NONE = 0,
    RESIDENT = 1,
    RELEASE_ROOT_ON_CHANGE_SCENE = 2,
    UNLOAD_BY_DEPENDENCES = 3
};

class LoadedAB;  // an open bundle's record, kept by the loader

// A holder of callbacks of one signature; several handlers may be chained and run in the order added.
// Calling an empty holder does nothing.
template <typename... Args>
class CallbackChain {
public:
    using Fn = std::function<void(Args...)>;
    CallbackChain() = default;
    CallbackChain(Fn fn) {  // NOLINT: implicit, so a lambda can be passed where a chain is expected
        if (fn) handlers_.push_back(std::move(fn));
    }
    CallbackChain& operator+=(Fn fn) {
        if (fn) handlers_.push_back(std::move(fn));
        return *this;
    }
    CallbackChain& operator+=(const CallbackChain& other) {
        handlers_.insert(handlers_.end(), other.handlers_.begin(), other.handlers_.end());
        return *this;
    }
    explicit operator bool() const { return !handlers_.empty(); }
    void operator()(Args... args) const {
        for (const auto& h : handlers_) h(args...);
    }

private:
    std::vector<Fn> handlers_;
};

class AssetBundleDefine {
public:
    static constexpr std::string_view ExtName = ".ab";
    static constexpr std::string_view Mp4Name = ".mp4";
    static constexpr std::string_view AssetDir = "StreamingAssets";
    static constexpr std::string_view AssetBundleManifestFileName = "AssetBundleManifest.json";
    static constexpr std::string_view FileList = "FileList.json";
    static constexpr std::string_view DownloadFileList = "DownloadFileList.json";
    static constexpr std::string_view LocalFileDict = "LocalFileDict.json";
    static constexpr std::string_view AssetBundleNameDict = "ABDESNameDict.json";

    // Delivery kinds of Android asset packs.
    enum class AABAssetPackEnum : int32_t { EXAsset = 0, InstallTime = 1, FastFollow = 2, OnDemand = 3 };

    using AssetBundleLoadCallBack = CallbackChain<LoadedAB*>;
    using DownloadCallBack = CallbackChain<const std::string& /*bundle*/, const std::string& /*dependenciesBy*/,
                                           LoadedABType, AssetBundleLoadCallBack>;
    using AssetLoadCallBack = CallbackChain<engine::Object* /*asset, may be null*/>;
    using AssetLoadCacheCallBack = CallbackChain<const std::vector<engine::Object*>&, AssetLoadCallBack>;
    using AssetSubstitutionCallBack = CallbackChain<AssetLoadCallBack /*may be empty*/>;
    using AssetsUpdateCallBack =
        CallbackChain<int32_t /*group id*/, float /*progress*/, float /*speed*/, int64_t /*done*/, int64_t /*total*/>;
    using AssetsUpdateEndCallBack = CallbackChain<int32_t /*group id*/>;
};

// Kept for the callers that record build notes; both operations do nothing.
class AssetBundleLog {
public:
    static inline std::vector<std::string> list;
    static void add(const std::string&) {}
    static void write() {}
};

}  // namespace YarvGame::AssetBundleModule
