/*
 * Moves three lists of bundle names between JSON, the object and Lua. FromJson and ToJson let the
 * base class handle its part first, then treat the three lists under the same keys, so what ToJson
 * writes FromJson can read back. The publish block gives scripts the same fields under the same
 * names.
 */
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "engine/common/Exceptions.h"
#include "engine/script/LuaClass.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace YarvGame {

namespace {
// A missing or null key leaves the list as it was, while [] empties it. Elements gather in a local
// list first, so a bad one throws with `out` untouched; lists read before it keep their new
// values.
void ReadList(const nlohmann::json& doc, const char* name, std::vector<std::string>& out) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return;
    if (!it->is_array()) throw engine::FormatException(std::string(name) + " is not an array");
    std::vector<std::string> list;
    for (const auto& e : *it) {
        if (!e.is_string()) throw engine::FormatException(std::string(name) + " holds a value that is not a text");
        list.push_back(e.get<std::string>());
    }
    out = std::move(list);
}
}  // namespace

void ZQAssetBundleConfig::FromJson(const nlohmann::json& doc) {
    AssetBundleConfig::FromJson(doc);
    ReadList(doc, "Configs", Configs);
    ReadList(doc, "Shaders", Shaders);
    ReadList(doc, "Others", Others);
}

void ZQAssetBundleConfig::ToJson(nlohmann::json& doc) const {
    AssetBundleConfig::ToJson(doc);
    doc["Configs"] = Configs;
    doc["Shaders"] = Shaders;
    doc["Others"] = Others;
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(ZQAssetBundleConfig) {
    using YarvGame::ZQAssetBundleConfig;
    engine::LuaClass<ZQAssetBundleConfig>("YarvGame.ZQAssetBundleConfig")
        .Base<YarvGame::AssetBundleModule::AssetBundleConfig>()
        .Constructor<>()
        .Field("Configs", &ZQAssetBundleConfig::Configs)
        .Field("Shaders", &ZQAssetBundleConfig::Shaders)
        .Field("Others", &ZQAssetBundleConfig::Others);
}
