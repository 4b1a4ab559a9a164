/*
 * Connects this layer to the slots and registries of the layers beneath it, which therefore need
 * no include of host code. It has to run before the "StartUp" command, which skips any manager
 * whose slot is still empty.
 */
#include "host/install/Install.h"

#include <memory>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "foundation/zip/ZipHelper.h"
#include "host/components/AssetHolder.h"
#include "host/components/DisableGo.h"
#include "host/download/DownloadManager.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "host/mirror/MessageManagerHelper.h"

namespace host {

void Install() {
    LuaFramework::LuaManager::ProvideManagerSlot();
    // The game manager asks for its modules once, at its creation, so a later call would come too
    // late.
    YarvGame::Mirror::MessageManagerHelper::ProvideToGameManager();
    LuaFramework::DownloadManager::Provide();
    YarvGame::Zip::ZipHelper::EncryptBuff.Fill(
        [](const std::vector<uint8_t>& bytes, int32_t code) { return LuaFramework::Util::EncryptBuff(bytes, code); });
    // Saved templates carry asset holders (the configuration holder among them); a saved list names the
    // assets its template carries ({"$asset": ...}).
    using namespace engine::fields;
    // Held by reference: with a copy, the setter added next would never reach the registry's
    // entry.
    auto& holder = Add<YarvGame::Components::AssetHolder>(engine::ComponentRegistry::Default(), "AssetHolder");
    holder.fields["Asset"] =
        OfComponent<YarvGame::Components::AssetHolder>(RefList(&YarvGame::Components::AssetHolder::Asset));
    using YarvGame::Components::DisableGo;
    Add<DisableGo>(engine::ComponentRegistry::Default(), "DisableGo").fields["SceneObjectList"] =
        OfComponent<DisableGo>(NodeObjectList(&DisableGo::SceneObjectList));
}

}  // namespace host
