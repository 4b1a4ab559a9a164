/*
 * Parses a JSON array of rows into a map from emoji key to position and size. EmojiIndex fills the
 * shared emoji_index once and hands out a reference to it, which holds good only until Clear drops
 * the map. A static initializer registers Clear as a world reset, so the call after a reset loads
 * the table again.
 */
#include "ui_widgets/text/EmojiConfigUtils.h"

#include <string_view>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::UIWidgets {

namespace {

bool registered = [] {
    engine::World::RegisterReset("YarvGame::EmojiConfigUtils", [] { EmojiConfigUtils::Clear(); });
    return true;
}();

// A number of the file as its text form reads: numbers and numeric strings alike.
float Decimal(const Json::JsonNode& row, const char* key) {
    // Going through text makes 12.5 and "12.5" give the same float. stof alone would read "12px"
    // as 12, so the characters used must equal the whole length.
    const Json::JsonNode& v = row.at(key);
    const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    size_t used = 0;
    const float value = std::stof(text, &used);
    if (used != text.size()) throw engine::FormatException("not a decimal number: " + text);
    return value;
}

}  // namespace

const std::map<std::string, EmojiInfo>& EmojiConfigUtils::EmojiIndex() {
    if (emoji_index) return *emoji_index;
    // The empty map is set before loading, so a missing file or a bad row is not retried on each
    // call; the result stays until Clear.
    emoji_index.emplace();
    auto bytes = ResourceModule::LoadMultiVersionConfigBytes("ui/UIEmojiConfig");
    if (!bytes || bytes->empty()) return *emoji_index;
    try {
        const auto rows = Json::JsonManager::Deserialize<Json::JsonNode>(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!rows.is_array()) throw engine::FormatException("ui/UIEmojiConfig is not a JSON array");
        for (const Json::JsonNode& row : rows) {
            const std::string key = row.at("Key").get<std::string>();
            EmojiInfo info{Decimal(row, "X"), Decimal(row, "Y"), Decimal(row, "Size"), 0};
            // Every key must be unique: a repeated one ends the reading, the rows before it stay.
            if (!emoji_index->emplace(key, info).second)
                throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " + key);
        }
    } catch (const std::exception& e) {
        engine::Log::Error("[EmojiConfigUtils] ui/UIEmojiConfig: " + engine::DescribeException(e));
    }
    return *emoji_index;
}

}  // namespace YarvGame::UIWidgets
