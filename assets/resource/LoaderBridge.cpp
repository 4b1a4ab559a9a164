/*
 * Forwards the resource module's requests to the bundle loader and converts loaded template assets
 * into scene-object templates on the way back. Each call looks the loader up again, and when there
 * is none it answers with null, an empty value or false instead of failing. Two things outlive a
 * single call: the table of templates already made, and the slot holding the delayed-removal
 * handler, which the loader's notice chain reaches through a weak pointer. Install wires one
 * bridge into the resource module and the watcher, and points the script and configuration readers
 * at the resource module.
 */
#include "assets/resource/LoaderBridge.h"

#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/log/Log.h"
#include "engine/core/World.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/lua/LuaLoader.h"

namespace YarvGame {

using AssetBundleModule::AssetBundleLoader;

// The slot is created here and only its content is swapped later, so delayHandler_ can be
// dereferenced without a check and lambdas already chained keep seeing the current handler.
LoaderBridge::LoaderBridge(LoaderSource source)
    : source_(std::move(source)), delayHandler_(std::make_shared<std::function<void(float)>>()) {}

// The loader's chain may outlive the bridge. Its lambda holds the slot weakly and checks for an
// empty function, so a notice arriving after this point does nothing.
LoaderBridge::~LoaderBridge() { *delayHandler_ = nullptr; }

namespace {
// Bundled scripts are the resource module's Lua files.
class ResourceLuaSource final : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        auto bytes = ResourceModule::LoadLuaFile(name);
        // A missing script stays nullopt, while an existing but empty one becomes an empty string;
        // the two must not be merged. The iterator copy keeps zero bytes, which compiled scripts
        // may contain.
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
};
}  // namespace

std::shared_ptr<LoaderBridge> LoaderBridge::Install() {
    auto bridge = std::make_shared<LoaderBridge>();
    ResourceModule::SetLoader(bridge);
    AssetBundleExtManager::SetDelayRemoveSource(bridge);
    LuaFramework::LuaLoader::SetBundleSource(std::make_shared<ResourceLuaSource>());
    // The configuration holder and the built-in configuration assets come through the resource module too.
    ConfigFacade::loadPrefabSync.Fill([](const std::string& name) { return ResourceModule::LoadPrefabSync(name); });
    CustomResourceMgr::loadBuiltIn.Fill(
        [](const std::string& name) { return ResourceModule::LoadFromLocalRes<engine::Object>(name); });
    return bridge;
}

// The loader is not cached, so a bridge made before the loader exists starts working once the
// source returns one. Callers must test the result for null every time.
AssetBundleLoader* LoaderBridge::Loader() const { return source_ ? source_() : AssetBundleLoader::Get(); }

// Returns the same template for the same living asset, so repeated loads share one object tree.
// When there is no usable entry it restores the tree from the asset's text and stores it under the
// asset's instance id.
engine::SceneObject* LoaderBridge::TemplateFor(engine::Prefab* prefab) {
    if (!prefab) return nullptr;
    const int32_t id = prefab->GetInstanceID();
    auto it = templates_.find(id);
    // A matching id alone is not enough: the entry must still refer to this very asset, and its
    // template must not have been destroyed. If either test fails, a new template is made and
    // replaces the entry.
    if (it != templates_.end() && it->second.asset == prefab && it->second.root) return it->second.root.Get();
    // Old entries of unloaded assets go first so the table does not grow with every reload.
    for (auto i = templates_.begin(); i != templates_.end();) i = i->second.asset ? std::next(i) : templates_.erase(i);
    // A template asset holds its object tree as JSON. One that cannot be restored (an empty one too) is
    // reported and stands for an empty object of its name, so that pools made over it keep working.
    engine::SceneObject* root = nullptr;
    engine::TemplateRestoreResult restored = engine::RestoreTemplate(prefab->textView());
    if (restored.root) {
        root = restored.root;
    } else {
        engine::Log::ErrorF("template asset \"{}\" cannot be restored: {}", prefab->name(), restored.error);
    }
    if (!root) root = engine::SceneObject::CreateTemplate(prefab->name());
    // Both sides are held by handles, so the table notices when the asset or the template is
    // destroyed elsewhere; it keeps neither alive.
    Made made{engine::Handle<engine::Object>(prefab), root};
    templates_[id] = made;
    return made.root.Get();
}

void LoaderBridge::LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                                   const std::string& referenceKey) {
    AssetBundleLoader* loader = Loader();
    // Without a loader the callback still runs, with null and before this method returns, so
    // callers must be ready for an immediate answer.
    if (!loader) {
        if (done) done(nullptr);
        return;
    }
    // A load may arrive after the bridge was replaced: it then hands out no template.
    std::weak_ptr<bool> alive = alive_;
    loader->LoadPrefabAsync(
        name,
        [this, alive, done = std::move(done)](engine::Prefab* prefab) {
            // The alive token is tested before TemplateFor touches this, because the bridge may be
            // gone by now. The callback runs in either case, so the resource module can settle its
            // id.
            engine::SceneObject* made = alive.lock() ? TemplateFor(prefab) : nullptr;
            if (done) done(made);
        },
        referenceKey);
}

engine::SceneObject* LoaderBridge::LoadPrefabSync(const std::string& name, const std::string& referenceKey) {
    AssetBundleLoader* loader = Loader();
    // A bundle that is not loaded gives a null asset, which TemplateFor passes on as null.
    return loader ? TemplateFor(loader->LoadPrefabSync(name, referenceKey)) : nullptr;
}

void LoaderBridge::ReleaseResource(const std::string& name, const std::string& referenceKey, bool isPrefab) {
    if (AssetBundleLoader* loader = Loader()) loader->ReleaseResource(name, referenceKey, isPrefab);
}

void LoaderBridge::LoadVideoClipAsync(const std::string& name, std::function<void(engine::Object*)> done) {
    AssetBundleLoader* loader = Loader();
    if (!loader) {
        if (done) done(nullptr);
        return;
    }
    // Unlike the template load, this lambda does not use the bridge, so it needs no alive token.
    loader->LoadVideoClipAsync(name, [done = std::move(done)](engine::VideoClip* clip) {
        if (done) done(clip);
    });
}

std::optional<std::string> LoaderBridge::LoadConfigString(const std::string& file, const std::string& ext) {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->LoadConfigString(file, ext) : std::nullopt;
}

std::optional<std::vector<uint8_t>> LoaderBridge::LoadConfigBytes(const std::string& file, const std::string& ext) {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->LoadConfigBytes(file, ext) : std::nullopt;
}

std::optional<std::vector<uint8_t>> LoaderBridge::LoadLua(const std::string& file) {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->LoadLua(file) : std::nullopt;
}

std::string LoaderBridge::ConfigVariantName() const {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->ConfigVariantName() : "";
}

std::string LoaderBridge::LanguageVariantName() const {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->LanguageVariantName() : "";
}

bool LoaderBridge::CheckAndListenLoadFinish(std::function<void()> action) {
    AssetBundleLoader* loader = Loader();
    // With no loader the action is dropped and false is returned, the same answer as when nothing
    // is pending; the caller then has to carry on by itself.
    return loader ? loader->CheckAndListenLoadFinish(std::move(action)) : false;
}

std::optional<std::string> LoaderBridge::AssetBundleName(const std::string& asset, engine::AssetKind kind) {
    AssetBundleLoader* loader = Loader();
    return loader ? loader->GetBundleName(asset, kind) : std::nullopt;
}

void LoaderBridge::LoadAssetAsync(const std::string& bundle, const std::string& asset, engine::AssetKind kind,
                                  std::function<void(engine::Object*)> done) {
    AssetBundleLoader* loader = Loader();
    if (!loader) {
        // As with templates and clips, a missing loader is answered with an immediate null.
        if (done) done(nullptr);
        return;
    }
    loader->LoadAssetBundleAsync(bundle, asset, AssetBundleModule::LoadedABType::UNLOAD_BY_DEPENDENCES,
                                 AssetBundleModule::AssetBundleDefine::AssetLoadCallBack(std::move(done)), "", kind,
                                 true);
}

void LoaderBridge::ForceRemoveDelayAB() {
    if (AssetBundleLoader* loader = Loader()) loader->ForceRemoveDelayAB();
}

void LoaderBridge::SubscribeDelayRemove(std::function<void(float)> handler) {
    *delayHandler_ = std::move(handler);
    AssetBundleLoader* loader = Loader();
    // The new handler is already in the slot, so a loader that has been chained needs nothing
    // more. Chaining again would call the handler twice per notice: subscribe, unsubscribe and
    // subscribe on one loader must leave a single link. With no loader yet, the handler waits in
    // the slot until a later subscription finds one.
    if (!loader || (chained_ && chainedTo_ == loader)) return;
    std::weak_ptr<std::function<void(float)>> slot = delayHandler_;
    loader->OnDelayRemoveAssetBundle += [slot](AssetBundleModule::LoadedAB* record) {
        auto fn = slot.lock();
        // The function is empty between UnsubscribeDelayRemove and the next subscription, and
        // calling an empty std::function would throw.
        if (fn && *fn && record) (*fn)(record->DelayRemoveTime);
    };
    chained_ = true;
    chainedTo_ = loader;
}

// Only the slot is emptied. The link in the loader's chain and the chained_ flag stay, so a later
// subscription reuses them.
void LoaderBridge::UnsubscribeDelayRemove() { *delayHandler_ = nullptr; }

void LoaderBridge::CheckDelayRemoveAB() {
    if (AssetBundleLoader* loader = Loader()) loader->CheckDelayRemoveAB();
}

}  // namespace YarvGame
