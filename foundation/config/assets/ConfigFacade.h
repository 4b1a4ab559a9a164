#pragma once
// The configuration holder "ConfigHolder": an object template whose asset list carries configuration
// assets; the first is the enumeration of model node names. Main thread only.
#include <functional>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/ConfigurableEnum.h"
#include "host/components/AssetHolder.h"

namespace YarvGame {

class ConfigFacade {
public:
    static constexpr const char* kHolderName = "ConfigHolder";

    // The resource module's synchronous template load.
    static inline engine::Slot<engine::SceneObject*(const std::string& name)> loadPrefabSync{
        "ConfigFacade.loadPrefabSync", "yarv_assets_resource"};

    // Loads the holder and takes its asset 0 as ModelNodeName. A missing loader, template or holder
    // component is logged and leaves both empty.
    static void Load();

    template <class T>
    static T* GetAsset(int idx) {
        Components::AssetHolder* holder = _holder.Get();
        return holder ? holder->GetAsset<T>(idx) : nullptr;
    }

    static ConfigurableEnum* ModelNodeName() { return _modelNodeName.Get(); }

    // The holder's template carries its tables in its own "assets" list: a "ConfigurableEnum" record is
    // {"EnumName": text, "MaxId": n, "Pairs": [{"Name": text, "Id": n, "Option": n}]} ("MaxId" left out: the
    // highest id; "Option" left out: 0).
    static void RegisterAssetTypes(engine::ComponentRegistry& registry);

private:
    static inline engine::Handle<Components::AssetHolder> _holder;
    static inline engine::Handle<ConfigurableEnum> _modelNodeName;
};

}  // namespace YarvGame
