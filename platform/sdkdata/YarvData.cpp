/*
 * Implements the attribute record exchanged with the SDK, and the masking that makes its JSON fit
 * for the log. Values are stored as texts and converted when read; text from outside may still
 * bring in other JSON types, which TextOf turns into text on access. Parsing here doesn't throw:
 * input that can't be used becomes an empty record, and errors show up only when a number is asked
 * for.
 */
#include "platform/sdkdata/YarvData.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"

namespace YarvGame::Platform {
namespace {

using Json = nlohmann::ordered_json;

// Compact, ASCII only: the writer escapes everything outside 32-126 as \u with lowercase digits.
std::string Write(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

// The third argument turns exceptions off, so a syntax error comes back as a discarded value. That
// and any non-object, such as [1], yield an empty object.
Json ParseObject(std::string_view text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return Json::object();
    return parsed;
}

constexpr const char* kSecretKeys[] = {"access_token", "session_id", "token", "extra_params", "deviceUID"};

bool IsSecretKey(const std::string& key) {
    for (const char* k : kSecretKeys)
        if (key == k) return true;
    return false;
}

// Walks the tree and replaces the whole value under a secret key, be it text or object, with
// "***". A null stays, so the log still shows that nothing was there.
void MaskInPlace(Json& node) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (IsSecretKey(it.key())) {
                if (!it.value().is_null()) it.value() = "***";
            } else {
                MaskInPlace(it.value());
            }
        }
    } else if (node.is_array()) {
        for (auto& item : node) MaskInPlace(item);
    } else if (node.is_string()) {
        // Replies carry JSON objects written into text values ("result_msg" of extra events).
        const auto& s = node.get_ref<const std::string&>();
        if (s.empty() || s.front() != '{') return;
        // With "result_msg" holding the text {"token":"a"}, the inner object is parsed, masked and
        // written back as text. Text that only looks like an object stays as it is.
        Json inner = Json::parse(s, nullptr, false);
        if (inner.is_discarded() || !inner.is_object()) return;
        MaskInPlace(inner);
        // Ends the life of the text that s refers to, so s must not be used after this.
        node = Write(inner);
    }
}

}  // namespace

std::string YarvDataParser::Serialize(const AttMapType* map) { return map ? Write(*map) : std::string(); }

AttMapType YarvDataParser::Deserialize(std::optional<std::string_view> text) {
    if (!text || text->empty()) return AttMapType::object();
    return ParseObject(*text);
}

// An absent value is stored as an empty text, where YarvBaseData stores null.
void YarvData::SetData(const std::string& name, std::optional<std::string> value) {
    map_[name] = value ? std::move(*value) : std::string();
}

void YarvData::SetBool(const std::string& name, bool value) { map_[name] = value ? "1" : "0"; }

void YarvData::SetInt(const std::string& name, int32_t value) { map_[name] = std::to_string(value); }

// The array is stored as its JSON text, not as a nested array; absent values give "[]".
void YarvData::SetStringArray(const std::string& name, const std::optional<std::vector<std::string>>& values) {
    Json array = Json::array();
    if (values)
        for (const auto& v : *values) array.push_back(v);
    map_[name] = Write(array);
}

bool YarvData::Has(const std::string& name) const { return map_.contains(name); }

std::string YarvData::TextOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return {};
        case Json::value_t::string: return value.get<std::string>();
        // Differs from SetBool, which stores "1" or "0": a JSON true reads as "True", which GetInt
        // and GetBool reject with an exception.
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::number_integer: return std::to_string(value.get<int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float: return fmt::format("{}", value.get<double>());
        default: return Write(value);
    }
}

std::string YarvData::GetData(const std::string& name) const {
    auto it = map_.find(name);
    return it == map_.end() ? std::string() : TextOf(*it);
}

// Unlike YarvBaseData::GetInt, a missing name or an empty text throws.
int32_t YarvData::GetInt(const std::string& name) const {
    if (!Has(name)) throw engine::FormatException("no value for \"" + name + "\"");
    const std::string text = GetData(name);
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus but no plus sign, so a leading plus is skipped: "+5" gives 5.
    if (first != last && *first == '+') ++first;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // 3000000000 ends here as an overflow; "5 " and "+" fail the next check as a format error.
    if (ec == std::errc::result_out_of_range)
        throw engine::OverflowException("\"" + name + "\" is outside the 32-bit range: " + text);
    if (ec != std::errc() || end != last || first == last)
        throw engine::FormatException("\"" + name + "\" is not an integer: " + text);
    return value;
}

// Only 1 is true. Other integers are false, and a missing name throws as in GetInt.
bool YarvData::GetBool(const std::string& name) const { return GetInt(name) == 1; }

// Lenient where GetInt is strict: missing, empty or partly numeric text such as "1.5x" gives 0
// without an exception.
float YarvData::GetFloat(const std::string& name) const {
    const std::string text = GetData(name);
    if (text.empty()) return 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() ? value : 0.0f;
}

std::string YarvData::DataToString() const { return Write(map_); }

void YarvData::StringToData(std::optional<std::string_view> text) { map_ = YarvDataParser::Deserialize(text); }

// Valid objects and arrays come back masked in compact form, so their spacing may differ from the
// input. A broken object is reduced to its length: {"token":"a gives "<11 characters, not JSON>".
std::string MaskSecrets(std::string_view json) {
    Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        // Plain text (a failure message) is kept; a broken object could still hold a token.
        const auto start = json.find_first_not_of(" \t\r\n");
        if (start != std::string_view::npos && (json[start] == '{' || json[start] == '['))
            return fmt::format("<{} characters, not JSON>", json.size());
        return std::string(json);
    }
    MaskInPlace(parsed);
    return Write(parsed);
}

}  // namespace YarvGame::Platform
