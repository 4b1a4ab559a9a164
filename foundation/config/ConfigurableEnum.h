#pragma once
// A configuration asset listing name and id pairs, looked up both ways. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace YarvGame {

struct EnumPair {
    std::string Name;
    int Id = 0;
    int Option = 0;  // carried for the editing tools and the scripts
};

class ConfigurableEnum : public engine::Object {
public:
    int MaxId = -1;
    std::string EnumName;
    std::vector<EnumPair> Pairs;

    ConfigurableEnum();
    ~ConfigurableEnum() override;

    // The name of a present id / the id of a present name; an absent one throws
    // engine::InvalidOperationException.
    const std::string& operator[](int id) const;
    int operator[](const std::string& enumName) const;

    // The first pair with that id or name; null when none.
    const EnumPair* Find(int id) const;
    const EnumPair* Find(const std::string& enumName) const;
    // Built once from Pairs on first use (a repeated name throws engine::DuplicateKeyException), then
    // reused: pairs added later are not in it until the asset is edited.
    const std::map<std::string, int>& Map() const;
    // Appends (enumName, ++MaxId, 0) unless a pair has the name.
    void Add(const std::string& enumName);
    // What an edit in the editing tools does: the map is built again on next use.
    void OnEdited() { _map.reset(); }

private:
    mutable std::optional<std::map<std::string, int>> _map;
};

}  // namespace YarvGame
