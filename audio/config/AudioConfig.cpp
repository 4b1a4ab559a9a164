/*
 * Reads the two sound tables, the defines and the clip configurations, into the maps the audio
 * code looks things up in. Defines are loaded first as integer lists by key, and those naming a
 * sound type then fill that type's settings. Each configuration row becomes an object with a sound
 * type, a group path and a list of clips, from which one is drawn at random on request. Bad input
 * is contained by level: a faulty row is logged and skipped, an unreadable table is logged and the
 * other still loads.
 */
#include "audio/config/AudioConfig.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/audio/AudioEvents.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/json/CellValue.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::Audio {

namespace {

// Indexed by the numeric value of SoundType, so the order here must follow the enumerators.
constexpr std::string_view kNames[] = {"bgm", "amb", "ui", "skill", "system", "voice"};

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Gives a missing column and a column of the wrong kind separate messages. It throws instead of
// returning an empty list, so the caller's row is skipped as a whole.
std::vector<Json::CellValue> RequiredList(const Json::ConfigRow& row, std::string_view column) {
    if (!row.Item(column)) throw engine::FormatException(std::string(column) + " is missing");
    auto list = row.GetList(column);
    if (!list) throw engine::FormatException(std::string(column) + " is not a list");
    return std::move(*list);
}

// The path list sets the length: a shorter volume or times list throws here, while surplus entries
// in a longer one are never read.
int32_t ListInt(const std::vector<Json::CellValue>& list, size_t i, std::string_view column) {
    if (i >= list.size()) throw engine::FormatException(std::string(column) + " is shorter than content_path");
    return Json::CellToInt32(list[i]);
}

// A path made only of digits may arrive as a number; 1001 becomes the text "1001".
std::string CellText(const Json::CellValue& cell) {
    if (auto text = cell.Text()) return std::string(*text);
    if (const int64_t* i = cell.Int64()) return std::to_string(*i);
    throw engine::FormatException("content_path holds a value that is no text");
}

std::vector<uint8_t> Empty() { return {}; }

}  // namespace

std::string_view SoundTypeName(SoundType type) {
    auto i = static_cast<size_t>(type);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

// Accepts a name in any letter case or a whole decimal number. The number is not checked against
// the known types: "99" gives a SoundType of 99, for which SoundTypeName returns an empty view.
// Text such as "7x" or an empty string gives nullopt.
std::optional<SoundType> ParseSoundType(std::string_view text) {
    for (SoundType t : kSoundTypes)
        if (EqualNoCase(text, SoundTypeName(t))) return t;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return static_cast<SoundType>(value);
    return std::nullopt;
}

// Failures in the lists come out as exceptions, and the return value is true whenever the call
// returns. An unknown type is only logged and falls back to bgm.
bool AudioConfig::ParseConfig(const Json::ConfigRow& row) {
    std::string typeText = row.GetString("type");
    if (auto parsed = ParseSoundType(typeText)) {
        soundType = *parsed;
    } else {
        engine::Log::ErrorF("【声音】Audio类型错误,id = {},type = {}", row.GetInt("id"), typeText);
        soundType = SoundType::bgm;
    }
    GroupPath = row.GetString("group_path");
    auto paths = RequiredList(row, "content_path");
    auto volumes = RequiredList(row, "content_volume");
    auto times = RequiredList(row, "content_times");
    std::vector<std::shared_ptr<ClipUnit>> clips;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto unit = std::make_shared<ClipUnit>();
        unit->ClipPath = CellText(paths[i]);
        unit->PlayTimes = ListInt(times, i, "content_times");
        // The table holds volume in percent, so 80 becomes 0.8.
        unit->Volume = static_cast<float>(ListInt(volumes, i, "content_volume")) / 100.0f;
        unit->IsFromAB = true;
        clips.push_back(std::move(unit));
    }
    // Replaced only once every entry has parsed, so a throw in the loop leaves the former clip
    // list in place.
    m_Clips = std::move(clips);
    return true;
}

std::shared_ptr<ClipUnit> AudioConfig::GetPlayInfo() const {
    if (m_Clips.empty()) return nullptr;
    // The index must stay below the clip count, so this relies on Range leaving out its upper
    // bound.
    return m_Clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(m_Clips.size())))];
}

void AudioTables::Load(const std::optional<std::vector<uint8_t>>& defineBytes,
                       const std::optional<std::vector<uint8_t>>& configBytes) {
    auto rows = [](const std::optional<std::vector<uint8_t>>& bytes) {
        const std::vector<uint8_t>& b = bytes ? *bytes : Empty();
        return Json::JsonManager::ParseConfigRows(std::string(b.begin(), b.end()));
    };
    // A table that is no table document is one bad read: logged, and the other table still loads.
    try {
        if (defineBytes) {
            for (const Json::ConfigRow& row : rows(defineBytes)) {
                std::string key = row.GetString("type");
                try {
                    if (!row.Item("value")) throw engine::FormatException("value is missing");
                    std::vector<int32_t> values;
                    for (const auto& cell : RequiredList(row, "value")) values.push_back(Json::CellToInt32(cell));
                    if (values.empty() && key.find("fast_forward") != std::string::npos)
                        throw engine::FormatException("fast_forward needs a value");
                    // The first row with a key wins, unlike the configurations below, where a
                    // later row with the same id replaces the earlier one.
                    defConfigDic.try_emplace(key, std::move(values));
                } catch (const engine::Exception& e) {
                    engine::Log::ErrorF("【声音】AudioDefine row {} skipped: {}", key, engine::DescribeException(e));
                }
            }
        }
    } catch (const std::exception& e) {
        engine::Log::ErrorF("【声音】AudioDefine cannot be read: {}", engine::DescribeException(e));
    }
    for (const auto& [key, values] : defConfigDic) {
        for (SoundType t : kSoundTypes) {
            // Matches by substring: a key like "type_ui_fast_forward" with the values 5 and 9 sets
            // fastForward of ui to 5. A key that names a type without fast_forward still creates
            // that type's entry.
            if (key.find("type_" + std::string(SoundTypeName(t))) == std::string::npos) continue;
            SoundTypeData& data = soundTypeDataDic[t];
            if (key.find("fast_forward") != std::string::npos && !values.empty()) data.fastForward = values.front();
        }
    }
    try {
        if (configBytes) {
            for (const Json::ConfigRow& row : rows(configBytes)) {
                // Declared outside the try so the log can name the row; it stays 0 when reading
                // the id itself fails.
                int32_t id = 0;
                try {
                    id = row.GetInt("id");
                    auto config = std::make_shared<AudioConfig>();
                    config->ParseConfig(row);
                    // Stored only after ParseConfig has returned, so a row that throws leaves no
                    // half-filled entry behind.
                    m_Configs[id] = std::move(config);
                } catch (const engine::Exception& e) {
                    engine::Log::ErrorF("【声音】AudioConfig row {} skipped: {}", id, engine::DescribeException(e));
                }
            }
        }
    } catch (const std::exception& e) {
        engine::Log::ErrorF("【声音】AudioConfig cannot be read: {}", engine::DescribeException(e));
    }
}

}  // namespace YarvGame::Audio

YARV_LUA_PUBLISH_ENUM(SoundType) {
    using YarvGame::Audio::SoundType;
    engine::LuaEnum<SoundType>("YarvGame.SoundType")
        .Value("bgm", SoundType::bgm)
        .Value("amb", SoundType::amb)
        .Value("ui", SoundType::ui)
        .Value("skill", SoundType::skill)
        .Value("system", SoundType::system)
        .Value("voice", SoundType::voice);
}
