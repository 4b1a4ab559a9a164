#include "host/install/Install.h"

#include <memory>

#include "engine/assets/ComponentRegistry.h"
#include "host/components/AssetHolder.h"
#include "host/download/DownloadManager.h"
#include "host/lua/LuaManager.h"
#include "host/mirror/MessageManagerHelper.h"

namespace host {

void Install() {
    LuaFramework::LuaManager::ProvideManagerSlot();
    YarvGame::Mirror::MessageManagerHelper::ProvideToGameManager();
    LuaFramework::DownloadManager::Provide();
    // Saved templates carry asset holders (the configuration holder among them); their asset lists are
    // references a template cannot hold, so a restored holder starts empty.
    engine::ComponentRegistry::Default().Register("AssetHolder",
                                                  [] { return std::make_unique<YarvGame::Components::AssetHolder>(); });
}

}  // namespace host
