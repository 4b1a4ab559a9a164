/*
 * Keeps a record as one JSON object whose values are texts or null, converting numbers and flags
 * to text on the way in. Reading goes through YarvData's conversions, so both record types
 * interpret a value alike. A static counter shared by all records supplies the instance stamps.
 */
#include "platform/sdkdata/YarvBaseData.h"

#include <utility>

#include "engine/common/Exceptions.h"
#include "foundation/json/JsonManager.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {
namespace {

int64_t& Counter() {
    static int64_t counter = 0;
    return counter;
}

}  // namespace

YarvBaseData::YarvBaseData() { map_[kInstanceKey] = std::to_string(Counter()++); }

// Peeks without using the number up: after records 0 and 1 this returns 2, and so does the next
// call.
int64_t YarvBaseData::nextInstance() { return Counter(); }

void YarvBaseData::SetData(const std::string& name, std::optional<std::string> value) {
    if (value)
        map_[name] = std::move(*value);
    else
        map_[name] = nullptr;
}

void YarvBaseData::SetData(const std::string& name, bool value) { map_[name] = value ? "1" : "0"; }

void YarvBaseData::SetData(const std::string& name, int32_t value) { map_[name] = std::to_string(value); }

std::string YarvBaseData::GetData(const std::string& name) const {
    auto it = map_.find(name);
    return it == map_.end() ? std::string() : YarvData::TextOf(*it);
}

// Borrows YarvData's strict parser through a temporary record, after settling the empty text that
// the parser would reject.
int32_t YarvBaseData::GetInt(const std::string& name) const {
    const std::string text = GetData(name);
    if (text.empty()) return 0;
    YarvData probe;
    probe.SetData("v", text);
    return probe.GetInt("v");
}

bool YarvBaseData::GetBool(const std::string& name) const { return GetInt(name) == 1; }

std::string YarvBaseData::DataToString() const { return Json::JsonManager::Serialize(map_); }

void YarvBaseData::StringToData(std::optional<std::string_view> text) {
    const std::string_view source = text && !text->empty() ? *text : std::string_view("{}");
    Map parsed = Json::JsonManager::ParseNode(source);
    if (!parsed.is_object())
        throw Json::JsonException(std::string("an object of texts is expected, not a JSON ") + parsed.type_name());
    // Built aside and moved in last, so a text that throws leaves the old record intact. Other
    // values become text: 5 turns into "5" and true into "True".
    Map fresh = Map::object();
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const auto& v = it.value();
        if (v.is_null() || v.is_string())
            fresh[it.key()] = v;
        else
            fresh[it.key()] = YarvData::TextOf(v);
    }
    map_ = std::move(fresh);
}

// Copies by way of JSON text, so this record also takes over the other's instance key, if it has
// one.
void YarvBaseData::copyData(const YarvBaseData& other) { StringToData(other.DataToString()); }

}  // namespace YarvGame::Platform
