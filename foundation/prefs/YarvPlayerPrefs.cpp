#include "foundation/prefs/YarvPlayerPrefs.h"

#include <algorithm>

#include "engine/io/PlayerPrefs.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::Resource {

std::optional<std::vector<std::string>> YarvPlayerPrefs::cacheKeys;

void YarvPlayerPrefs::EnsureLoaded() {
    if (!cacheKeys) cacheKeys = GetCachedKeys();
}

std::vector<std::string> YarvPlayerPrefs::GetCachedKeys() {
    return Json::JsonManager::Deserialize<std::vector<std::string>>(
        engine::PlayerPrefs::GetString(YARV_PLAYER_PREFS_KEYS, "[]"));
}

void YarvPlayerPrefs::SaveKey(const std::string& key) {
    EnsureLoaded();
    // The list never names itself.
    if (key == YARV_PLAYER_PREFS_KEYS) return;
    if (std::find(cacheKeys->begin(), cacheKeys->end(), key) != cacheKeys->end()) return;
    cacheKeys->push_back(key);
    engine::PlayerPrefs::SetString(YARV_PLAYER_PREFS_KEYS, Json::JsonManager::Serialize(*cacheKeys));
}

void YarvPlayerPrefs::SetInt(const std::string& key, int value, bool ignoreClear) {
    engine::PlayerPrefs::SetInt(key, value);
    if (!ignoreClear) SaveKey(key);
}

void YarvPlayerPrefs::SetFloat(const std::string& key, float value, bool ignoreClear) {
    engine::PlayerPrefs::SetFloat(key, value);
    if (!ignoreClear) SaveKey(key);
}

void YarvPlayerPrefs::SetString(const std::string& key, const std::string& value, bool ignoreClear) {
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
    engine::PlayerPrefs::DeleteKey(key);
    EnsureLoaded();
    if (!removeFromDic) return;
    auto it = std::find(cacheKeys->begin(), cacheKeys->end(), key);
    if (it == cacheKeys->end()) return;
    cacheKeys->erase(it);
    engine::PlayerPrefs::SetString(YARV_PLAYER_PREFS_KEYS, Json::JsonManager::Serialize(*cacheKeys));
}

void YarvPlayerPrefs::DeleteAll() {
    EnsureLoaded();
    const std::vector<std::string> keys = *cacheKeys;
    for (const std::string& key : keys) DeleteKey(key, false);
    DeleteKey(YARV_PLAYER_PREFS_KEYS, true);
    cacheKeys.reset();
}

void YarvPlayerPrefs::Save() { engine::PlayerPrefs::Save(); }

void YarvPlayerPrefs::ClearAll() { engine::PlayerPrefs::DeleteAll(); }

void YarvPlayerPrefs::ResetCache() { cacheKeys.reset(); }

}  // namespace YarvGame::Resource
