#pragma once
// What a sound id means: its category, its mixer group and the clips it may play, read from the tables
// "client/AudioConfig" and "client/AudioDefine".

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/ConfigRow.h"

namespace YarvGame::Audio {

enum class SoundType : int32_t { bgm = 0, amb = 1, ui = 2, skill = 3, system = 4, voice = 5 };

inline constexpr SoundType kSoundTypes[] = {SoundType::bgm,   SoundType::amb,    SoundType::ui,
                                            SoundType::skill, SoundType::system, SoundType::voice};
std::string_view SoundTypeName(SoundType type);
// A type name without regard to case, or a decimal value of one.
std::optional<SoundType> ParseSoundType(std::string_view text);

// One candidate clip. Plays that pick it share it.
struct ClipUnit {
    std::string ClipPath;
    float Volume = 1.0f;
    int32_t PlayTimes = 1;  // 0 or below: loops until stopped
    float StartTime = 0;
    bool IsFromAB = false;
};

class AudioConfig {
public:
    SoundType soundType = SoundType::bgm;
    std::string GroupPath;
    std::vector<std::shared_ptr<ClipUnit>> m_Clips;

    // Fills the record from one row of "client/AudioConfig". A row it cannot read throws
    // engine::FormatException naming the column.
    bool ParseConfig(const Json::ConfigRow& row);
    // A candidate chosen uniformly at random; none without candidates.
    std::shared_ptr<ClipUnit> GetPlayInfo() const;
};

struct SoundTypeData {
    int32_t fastForward = 0;
};

// The three tables a load fills. Definition rows are kept across loads (the first row of a key wins);
// configuration rows are replaced by id.
struct AudioTables {
    std::map<std::string, std::vector<int32_t>> defConfigDic;
    std::map<SoundType, SoundTypeData> soundTypeDataDic;
    std::map<int32_t, std::shared_ptr<AudioConfig>> m_Configs;

    // Reads both tables from their JSON bytes (absent bytes: nothing to read). A row that cannot be
    // read is logged with its id or key and skipped.
    void Load(const std::optional<std::vector<uint8_t>>& defineBytes,
              const std::optional<std::vector<uint8_t>>& configBytes);
};

}  // namespace YarvGame::Audio
