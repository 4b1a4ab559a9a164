// Loads by asset kind and the start-up preload.
#include <algorithm>
#include <cctype>
#include <memory>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/log/Log.h"

namespace YarvGame::AssetBundleModule {

namespace {
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
const std::string kExt(AssetBundleDefine::ExtName);
// Wraps a plain lambda in the callback chain type that LoadAssetBundleAsync takes.
template <class F>
AssetBundleDefine::AssetLoadCallBack Cb(F&& f) {
    return MakeChain<AssetBundleDefine::AssetLoadCallBack>(std::forward<F>(f));
}
}  // namespace

// The dictionary supplies the bundle. For an unknown name the callback gets null before this
// method returns, so callers must be ready for an immediate answer.
void AssetBundleLoader::LoadPrefabAsync(const std::string& fileIn, std::function<void(engine::Prefab*)> callback,
                                        const std::string& referenceKey) {
    std::string file = Lower(fileIn);
    auto bundle = m_AssetDict.GetBundleName(file, engine::AssetKind::Prefab);
    if (!bundle) {
        engine::Log::ErrorF("[LoadPrefabAsync]no this prefab: {}", file);
        if (callback) callback(nullptr);
        return;
    }
    LoadAssetBundleAsync(*bundle, file, LoadedABType::UNLOAD_BY_DEPENDENCES, Cb([callback](engine::Object* asset) {
        // The cast turns an asset of another kind into null, so the callback has a single failure
        // value to test.
        if (callback) callback(dynamic_cast<engine::Prefab*>(asset));
    }),
                         referenceKey);
}

// Same dictionary lookup as LoadPrefabAsync, but null covers every failure: unknown name, failed
// load or an asset that is not a prefab.
engine::Prefab* AssetBundleLoader::LoadPrefabSync(const std::string& fileIn, const std::string& referenceKey) {
    std::string file = Lower(fileIn);
    auto bundle = m_AssetDict.GetBundleName(file, engine::AssetKind::Prefab);
    if (!bundle) {
        engine::Log::Error("[LoadPrefabAsync]no this prefab:" + file);
        return nullptr;
    }
    return dynamic_cast<engine::Prefab*>(LoadAssetBundleSync(*bundle, file, referenceKey));
}

// Failures go to Locator::LoadResError instead of straight to the log, and the callback still gets
// null. Unlike the other typed loads, this one hands the asset kind on to LoadAssetBundleAsync.
void AssetBundleLoader::LoadSprite(const std::string& nameIn, std::function<void(engine::Sprite*)> callback,
                                   bool unloadMode, bool unloadNextTime) {
    std::string name = Lower(nameIn);
    auto found = m_AssetDict.GetBundleName(name, engine::AssetKind::Sprite);
    if (!found) {
        Locator::LoadResError("[LoadSprite]no this sprite:" + name);
        if (callback) callback(nullptr);
        return;
    }
    std::string bundle = *found;
    LoadAssetBundleAsync(bundle, name, LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE,
                         Cb([callback, bundle, name](engine::Object* asset) {
                             // Only a missing asset is reported; an asset of another kind reaches
                             // the callback as null without a report.
                             if (!asset) Locator::LoadResError("[LoadSprite] sprite load error:" + bundle + "," + name);
                             if (callback) callback(dynamic_cast<engine::Sprite*>(asset));
                         }),
                         "", engine::AssetKind::Sprite, unloadMode, unloadNextTime);
}

// Sound effects share one fixed bundle, so the dictionary is not asked and the file name serves as
// the asset name.
engine::AudioClip* AssetBundleLoader::LoadSE(const std::string& file) {
    return dynamic_cast<engine::AudioClip*>(LoadAssetBundleSync("se" + kExt, file, ""));
}

// Each track has a bundle named after itself: "Battle" opens "battle" plus the extension and asks
// for asset "Battle". No dictionary entry is needed.
void AssetBundleLoader::LoadBGM(const std::string& file, std::function<void(engine::AudioClip*)> callback) {
    LoadAssetBundleAsync(Lower(file) + kExt, file, LoadedABType::UNLOAD_BY_DEPENDENCES,
                         Cb([callback](engine::Object* asset) {
                             if (callback) callback(dynamic_cast<engine::AudioClip*>(asset));
                         }),
                         "");
}

void AssetBundleLoader::LoadVideoClipAsync(const std::string& file, std::function<void(engine::VideoClip*)> callback) {
    LoadAssetBundleAsync(Lower(file) + kExt, file, LoadedABType::UNLOAD_BY_DEPENDENCES,
                         Cb([callback](engine::Object* asset) {
                             if (callback) callback(dynamic_cast<engine::VideoClip*>(asset));
                         }),
                         "");
}

engine::AudioMixer* AssetBundleLoader::LoadMixer(const std::string& file) {
    return dynamic_cast<engine::AudioMixer*>(LoadAssetBundleSync("Mixer" + kExt, file, ""));
}

void AssetBundleLoader::LoadSceneAsync(const std::string& scene, std::function<void()> callback) {
    // The asset callback only tells that the bundle is open; a bundle that could not be opened says nothing.
    std::string bundle = Lower(scene) + kExt;
    LoadAssetBundleAsync(bundle, "", LoadedABType::UNLOAD_BY_DEPENDENCES, Cb([this, bundle, callback](engine::Object*) {
                             if (!callback) return;
                             // The asset argument cannot tell success here because no asset was
                             // requested; the open record does. Records are kept under the
                             // remapped name, hence the remap before the lookup.
                             if (FindLoaded(RemapVariantName(bundle))) {
                                 callback();
                             } else {
                                 engine::Log::Error("[LoadSceneAsync] scene bundle cannot be opened: " + bundle);
                             }
                         }),
                         "");
}

// ---------------------------------------------------------------- start-up preload

void AssetBundleLoader::PreloadOnStart(BundlePreload preload, std::function<void()> onFinish) {
    // With no module root the routine runs on the scheduler, with this loader as its host.
    auto* root = AssetBundleManager::GetInst();
    auto routine = PreloadOnStartAsync(std::move(preload), std::move(onFinish));
    // Finished handles are dropped at each start, so repeated preloads do not make the list grow.
    std::erase_if(preloadRoutines_, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
    auto handle =
        root ? root->StartRoutine(std::move(routine)) : engine::RoutineScheduler::Start(this, std::move(routine));
    // A routine that is already over after the start call has nothing left to stop and is not
    // kept.
    if (handle.IsRunning()) preloadRoutines_.push_back(handle);
}

// Runs the groups one after another: Lua, configuration, the asset dictionary, shaders, the rest.
// The parameters are taken by value because the routine outlives the call; references would dangle
// after the first suspension. Each wait is followed by a check of the weak pointer, since the
// loader may be destroyed while the routine is suspended.
engine::Routine AssetBundleLoader::PreloadOnStartAsync(BundlePreload preload, std::function<void()> onFinish) {
    // The caller may run this on any host; once the loader is gone the routine ends without touching it.
    std::weak_ptr<bool> alive = alive_;
    preloadFailures_ = 0;
    engine::Log::Info(std::string("[PreloadLua] isLuaBundle: ") + (AssetBundleManager::isLuaBundle ? "True" : "False"));
    co_await PreloadBundles(preload.Lua, preload.MatchLuaPreload);
    if (alive.expired()) co_return;
    co_await PreloadBundles(preload.Configs, preload.MatchConfigPreload);
    if (alive.expired()) co_return;
    // Placed after the configuration group because the dictionary is itself read from a
    // configuration bundle.
    LoadAssetDict();
    co_await PreloadBundles(preload.Shaders, preload.MatchShaderPreload);
    if (alive.expired()) co_return;
    co_await PreloadBundles(preload.Others, preload.MatchOtherPreload);
    if (alive.expired()) co_return;
    // Failures do not stop the start-up: onFinish runs regardless and can read the sum over all
    // groups from PreloadFailures. One failure in Configs and two in Others give 3.
    if (preloadFailures_ > 0)
        engine::Log::Error("[PreloadOnStart] bundles that could not be opened: " + std::to_string(preloadFailures_));
    // An exception from the caller's code is logged here so that it does not leave the routine.
    try {
        if (onFinish) onFinish();
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("[PreloadOnStart] ") + e.what());
    }
}

// Explicit names win and the match function is then ignored; it filters the manifest only when the
// list is empty. Listed names get the extension appended, while manifest names are used as they
// are. With neither names nor matches the routine ends at once.
engine::Routine AssetBundleLoader::PreloadBundles(std::vector<std::string> names,
                                                  std::function<bool(const std::string&)> match) {
    std::vector<std::string> requests;
    if (!names.empty()) {
        for (const auto& name : names) requests.push_back(name + kExt);
    } else if (match && manifest_) {
        for (const auto& name : manifest_->GetAllAssetBundles()) {
            if (match(name)) requests.push_back(name);
        }
    }
    if (requests.empty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    // Shared with the callbacks: a reset that drops the pending loads leaves the count alive.
    auto remaining = std::make_shared<size_t>(requests.size());
    auto failures = std::make_shared<int>(0);
    for (const auto& bundle : requests) {
        LoadAssetBundleAsync(bundle, "", LoadedABType::RESIDENT,
                             Cb([this, bundle, remaining, failures](engine::Object*) {
                                 // With an empty asset name the argument says nothing about
                                 // success, so a bundle without an open record counts as failed.
                                 if (!FindLoaded(RemapVariantName(bundle))) ++*failures;
                                 // The guard keeps the unsigned count from wrapping: one answer
                                 // too many at 0 would give a huge number and the wait would not
                                 // end.
                                 if (*remaining > 0) --*remaining;
                             }),
                             "");
    }
    // A destroyed loader never answers its pending loads: stop waiting for them.
    auto done = [remaining, alive] { return *remaining == 0 || alive.expired(); };
    // Requests may all be answered inside the loop above; then there is nothing to wait for.
    if (!done()) co_await engine::WaitUntil(done);
    // The check must precede the sum, which writes to a member of the loader.
    if (alive.expired()) co_return;
    preloadFailures_ += *failures;
}

}  // namespace YarvGame::AssetBundleModule
