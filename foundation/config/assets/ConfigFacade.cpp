#include "foundation/config/assets/ConfigFacade.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

void ConfigFacade::Load() {
    _holder = nullptr;
    _modelNodeName = nullptr;
    engine::SceneObject* go = loadPrefabSync ? loadPrefabSync(kHolderName) : nullptr;
    Components::AssetHolder* holder = go ? go->GetComponent<Components::AssetHolder>() : nullptr;
    if (!holder) {
        engine::Log::Error(std::string("[ConfigFacade]") + kHolderName + " or its asset holder not found");
        return;
    }
    _holder = holder;
    if (!holder->Asset.empty()) _modelNodeName = holder->GetAsset<ConfigurableEnum>(0);
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(ConfigFacade) {
    using YarvGame::ConfigFacade;
    engine::LuaClass<ConfigFacade>("YarvGame.ConfigFacade")
        .Static("Load", &ConfigFacade::Load)
        .StaticProperty("ModelNodeName", [] { return ConfigFacade::ModelNodeName(); });
}
