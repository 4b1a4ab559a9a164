/*
 * Reads a review object from a JSON file and decides whether a channel number may switch and under
 * which name. Load_Review builds a Review from the path, and loading fills its mode, lists and
 * name; CanSwitchReview then applies the rule the mode selects. The small readers at the top throw
 * on a bad value, while Load and _Parse catch, log and return false, so callers see no exception
 * from bad content.
 */
#include "foundation/config/GlobalVarsConfig.h"

#include <algorithm>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace YarvGame {

namespace {

const Json::JsonNode& Member(const Json::JsonNode& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) throw engine::Exception(std::string("key not found: ") + name);
    return *it;
}

int ToInt(const Json::JsonNode& node, const char* name) {
    // Accepts only numbers written as integers: 3 passes, 3.0 is refused.
    if (!node.is_number_integer()) throw engine::InvalidCastException(std::string("not an integer: ") + name);
    const auto v = node.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) throw engine::OverflowException(std::string("out of range: ") + name);
    return static_cast<int>(v);
}

std::vector<int> ToIntList(const Json::JsonNode& node, const char* name) {
    if (!node.is_array()) throw engine::InvalidCastException(std::string("not an array: ") + name);
    std::vector<int> out;
    for (const auto& e : node) out.push_back(ToInt(e, name));
    return out;
}

}  // namespace

GlobalVarsConfig::Review::Review(const std::string& filepath) { Load(filepath); }

bool GlobalVarsConfig::Review::Load(const std::string& filepath) {
    try {
        const Json::JsonNode data = Json::JsonManager::DeserializeFile<Json::JsonNode>(filepath);
        if (!data.is_object()) throw Json::JsonException("the review file is not a JSON object");
        // _Parse logs its own errors and returns false, so they do not reach the catch below and
        // are not logged twice.
        return _Parse(data);
    } catch (const std::exception& e) {
        engine::Log::Error(engine::DescribeException(e));
        return false;
    }
}

bool GlobalVarsConfig::Review::_Parse(const Json::JsonNode& data) {
    try {
        const Json::JsonNode& review = Member(data, key.c_str());
        if (!review.is_object()) throw engine::InvalidCastException("not an object: " + key);
        use_channel_mode = ToInt(Member(review, "use_channel_mode"), "use_channel_mode");
        // The list is complete before it is assigned, so one bad element leaves channels as it was
        // rather than half filled.
        channels = ToIntList(Member(review, "channels"), "channels");
        sub_channels = ToIntList(Member(review, "sub_channels"), "sub_channels");
        const Json::JsonNode& sw = Member(review, "switch");
        if (!sw.is_string()) throw engine::InvalidCastException("not a text: switch");
        switch_name = sw.get<std::string>();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("解析出错:") + e.what());
        return false;
    }
}

bool GlobalVarsConfig::Review::CheckChannel(int channel) const {
    // Channel 120005 gives 12.0005 and so group 12. Integer division would differ for some large
    // numbers: 20009999 rounds to 20010000 as a float and gives 2001 instead of 2000.
    const int group = static_cast<int>(static_cast<float>(channel) / 10000.0f);
    return std::find(channels.begin(), channels.end(), group) != channels.end();
}

bool GlobalVarsConfig::Review::CheckSubChannel(int channel) const {
    return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

bool GlobalVarsConfig::Review::CanSwitch(int channel) const {
    switch (use_channel_mode) {
        case 0: return CheckChannel(channel);
        case 1: return CheckSubChannel(channel);
        case 2: return CheckChannel(channel) || CheckSubChannel(channel);
        default: return false;
    }
}

GlobalVarsConfig& GlobalVarsConfig::instance() {
    static GlobalVarsConfig config;
    return config;
}

// The earlier review is replaced even when loading fails. A file that cannot be read leaves mode 0
// and an empty channel list, for which CanSwitch gives false.
void GlobalVarsConfig::Load_Review(const std::string& path) { _review = std::make_unique<Review>(path); }

std::pair<bool, std::string> GlobalVarsConfig::CanSwitchReview(int channel) const {
    // Without a loaded review nothing may switch (the original would fail on the missing object).
    if (!_review) return {false, std::string()};
    return {_review->CanSwitch(channel), _review->switch_name};
}

}  // namespace YarvGame
