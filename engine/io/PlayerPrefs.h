#pragma once
// The device's preferences store: int, float and text values under text keys, kept in memory and
// written to one file by Save (and by Close at shutdown). Saves replace the file atomically, so a
// crash leaves the previous or the new contents. Safe to call from any thread.
//
// A value has one kind; writing another kind under the same key replaces it, and reading a key
// as a different kind gives the default.

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "player_prefs.json";

    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store to its file now when anything changed. Failures are logged at error level
    // and the values stay in memory (the next Save tries again); returns whether the file is current.
    static bool Save();

    // Loads the store from `filePath` (a missing file is an empty store; an unreadable or corrupt one
    // is logged, set aside as "<file>.corrupt" and replaced by an empty store). Leftover temporary
    // files of an interrupted save are removed.
    static void Open(const std::string& filePath);
    // Saves, then detaches from the file; values stay readable in memory.
    static void Close();
    // Forgets every value and the file, without saving (tests, teardown).
    static void Reset();

    static std::string FilePath();
    static size_t Count();
};

}  // namespace engine
