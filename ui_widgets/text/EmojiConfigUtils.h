#pragma once
// The emoji placement table of the configuration file "ui/UIEmojiConfig", read on first use.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace YarvGame::UIWidgets {

struct EmojiInfo {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    int32_t len = 0;
};

class EmojiConfigUtils {
public:
    static const std::map<std::string, EmojiInfo>& EmojiIndex();
    // The next use reads the file again.
    static void Clear() { emoji_index.reset(); }

private:
    static inline std::optional<std::map<std::string, EmojiInfo>> emoji_index;
};

}  // namespace YarvGame::UIWidgets
