#include "assets/resource/ResourceModuleHelper.h"

#include "engine/script/LuaClass.h"

namespace YarvGame {

std::optional<std::vector<uint8_t>> ResourceModuleHelper::LoadVariantConfigBytes(const std::string& configName,
                                                                                 const std::string&) {
    return LoadConfigBytes(configName, ".json");
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(ResourceModuleHelper) {
    using YarvGame::ResourceModuleHelper;
    engine::LuaClass<ResourceModuleHelper>("YarvGame.ResourceModuleHelper")
        .Base<YarvGame::ResourceModule>()
        .Static("LoadVariantConfigBytes", &ResourceModuleHelper::LoadVariantConfigBytes);
}
