/*
 * Looks up name and id pairs in both directions by scanning the list in order, so the first match
 * wins when an id or a name repeats. The indexing operators build on Find and turn its null into
 * an exception, while Map keeps a separate name-to-id copy. Add changes only the list and MaxId,
 * so a map built earlier goes on without the new pair until OnEdited drops it.
 */
#include "foundation/config/ConfigurableEnum.h"

#include "engine/common/Exceptions.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

ConfigurableEnum::ConfigurableEnum() { engine::Object::Register(*this, engine::ObjectOrigin::Asset); }

ConfigurableEnum::~ConfigurableEnum() { engine::Object::Unregister(*this); }

const std::string& ConfigurableEnum::operator[](int id) const {
    const EnumPair* p = Find(id);
    if (!p) throw engine::InvalidOperationException(EnumName + ": no pair with id " + std::to_string(id));
    return p->Name;
}

int ConfigurableEnum::operator[](const std::string& enumName) const {
    const EnumPair* p = Find(enumName);
    if (!p) throw engine::InvalidOperationException(EnumName + ": no pair named " + enumName);
    return p->Id;
}

// The pointer leads into Pairs itself, so it holds only until the vector grows or is replaced; do
// not keep it across Add.
const EnumPair* ConfigurableEnum::Find(int id) const {
    for (const EnumPair& p : Pairs)
        if (p.Id == id) return &p;
    return nullptr;
}

const EnumPair* ConfigurableEnum::Find(const std::string& enumName) const {
    for (const EnumPair& p : Pairs)
        if (p.Name == enumName) return &p;
    return nullptr;
}

const std::map<std::string, int>& ConfigurableEnum::Map() const {
    if (!_map) {
        // Filled in a local first: a repeated name throws while _map is still empty, so the next
        // call builds again instead of returning half a map.
        std::map<std::string, int> map;
        for (const EnumPair& p : Pairs) {
            if (!map.emplace(p.Name, p.Id).second)
                throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " + p.Name);
        }
        _map = std::move(map);
    }
    return *_map;
}

void ConfigurableEnum::Add(const std::string& enumName) {
    if (Find(enumName)) return;
    // Raised before it is used: from the default of -1 the first pair gets id 0, and with MaxId at
    // 7 the next one gets 8.
    ++MaxId;
    Pairs.push_back(EnumPair{enumName, MaxId, 0});
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(ConfigurableEnum) {
    using YarvGame::ConfigurableEnum;
    using YarvGame::EnumPair;
    engine::LuaClass<EnumPair>("YarvGame.EnumPair")
        .Field("Name", &EnumPair::Name)
        .Field("Id", &EnumPair::Id)
        .Field("Option", &EnumPair::Option);
    engine::LuaClass<ConfigurableEnum>("YarvGame.ConfigurableEnum")
        .Method("get_Item", [](const ConfigurableEnum& e, int id) { return e[id]; })
        .Method("get_Item", [](const ConfigurableEnum& e, const std::string& name) { return e[name]; })
        .Method("Find", [](const ConfigurableEnum& e, int id) { return const_cast<EnumPair*>(e.Find(id)); })
        .Method("Find",
                [](const ConfigurableEnum& e, const std::string& name) { return const_cast<EnumPair*>(e.Find(name)); })
        .Method("Add", &ConfigurableEnum::Add)
        .Property("Map", [](const ConfigurableEnum& e) { return e.Map(); })
        .Field("MaxId", &ConfigurableEnum::MaxId)
        .Field("EnumName", &ConfigurableEnum::EnumName)
        .Property("Pairs", [](const ConfigurableEnum& e) {
            std::vector<EnumPair*> out;
            for (const EnumPair& p : e.Pairs) out.push_back(const_cast<EnumPair*>(&p));
            return out;
        });
}
