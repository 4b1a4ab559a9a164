#pragma once
// A resource loader that holds templates in memory by name and has nothing else: for tests of what asks the
// resource module for a template, without bundles behind it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource/IResourceLoader.h"
#include "engine/core/SceneObject.h"

namespace testsupport {

class TemplateLoader : public YarvGame::IResourceLoader {
public:
    void LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                         const std::string&) override {
        done(Find(name));
    }
    engine::SceneObject* LoadPrefabSync(const std::string& name, const std::string&) override {
        return syncLoads ? Find(name) : nullptr;
    }
    void ReleaseResource(const std::string& name, const std::string&, bool) override { released[name] += 1; }
    void LoadVideoClipAsync(const std::string&, std::function<void(engine::Object*)> done) override { done(nullptr); }
    std::optional<std::string> LoadConfigString(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string&) override { return {}; }
    std::string ConfigVariantName() const override { return ""; }
    std::string LanguageVariantName() const override { return ""; }
    bool CheckAndListenLoadFinish(std::function<void()>) override { return false; }

    std::map<std::string, engine::SceneObject*> templates;
    std::map<std::string, int> released;
    bool syncLoads = false;  // whether synchronous loads find the templates too

private:
    engine::SceneObject* Find(const std::string& name) const {
        auto it = templates.find(name);
        return it == templates.end() ? nullptr : it->second;
    }
};

}  // namespace testsupport
