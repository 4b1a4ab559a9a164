/*
 * Wraps the engine's preferences and keeps a JSON list of written keys beside the values. A setter
 * stores the value, then SaveKey adds a new key to the in-memory list and rewrites the stored
 * copy. DeleteAll later walks that list. The list is loaded on first need, and the code that
 * changes it holds one shared lock. Getters go straight to the engine without the list or the
 * lock.
 */
#include "foundation/prefs/YarvPlayerPrefs.h"

#include <algorithm>
#include <mutex>

#include "engine/io/PlayerPrefs.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::Resource {

// nullopt means not loaded yet, which differs from a loaded list without keys.
std::optional<std::vector<std::string>> YarvPlayerPrefs::cacheKeys;

namespace {
// The list and its stored copy change together; calls from a second thread (a save thread writing a
// marker, say) must not interleave with them.
std::recursive_mutex& listMutex() {
    // Recursive because the calls nest: SetInt locks, then SaveKey and EnsureLoaded lock again on
    // the same thread. A plain mutex would deadlock there.
    static std::recursive_mutex m;
    return m;
}
}  // namespace

void YarvPlayerPrefs::EnsureLoaded() {
    std::lock_guard lock(listMutex());
    // If parsing throws, cacheKeys stays unset and the next call tries again.
    if (!cacheKeys) cacheKeys = GetCachedKeys();
}

std::vector<std::string> YarvPlayerPrefs::GetCachedKeys() {
    return Json::JsonManager::Deserialize<std::vector<std::string>>(
        engine::PlayerPrefs::GetString(YARV_PLAYER_PREFS_KEYS, "[]"));
}

void YarvPlayerPrefs::SaveKey(const std::string& key) {
    std::lock_guard lock(listMutex());
    EnsureLoaded();
    // The list never names itself.
    if (key == YARV_PLAYER_PREFS_KEYS) return;
    // A known key needs no rewrite of the stored list, so repeated writes to one key cost just
    // this linear search.
    if (std::find(cacheKeys->begin(), cacheKeys->end(), key) != cacheKeys->end()) return;
    cacheKeys->push_back(key);
    engine::PlayerPrefs::SetString(YARV_PLAYER_PREFS_KEYS, Json::JsonManager::Serialize(*cacheKeys));
}

void YarvPlayerPrefs::SetInt(const std::string& key, int value, bool ignoreClear) {
    std::lock_guard lock(listMutex());
    engine::PlayerPrefs::SetInt(key, value);
    // ignoreClear only skips the listing; a key listed by an earlier write stays listed.
    if (!ignoreClear) SaveKey(key);
}

void YarvPlayerPrefs::SetFloat(const std::string& key, float value, bool ignoreClear) {
    std::lock_guard lock(listMutex());
    engine::PlayerPrefs::SetFloat(key, value);
    if (!ignoreClear) SaveKey(key);
}

void YarvPlayerPrefs::SetString(const std::string& key, const std::string& value, bool ignoreClear) {
    std::lock_guard lock(listMutex());
    engine::PlayerPrefs::SetString(key, value);
    if (!ignoreClear) SaveKey(key);
}

int YarvPlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return engine::PlayerPrefs::GetInt(key, defaultValue);
}

float YarvPlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return engine::PlayerPrefs::GetFloat(key, defaultValue);
}

std::string YarvPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return engine::PlayerPrefs::GetString(key, defaultValue);
}

bool YarvPlayerPrefs::HasKey(const std::string& key) { return engine::PlayerPrefs::HasKey(key); }

void YarvPlayerPrefs::DeleteKey(const std::string& key, bool removeFromDic) {
    std::lock_guard lock(listMutex());
    engine::PlayerPrefs::DeleteKey(key);
    EnsureLoaded();
    // With false only the value goes; the list keeps the key in memory and in the store.
    if (!removeFromDic) return;
    auto it = std::find(cacheKeys->begin(), cacheKeys->end(), key);
    if (it == cacheKeys->end()) return;
    cacheKeys->erase(it);
    engine::PlayerPrefs::SetString(YARV_PLAYER_PREFS_KEYS, Json::JsonManager::Serialize(*cacheKeys));
}

void YarvPlayerPrefs::DeleteAll() {
    std::lock_guard lock(listMutex());
    EnsureLoaded();
    const std::vector<std::string> keys = *cacheKeys;
    // Passing false avoids serialising and storing the shrinking list once per key.
    for (const std::string& key : keys) DeleteKey(key, false);
    // SaveKey refuses the list's own name, so the search in DeleteKey normally finds nothing and
    // does not write the list back after deleting it.
    DeleteKey(YARV_PLAYER_PREFS_KEYS, true);
    // Without this the next write would append to the old keys; now it reloads from the store,
    // where the missing entry reads as "[]".
    cacheKeys.reset();
}

void YarvPlayerPrefs::Save() { engine::PlayerPrefs::Save(); }

void YarvPlayerPrefs::ClearAll() { engine::PlayerPrefs::DeleteAll(); }

void YarvPlayerPrefs::ResetCache() {
    std::lock_guard lock(listMutex());
    // Stored values and the stored list stay; the next EnsureLoaded reads the list again.
    cacheKeys.reset();
}

}  // namespace YarvGame::Resource
