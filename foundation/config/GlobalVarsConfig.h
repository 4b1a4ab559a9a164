#pragma once
// Whether review mode may be switched on for a channel number, from a JSON file. Main thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/JsonManager.h"

namespace YarvGame {

class GlobalVarsConfig {
public:
    class Review {
    public:
        std::string key = "review";
        int use_channel_mode = 0;
        std::vector<int> channels;
        std::vector<int> sub_channels;  // read and kept; no rule uses it
        std::string switch_name;

        Review() = default;
        explicit Review(const std::string& filepath);

        // False (after the log) when the file cannot be read or parsed or its review object is bad.
        bool Load(const std::string& filepath);
        // Reads the object under `key`; the first missing or mistyped key ends the reading with the
        // error log "解析出错:" + message, keeping the fields read before it.
        bool _Parse(const Json::JsonNode& data);

        // The channel number divided by 10,000 (single precision, truncated) is listed.
        bool CheckChannel(int channel) const;
        // The channel number itself is listed.
        bool CheckSubChannel(int channel) const;
        // By mode: 0 CheckChannel, 1 CheckSubChannel, 2 either, any other mode false.
        bool CanSwitch(int channel) const;
    };

    static GlobalVarsConfig& instance();

    void Load_Review(const std::string& path);
    // (may switch, the switch's name); no review loaded gives (false, "").
    std::pair<bool, std::string> CanSwitchReview(int channel) const;

    const Review* review() const { return _review.get(); }

private:
    std::unique_ptr<Review> _review;
};

}  // namespace YarvGame
