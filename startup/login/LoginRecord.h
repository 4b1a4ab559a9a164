#pragma once
// The device's per-zone login history: the role seen in each zone and when the zone was last entered,
// and the account id of the last successful account check. Kept in the preferences store directly
// (the tracked-key cleanup of a cache clear leaves it). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace YarvGame::StartUp::Login {

class LoginRecord {
public:
    // One entry per zone; the fields in this order are also the stored JSON members.
    class Data {
    public:
        int32_t zone = 0;
        int32_t level = 0;
        uint64_t id = 0;
        // Unset is stored as null.
        std::optional<std::string> nickname;
        uint64_t timestamp = 0;
        std::optional<std::string> accid;
        int32_t role = 0;
        int32_t headicon = 0;
        int32_t headframe = 0;

        // Every field but the zone.
        void SetData(const Data& other);
        std::string ToString() const;
    };

    static constexpr const char* kPlayerPrefsKey = "LoginRecord";
    static constexpr const char* LastUserACCIDKey = "LastUserACCID";

    static std::string LastUserACCID();
    static void SaveLastUserACCID(uint64_t accid);
    static uint64_t GetLocalTimeStamp();

    static std::vector<Data>& GetAllRecord(bool bExcludeSameZone);
    static void Load(bool bExcludeSameZone);
    // Reads the stored list; with bExcludeSameZone the first entry of a zone wins and the stored text is
    // rewritten without the others. Unreadable text raises the JSON reader's error, the entries read
    // before the fault staying in `list`.
    static void LoadFromLocal(std::vector<Data>& list, bool bExcludeSameZone);
    // A list from the role list the login server sent.
    static void LoadFromServer(std::vector<Data>& list);
    static std::vector<Data> GetFromServer(bool bIsSaveToLocal);
    // The entry of the zone (the account takes no part in the match), or none.
    static Data* GetRecord(const std::string& accid, int32_t zone);
    // Called when the game server accepts a login to `zone`.
    static void AddRecord(int32_t zone);
    static void UpdateInfo(int32_t zone, int32_t level, uint64_t id, const std::string& nick, uint64_t timestamp,
                           const std::string& accid);
    static void UpdateInfo(int32_t zone, int32_t level, uint64_t id, const std::string& nick);
    static void Save();
    // The next access reloads the list.
    static void ResetRecord();
    static void PrintData();

    static bool IsLoaded() { return m_data_list.has_value(); }

private:
    static void SaveList(const std::vector<Data>& list);

    static inline std::optional<std::vector<Data>> m_data_list;
    static inline std::string m_sLastUserACCID;
    static inline std::string m_PlayerPrefsKey;
};

}  // namespace YarvGame::StartUp::Login
