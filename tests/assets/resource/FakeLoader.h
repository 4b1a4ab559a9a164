/*
 * Answers the resource module from in-memory maps, so tests decide when a load finishes and can
 * check that references balance. Known prefabs and typed assets are queued with their callbacks
 * until a Deliver method runs them. Delivering a prefab also marks its name open, and only open
 * names can be loaded synchronously. Loads and releases share one table of counts, while a release
 * with nothing booked is tallied apart. Configs, scripts and video clips are answered inside the
 * call.
 */
#pragma once
// A bundle loader stand-in that counts references per template and referrer key the way the loader
// does (the empty key books the root referrer; a synchronous load with the empty key books nothing),
// delivers asynchronous loads when the test says so, and answers at once for names it does not know.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/resource/IResourceLoader.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace restest {

struct Idle : engine::Component {};

class FakeLoader : public YarvGame::IResourceLoader {
public:
    // Stands in the count table where a caller passed an empty key. Refs does not translate an
    // empty key, so tests must ask for this name.
    static inline const std::string kRoot = "<root>";

    // Makes the name known but not open: a synchronous load still returns null until an
    // asynchronous one has been delivered.
    void AddTemplate(const std::string& name) { templates[name] = engine::SceneObject::CreateTemplate(name); }

    void LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                         const std::string& key) override {
        ++asyncLoads;
        if (!templates.count(name)) {
            done(nullptr);
            return;
        }
        // Booked at the request, not at delivery, so a request abandoned in between still owes a
        // release.
        ++refs[{name, key.empty() ? kRoot : key}];
        pending.emplace_back(name, std::move(done));
    }
    engine::SceneObject* LoadPrefabSync(const std::string& name, const std::string& key) override {
        // Names stay open once delivered, even when their counts fall back to zero.
        if (!open.count(name)) return nullptr;
        if (!key.empty()) ++refs[{name, key}];
        return templates[name].Get();
    }
    void ReleaseResource(const std::string& name, const std::string& key, bool) override {
        // A pair never booked starts at 0 here, so releasing it lands in overReleases. Counts
        // cannot go negative and hide a double release behind a later load.
        int& n = refs[{name, key.empty() ? kRoot : key}];
        if (n == 0)
            ++overReleases;
        else
            --n;
    }
    void LoadVideoClipAsync(const std::string& name, std::function<void(engine::Object*)> done) override {
        done(templates.count(name) ? templates[name].Get() : nullptr);
    }
    std::optional<std::string> LoadConfigString(const std::string& file, const std::string& ext) override {
        // The extension is appended as it is, so it must bring its own dot: "lua/x" and ".lua"
        // look up "lua/x.lua".
        auto it = configs.find(file + ext);
        if (it == configs.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& file, const std::string& ext) override {
        auto text = LoadConfigString(file, ext);
        if (!text) return std::nullopt;
        return std::vector<uint8_t>(text->begin(), text->end());
    }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string& file) override {
        return LoadConfigBytes("lua/" + file, ".lua");
    }
    std::string ConfigVariantName() const override { return configVariant; }
    std::string LanguageVariantName() const override { return "zh"; }
    bool CheckAndListenLoadFinish(std::function<void()> action) override {
        // With no prefab pending the action is dropped and false tells the caller to go on by
        // itself. Typed assets in flight do not count. One action is kept, so a later one replaces
        // an earlier one.
        if (pending.empty()) return false;
        finished = std::move(action);
        return true;
    }

    std::optional<std::string> AssetBundleName(const std::string& asset, engine::AssetKind) override {
        auto it = assets.find(asset);
        if (it == assets.end()) return std::nullopt;
        return it->second.first;
    }
    void LoadAssetAsync(const std::string& bundle, const std::string& asset, engine::AssetKind,
                        std::function<void(engine::Object*)> done) override {
        ++assetLoads;
        auto it = assets.find(asset);
        // The asset is looked up at the request, so later changes to the map do not affect it. An
        // unknown one is still queued and delivers null, unlike an unknown prefab.
        engine::Object* obj = it == assets.end() ? nullptr : it->second.second;
        pendingAssets.emplace_back([done = std::move(done), obj] { done(obj); });
        // The count is booked on the bundle, not on the asset, and without regard to whether the
        // asset was found.
        if (!bundle.empty()) ++refs[{bundle, kRoot}];
    }
    void ForceRemoveDelayAB() override { ++delayedRemovals; }
    void DeliverAssets() {
        while (!pendingAssets.empty()) {
            auto next = std::move(pendingAssets.front());
            // Removed before it runs, because the callback may queue further loads. The loop
            // delivers those in the same call.
            pendingAssets.pop_front();
            next();
        }
    }

    // Finishes the oldest pending load; its bundle stays open.
    void DeliverOne() {
        // Needs at least one pending load. The entry is taken out before its callback runs, so the
        // callback can request more.
        auto [name, done] = std::move(pending.front());
        pending.pop_front();
        // Open before the callback, which may load the same name synchronously.
        open.insert(name);
        done(templates[name].Get());
        // Cleared before it is called, so the action can register a new one. It waits until the
        // queue is empty, including loads the last callback added.
        if (pending.empty() && finished) std::exchange(finished, nullptr)();
    }
    void DeliverAll() {
        while (!pending.empty()) DeliverOne();
    }
    int Refs(const std::string& name, const std::string& key) const {
        auto it = refs.find({name, key});
        return it == refs.end() ? 0 : it->second;
    }
    // Every count of every name and key back at zero.
    bool AllZero() const {
        for (const auto& [k, n] : refs)
            if (n != 0) return false;
        // Balanced counts are not enough: one release too many also fails.
        return overReleases == 0;
    }

    std::map<std::string, engine::Handle<engine::SceneObject>> templates;
    std::set<std::string> open;
    std::deque<std::pair<std::string, std::function<void(engine::Object*)>>> pending;
    std::map<std::pair<std::string, std::string>, int> refs;
    std::map<std::string, std::string> configs;
    std::string configVariant = "v";
    std::function<void()> finished;
    // Typed assets: name -> (bundle, asset).
    std::map<std::string, std::pair<std::string, engine::Object*>> assets;
    std::deque<std::function<void()>> pendingAssets;
    int assetLoads = 0;
    int delayedRemovals = 0;
    int asyncLoads = 0;
    int overReleases = 0;
};

}  // namespace restest
