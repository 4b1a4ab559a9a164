#pragma once
// The preferences store as the client writes it: every key written through this wrapper (unless
// marked ignoreClear) is remembered in a key list kept in the store itself, so that clearing the
// cache deletes exactly the client's own preferences.

#include <optional>
#include <string>
#include <vector>

namespace YarvGame::Resource {

class YarvPlayerPrefs {
public:
    static constexpr const char* YARV_PLAYER_PREFS_KEYS = "yarv_player_prefs_keys";

    static void SetInt(const std::string& key, int value, bool ignoreClear = false);
    static void SetFloat(const std::string& key, float value, bool ignoreClear = false);
    static void SetString(const std::string& key, const std::string& value, bool ignoreClear = false);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key, bool removeFromDic = true);
    // Deletes every listed key, then the list itself; the next write starts a new list.
    static void DeleteAll();
    static void Save();
    // Deletes everything in the store, listed or not; the in-memory list is kept.
    static void ClearAll();

    // The stored list (default "[]"); a stored value that is no JSON array of texts throws the
    // JSON reader's error.
    static std::vector<std::string> GetCachedKeys();
    static void SaveKey(const std::string& key);

    // Forgets the in-memory list (teardown, tests).
    static void ResetCache();

private:
    static void EnsureLoaded();
    static std::optional<std::vector<std::string>> cacheKeys;
};

}  // namespace YarvGame::Resource
