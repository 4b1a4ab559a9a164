/*
 * Gives names small integer ids and turns ids back into names, with separate tables for pass tags
 * and properties, so the same number can mean different names in each.
 */
#include "engine/assets/ShaderIds.h"

#include <deque>
#include <map>

namespace engine {

namespace {

// Names by id (index = id - 1): a deque keeps the strings where they are as the table grows.
struct Table {
    std::deque<std::string> names;
    std::map<std::string, int32_t, std::less<>> ids;

    int32_t Intern(std::string_view name) {
        auto it = ids.find(name);
        if (it != ids.end()) return it->second;
        names.emplace_back(name);
        // Taken after the append, so the first name gets 1 and 0 stays free for "no name".
        const auto id = static_cast<int32_t>(names.size());
        ids.emplace(names.back(), id);
        return id;
    }
    const std::string& Name(int32_t id) const {
        static const std::string none;
        // Id 1 reads names[0]; 0, negatives and ids past the end give the empty string.
        return id >= 1 && static_cast<size_t>(id) <= names.size() ? names[static_cast<size_t>(id) - 1] : none;
    }
};

Table& Tags() {
    static Table table;
    return table;
}

Table& Properties() {
    static Table table;
    return table;
}

}  // namespace

ShaderTagId::ShaderTagId(std::string_view name) : id_(name.empty() ? 0 : Tags().Intern(name)) {}

const std::string& ShaderTagId::name() const { return Tags().Name(id_); }

int32_t ShaderIds::PropertyToID(std::string_view name) { return Properties().Intern(name); }

const std::string& ShaderIds::PropertyName(int32_t id) { return Properties().Name(id); }

}  // namespace engine
