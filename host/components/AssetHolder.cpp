/*
 * Looks up entries of a list by index or by name and keeps one scene object instantiated from it.
 * The first successful GetSceneObject call fills _goInst, and FillRectParent works on that object,
 * so it has to be called afterwards. GetAsset and GetAssetByName hand out the listed entries
 * themselves and create nothing.
 */
#include "host/components/AssetHolder.h"

#include <stdexcept>

#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Components {

engine::SceneObject* AssetHolder::GetSceneObject(engine::Transform* parent, int index) {
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= Asset.size()) return nullptr;
    auto* entry = dynamic_cast<engine::SceneObject*>(Asset[static_cast<size_t>(index)].Get());
    // The entry is checked even when the object already exists. With two templates listed and
    // entry 0 instantiated, index 1 returns the object of entry 0, but index 2 still returns
    // nullptr.
    if (!entry) return nullptr;
    if (!_goInst) _goInst = engine::Instantiate(entry, parent, false);
    return _goInst.Get();
}

engine::SceneObject* AssetHolder::GetSceneObject(int index) { return GetSceneObject(transform(), index); }

engine::Object* AssetHolder::GetAsset(int idx) const {
    if (idx < 0 || static_cast<size_t>(idx) >= Asset.size()) {
        throw engine::ArgumentOutOfRangeException("[AssetHolder] asset index " + std::to_string(idx) +
                                                  " is out of range");
    }
    return Asset[static_cast<size_t>(idx)].Get();
}

engine::Object* AssetHolder::GetAssetByName(const std::string& name) const {
    for (const auto& entry : Asset) {
        if (engine::Object* o = entry.Get(); o && o->name() == name) return o;
    }
    return nullptr;
}

void AssetHolder::FillRectParent() {
    engine::SceneObject* inst = _goInst.Get();
    if (!inst) {
        engine::Log::Error("[AssetHolder] the object is not instantiated yet");
        return;
    }
    engine::Transform* parent = inst->transform()->parent();
    // The slot is tested before it is called, and its false result ends in the same log line as a
    // missing parent.
    if (!parent || !stretchOverParent || !stretchOverParent(inst->transform(), parent)) {
        engine::Log::ErrorF("[AssetHolder] {} has no rectangle transform or no parent", inst->name());
    }
}

std::unique_ptr<engine::Component> AssetHolder::Clone() const {
    auto copy = std::make_unique<AssetHolder>();
    // _goInst is left empty, so the copy instantiates its own object instead of sharing this one.
    copy->Asset = Asset;
    return copy;
}

// ---- what the scripts see ----

YARV_LUA_PUBLISH(AssetHolder) {
    engine::LuaClass<AssetHolder>("AssetHolder")
        .Field("Asset", &AssetHolder::Asset)
        .Method("GetSceneObject", static_cast<engine::SceneObject* (AssetHolder::*)(engine::Transform*, int)>(
                                      &AssetHolder::GetSceneObject))
        .Method("GetSceneObject", static_cast<engine::SceneObject* (AssetHolder::*)(int)>(&AssetHolder::GetSceneObject))
        .Method("GetAsset", static_cast<engine::Object* (AssetHolder::*)(int) const>(&AssetHolder::GetAsset))
        .Method("GetAssetByName", &AssetHolder::GetAssetByName)
        .Method("FillRectParent", &AssetHolder::FillRectParent);
}

}  // namespace YarvGame::Components
