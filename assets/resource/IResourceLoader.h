#pragma once
// What the resource module asks of the bundle loader. The client plugs the bundle loader in through
// ResourceModule::SetLoader; tests plug in a counting stand-in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Object;
class SceneObject;
enum class AssetKind : int32_t;
}  // namespace engine

namespace YarvGame {

class IResourceLoader {
public:
    virtual ~IResourceLoader() = default;

    // Loads a template's bundle under the reference key (the empty key books the loader's root
    // referrer) and calls back with the template, or null when the load failed; may call back at once.
    virtual void LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                                 const std::string& referenceKey) = 0;
    // The template from its already loaded bundle; a non-empty key adds that referrer. Null when the
    // bundle is not loaded.
    virtual engine::SceneObject* LoadPrefabSync(const std::string& name, const std::string& referenceKey) = 0;
    virtual void ReleaseResource(const std::string& name, const std::string& referenceKey, bool isPrefab) = 0;
    virtual void LoadVideoClipAsync(const std::string& name, std::function<void(engine::Object*)> done) = 0;

    virtual std::optional<std::string> LoadConfigString(const std::string& file, const std::string& ext) = 0;
    virtual std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& file, const std::string& ext) = 0;
    virtual std::optional<std::vector<uint8_t>> LoadLua(const std::string& file) = 0;

    virtual std::string ConfigVariantName() const = 0;
    virtual std::string LanguageVariantName() const = 0;
    // Keeps the action as the load-finished action while loads are pending (true), else drops it.
    virtual bool CheckAndListenLoadFinish(std::function<void()> action) = 0;

    // Typed assets by the asset list: the bundle holding the asset, and its asynchronous load under the root
    // referrer (the action gets the asset or null). A loader without an asset list has neither.
    virtual std::optional<std::string> AssetBundleName(const std::string& /*asset*/, engine::AssetKind /*kind*/) {
        return std::nullopt;
    }
    virtual void LoadAssetAsync(const std::string& /*bundle*/, const std::string& /*asset*/, engine::AssetKind /*kind*/,
                                std::function<void(engine::Object*)> done) {
        if (done) done(nullptr);
    }
    // Unloads at once every delayed bundle nothing refers to.
    virtual void ForceRemoveDelayAB() {}
};

}  // namespace YarvGame
