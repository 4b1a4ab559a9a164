#include "host/lua/Util.h"

#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/script/LuaClass.h"

namespace LuaFramework {

std::string Util::DataPath() {
    auto info = engine::Platform::Info();
    const std::string app = "duror";
    if (info->isMobilePlatform) return info->persistentDataPath + "/" + app + "/";
    if (info->isEditor) {
        const std::string& data = info->packagePath;
        size_t slash = data.find_last_of('/');
        return (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + app + "/";
    }
    return "c:/" + app + "/";
}

std::optional<engine::LuaResults> Util::CallMethod(std::string_view module, std::string_view func,
                                                   const std::vector<engine::LuaValue>& args) {
    LuaManager* manager = LuaManager::Find();
    if (!manager) return std::nullopt;
    return manager->CallModuleFunction(module, func, args);
}

void Util::CreateFile(const std::string& file, std::string_view content) {
    size_t slash = file.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string folder = file.substr(0, slash);
        if (!engine::Files::DirectoryExists(folder)) engine::Files::CreateDirectories(folder);
    }
    // The old file goes in the same rename that brings the new one, never before it.
    engine::Files::AtomicWrite(file, content);
}

bool Util::IsDebugMode() { return engine::Files::FileExists(engine::Platform::PersistentDataPath() + "/dm.tmp"); }

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_Util) {
    using LuaFramework::Util;
    engine::LuaClass<Util>("LuaFramework.Util")
        .StaticProperty("DataPath", &Util::DataPath)
        .Static("CallMethod",
                [](const std::string& module, const std::string& func,
                   std::vector<engine::LuaValue> args) -> std::optional<std::vector<engine::LuaValue>> {
                    auto results = Util::CallMethod(module, func, args);
                    if (!results) return std::nullopt;
                    return std::move(*results).ToVector();
                })
        .Static("CreateFile", &Util::CreateFile)
        .Static("IsDebugMode", &Util::IsDebugMode);
}
