#pragma once
// A script host on the facade whose only script is an empty Main: what a test needs for native code that
// calls into the scripts through the "LuaManager".

#include <memory>
#include <optional>
#include <string>

#include "engine/core/SceneObject.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"

namespace battletest {

class EmptyMainScripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return "function Main() end";
    }
};

// A fresh facade with its game manager object and a started script manager; nullptr-free once it returns.
inline LuaFramework::LuaManager* StartScriptHost(std::shared_ptr<EmptyMainScripts>& scripts) {
    LuaFramework::AppFacade::ResetInstance();
    engine::SceneObject::Create("GameManager");
    scripts = std::make_shared<EmptyMainScripts>();
    LuaFramework::LuaLoader::SetBundleSource(scripts);
    auto* lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
    lua->InitStart();
    return lua;
}

// Undoes StartScriptHost.
inline void StopScriptHost() {
    LuaFramework::AppFacade::ResetInstance();
    LuaFramework::LuaLoader::SetBundleSource(nullptr);
}

}  // namespace battletest
