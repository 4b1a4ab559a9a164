/*
 * Teaches the component registry to read enumeration tables from template records, and loads the
 * holder whose first asset is such a table. RegisterAssetTypes installs ReadEnum, which checks
 * each field's type and throws on an unknown key, so a misspelt one does not go unnoticed. Load
 * asks the loadPrefabSync slot for the template and keeps handles to the holder and its asset 0,
 * which the accessors and the scripts then read.
 */
#include "foundation/config/assets/ConfigFacade.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

namespace {

// Numbers arrive as doubles: 2.0 becomes 2, while 2.5 is refused. The range is checked before the
// cast, which would be undefined outside int.
int WholeNumber(const engine::FieldValue& value, const std::string& where) {
    const double* n = std::get_if<double>(&value);
    if (!n || std::floor(*n) != *n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw engine::FormatException(where + " must be a whole number");
    return static_cast<int>(*n);
}

EnumPair PairOf(const engine::FieldValue& value, const std::string& where) {
    const auto* record = std::get_if<engine::FieldRecord>(&value);
    if (!record) throw engine::FormatException(where + " must be a record");
    EnumPair pair;
    // Tracked separately because an omitted Name or Id would otherwise look like a given empty
    // text or 0. Option needs no flag, as 0 is its meaning when left out.
    bool named = false, numbered = false;
    for (const auto& [key, field] : record->fields) {
        if (key == "Name") {
            const auto* text = std::get_if<std::string>(&field);
            if (!text) throw engine::FormatException(where + "/Name must be a text");
            pair.Name = *text;
            named = true;
        } else if (key == "Id") {
            pair.Id = WholeNumber(field, where + "/Id");
            numbered = true;
        } else if (key == "Option") {
            pair.Option = WholeNumber(field, where + "/Option");
        } else {
            throw engine::FormatException(where + ": a pair has no \"" + key + "\"");
        }
    }
    if (!named || !numbered) throw engine::FormatException(where + ": a pair needs a \"Name\" and an \"Id\"");
    return pair;
}

std::unique_ptr<engine::Object> ReadEnum(const std::string& name, const engine::FieldRecord& fields) {
    auto table = std::make_unique<ConfigurableEnum>();
    table->SetName(name);
    // Kept aside because MaxId may come before Pairs in the record; it can be checked only once
    // all the ids are known.
    std::optional<int> maxId;
    for (const auto& [key, field] : fields.fields) {
        if (key == "EnumName") {
            const auto* text = std::get_if<std::string>(&field);
            if (!text) throw engine::FormatException("EnumName must be a text");
            table->EnumName = *text;
        } else if (key == "MaxId") {
            maxId = WholeNumber(field, "MaxId");
        } else if (key == "Pairs") {
            const auto* list = std::get_if<engine::FieldList>(&field);
            if (!list) throw engine::FormatException("Pairs must be a list");
            for (size_t i = 0; i < list->items.size(); ++i)
                table->Pairs.push_back(PairOf(list->items[i], "Pairs[" + std::to_string(i) + "]"));
        } else {
            throw engine::FormatException("a ConfigurableEnum has no \"" + key + "\"");
        }
    }
    // Add goes on from MaxId: left below a stored id, it would hand that id out a second time.
    int highest = -1;
    for (const EnumPair& p : table->Pairs) highest = std::max(highest, p.Id);
    // With ids 0, 3 and 7, a given MaxId of 5 is refused, 9 is kept, and a missing one becomes 7.
    if (maxId && *maxId < highest)
        throw engine::FormatException("MaxId " + std::to_string(*maxId) + " is below the id " +
                                      std::to_string(highest));
    table->MaxId = maxId.value_or(highest);
    return table;
}

}  // namespace

void ConfigFacade::RegisterAssetTypes(engine::ComponentRegistry& registry) {
    registry.RegisterAsset("ConfigurableEnum", ReadEnum);
}

void ConfigFacade::Load() {
    // Cleared first, so a load that fails does not leave the tables of an earlier one in use.
    _holder = nullptr;
    _modelNodeName = nullptr;
    engine::SceneObject* go = loadPrefabSync ? loadPrefabSync(kHolderName) : nullptr;
    Components::AssetHolder* holder = go ? go->GetComponent<Components::AssetHolder>() : nullptr;
    if (!holder) {
        engine::Log::Error(std::string("[ConfigFacade]") + kHolderName + " or its asset holder not found");
        return;
    }
    _holder = holder;
    // A holder with an empty asset list is accepted: _holder is set, and _modelNodeName stays
    // empty without a log line.
    if (!holder->Asset.empty()) _modelNodeName = holder->GetAsset<ConfigurableEnum>(0);
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(ConfigFacade) {
    using YarvGame::ConfigFacade;
    engine::LuaClass<ConfigFacade>("YarvGame.ConfigFacade")
        .Static("Load", &ConfigFacade::Load)
        .StaticProperty("ModelNodeName", [] { return ConfigFacade::ModelNodeName(); });
}
