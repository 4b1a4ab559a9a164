#include "host/install/Install.h"

#include "host/download/DownloadManager.h"
#include "host/lua/LuaManager.h"
#include "host/mirror/MessageManagerHelper.h"

namespace host {

void Install() {
    LuaFramework::LuaManager::ProvideManagerSlot();
    YarvGame::Mirror::MessageManagerHelper::ProvideToGameManager();
    LuaFramework::DownloadManager::Provide();
}

}  // namespace host
