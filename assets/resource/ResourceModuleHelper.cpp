#include "assets/resource/ResourceModuleHelper.h"

#include <string>
#include <vector>

#include "assets/loader/AssetBundleLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

namespace {
engine::Handle<ResourceModuleHelper> helperInstance;
}  // namespace

ResourceModuleHelper* ResourceModuleHelper::GetInst() {
    if (!helperInstance) {
        engine::SceneObject* object = engine::SceneObject::Create("ResourceModuleHelper");
        engine::DontDestroyOnLoad(object);
        helperInstance = object->AddComponent<ResourceModuleHelper>();
    }
    if (!engine::SceneObject::Find("ResourceModule")) {
        engine::Log::Info("ResourceModuleHelper GetInst, ResourceModule not init.");
        engine::SceneObject* object = engine::SceneObject::Create("ResourceModule");
        engine::DontDestroyOnLoad(object);
        SetInst(object->AddComponent<ResourceModule>());
    }
    return helperInstance.Get();
}

void ResourceModuleHelper::UnloadTextBundles() {
    AssetBundleModule::AssetBundleLoader* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (!loader) return;
    // Collected first: each unload changes the loaded list.
    std::vector<std::string> text;
    for (const std::string& name : loader->LoadedBundleNames()) {
        if (name.starts_with("lua_") && name.find("_battlescript") == std::string::npos) text.push_back(name);
    }
    for (const std::string& name : text) loader->ForceUnloadBundle(name);
    loader->ForceRemoveDelayAB();
}

}  // namespace YarvGame

// ---- what the scripts see ----

YARV_LUA_PUBLISH(ResourceModuleHelper) {
    using YarvGame::ResourceModuleHelper;
    engine::LuaClass<ResourceModuleHelper>("YarvGame.ResourceModuleHelper")
        .Base<YarvGame::ResourceModule>()
        .Static("GetInst", &ResourceModuleHelper::GetInst)
        .Static("UnloadTextBundles", &ResourceModuleHelper::UnloadTextBundles);
}
