#pragma once
// The debug and operations switches downloaded with the web configuration. A key missing from the
// JSON keeps its default. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace YarvGame {

class DebugConfig {
public:
    bool log_view_flag = false;
    int show_log_view_year_before = 2013;
    bool gm_view_flag = false;
    bool pay_debug_flag = false;
    std::string pay_debug_flag_value = "1";
    int max_mb_download_silently = 10;
    bool show_clear_cache_btn = true;
    bool is_review_mode = false;

    // The last text given to Init(text).
    static std::string jsonFile;

    // Parses the JSON into a new record and makes it the instance. Any error is logged, the previous
    // instance stays and the result is false.
    static bool Init(const std::vector<uint8_t>& data);
    static bool Init(const std::string& content);
    // The instance; none (with the warning "[DebugConfig]not initialize") before a successful Init.
    static DebugConfig* Instance();
    static bool ShowClearCacheBtn();
    // Forgets the instance and jsonFile (tests, teardown).
    static void Reset();

    // The debug price switches grant what no one else checks: without developer switches they are
    // cleared, with one log line.
    void ApplyBuildRules(bool developerSwitches);

private:
    static bool Parse(std::string_view data);
    static std::unique_ptr<DebugConfig> _instance;
};

}  // namespace YarvGame
