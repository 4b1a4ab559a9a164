/*
 * Gives each distinct text an integer id and finds the text again from that id. Two maps, one for
 * each direction, are filled together and cleared together, along with the counter that supplies
 * the ids. The remaining methods compare or edit texts directly without touching the maps. Nothing
 * is synchronized, so callers must share one thread.
 */
#include "foundation/toolkit/StrKit.h"

#include "engine/log/Log.h"

namespace YarvGame::Toolkit {

StrKit::Tables::Tables() {
    Str2Id.reserve(64);
    Id2Str.reserve(64);
    StrBuilder.reserve(512);
}

StrKit::Tables& StrKit::tables() {
    static Tables t;
    return t;
}

// A known text gets its earlier id back. After a reset, "a", "b", "a" yield 1, 2, 1.
int32_t StrKit::GetStrId(const std::u16string& str) {
    auto& t = tables();
    auto it = t.Str2Id.find(str);
    if (it != t.Str2Id.end()) return it->second;
    int32_t id = t.StrId.NextId();
    t.Str2Id.emplace(str, id);
    t.Id2Str[id] = str;
    return id;
}

// The pointer leads into the map. Later insertions do not move the element, but Reset invalidates
// it.
const std::u16string* StrKit::GetStr(int32_t id) {
    auto& t = tables();
    auto it = t.Id2Str.find(id);
    if (it == t.Id2Str.end()) {
        engine::Log::Error("[StrKit] Can't find string for id:" + std::to_string(id));
        return nullptr;
    }
    return &it->second;
}

std::u16string& StrKit::ToLower(std::u16string& str) {
    for (auto& c : str) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return str;
}

void StrKit::Replace(std::u16string& str, char16_t src, char16_t dst) {
    for (auto& c : str) {
        if (c == src) c = dst;
    }
}

// The length test comes first and counts the whole prefix, including what follows a character 0.
bool StrKit::StartsWith(const std::u16string* str, const std::u16string* prefix) {
    if (!str || !prefix || str->size() < prefix->size()) return false;
    for (size_t i = 0; i < prefix->size(); ++i) {
        if ((*prefix)[i] == CharZero) return true;
        if ((*str)[i] != (*prefix)[i]) return false;
    }
    return true;
}

bool StrKit::EndsWith(const std::u16string* str, const std::u16string* suffix) {
    if (!str || !suffix || str->size() < suffix->size()) return false;
    size_t offset = str->size() - suffix->size();
    // Runs from the back, so only the characters after the last 0 in the suffix need to match.
    for (size_t i = suffix->size(); i-- > 0;) {
        if ((*suffix)[i] == CharZero) return true;
        if ((*str)[offset + i] != (*suffix)[i]) return false;
    }
    return true;
}

std::u16string& StrKit::StrBuilder() { return tables().StrBuilder; }

// Numbering starts over, so an id kept from before may later name a different text.
void StrKit::Reset() {
    auto& t = tables();
    t.Str2Id.clear();
    t.Id2Str.clear();
    t.StrId.Reset();
    t.StrBuilder.clear();
}

}  // namespace YarvGame::Toolkit
