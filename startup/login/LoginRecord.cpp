/*
 * Keeps the device's login list as one JSON array under a single preferences key, with a copy
 * cached in memory. GetAllRecord loads the cache on first use, and the lookups and updates work on
 * it, each change writing the whole list back through Save and SaveList. The role list held by
 * Login can be turned into the same kind of entries and, on request, replaces both the cache and
 * the stored text. ResetRecord drops only the cache, so the next access reads the preferences
 * again. The blocks at the end publish the class and its entry type to Lua.
 */
#include "startup/login/LoginRecord.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "foundation/json/JsonManager.h"
#include "startup/login/Login.h"

namespace YarvGame::StartUp::Login {

namespace {

using Node = YarvGame::Json::JsonNode;

// An unset text is written as null instead of being left out, and ReadText turns null back into
// unset, so a save and a load give the same entry.
Node ToNode(const LoginRecord::Data& d) {
    Node node = Node::object();
    node["zone"] = d.zone;
    node["level"] = d.level;
    node["id"] = d.id;
    node["nickname"] = d.nickname ? Node(*d.nickname) : Node(nullptr);
    node["timestamp"] = d.timestamp;
    node["accid"] = d.accid ? Node(*d.accid) : Node(nullptr);
    node["role"] = d.role;
    node["headicon"] = d.headicon;
    node["headframe"] = d.headframe;
    return node;
}

template <typename T>
void ReadIfPresent(const Node& node, const char* name, T& member) {
    YarvGame::Json::detail::ReadMember(node, name, member);
}

// An absent or null member leaves the text unset, while an empty string counts as set. Any other
// type raises an error: an accid stored as the number 5 stops the load instead of being converted.
void ReadText(const Node& node, const char* name, std::optional<std::string>& member) {
    auto it = node.find(name);
    if (it == node.end() || it->is_null()) return;
    if (!it->is_string()) throw YarvGame::Json::JsonException(std::string("[LoginRecord] ") + name + " is not text");
    member = it->get<std::string>();
}

// Zone and level are the two members an entry must have; null counts as missing. The contains test
// comes first, so the index is only used on a member that exists.
LoginRecord::Data FromNode(const Node& node) {
    if (!node.is_object()) throw YarvGame::Json::JsonException("[LoginRecord] an entry is not an object");
    for (const char* required : {"zone", "level"})
        if (!node.contains(required) || node[required].is_null())
            throw YarvGame::Json::JsonException(std::string("[LoginRecord] an entry has no ") + required);
    LoginRecord::Data d;
    ReadIfPresent(node, "zone", d.zone);
    ReadIfPresent(node, "level", d.level);
    ReadIfPresent(node, "id", d.id);
    ReadText(node, "nickname", d.nickname);
    ReadIfPresent(node, "timestamp", d.timestamp);
    ReadText(node, "accid", d.accid);
    ReadIfPresent(node, "role", d.role);
    ReadIfPresent(node, "headicon", d.headicon);
    ReadIfPresent(node, "headframe", d.headframe);
    return d;
}

}  // namespace

// The zone is left out because it is what GetRecord and UpdateInfo match entries by; copying it
// could give the list two entries for one zone.
void LoginRecord::Data::SetData(const Data& other) {
    level = other.level;
    id = other.id;
    nickname = other.nickname;
    timestamp = other.timestamp;
    accid = other.accid;
    role = other.role;
    headicon = other.headicon;
    headframe = other.headframe;
}

// Unset texts print as empty, so the log does not tell an unset nickname from an empty one.
std::string LoginRecord::Data::ToString() const {
    return fmt::format(
        "[LoginRecord]Data: zone[{0}],level[{1}],id[{2}],nickname[{3}],timestamp[{4}],accid[{5}],role[{6}],"
        "headicon[{7}],headframe[{8}]",
        zone, level, id, nickname.value_or(""), timestamp, accid.value_or(""), role, headicon, headframe);
}

// Reads the preferences on each call, giving "0" when no account was saved. The static member only
// holds the last value read, so SaveLastUserACCID need not update it.
std::string LoginRecord::LastUserACCID() {
    m_sLastUserACCID = engine::PlayerPrefs::GetString(LastUserACCIDKey, "0");
    return m_sLastUserACCID;
}

void LoginRecord::SaveLastUserACCID(uint64_t accid) {
    engine::PlayerPrefs::SetString(LastUserACCIDKey, std::to_string(accid));
    engine::PlayerPrefs::Save();
}

// Whole seconds, rounded down: 1999 ms gives 1. A clock at or before the epoch gives 0, where the
// unsigned cast would turn a negative value into a huge one.
uint64_t LoginRecord::GetLocalTimeStamp() {
    int64_t ms = engine::Time::UtcNowMilliseconds();
    return ms > 0 ? static_cast<uint64_t>(ms / 1000) : 0;
}

// The flag counts only on the call that loads; a list already cached is returned as it is. The
// reference is valid until the cache is reset or loaded again.
std::vector<LoginRecord::Data>& LoginRecord::GetAllRecord(bool bExcludeSameZone) {
    if (!m_data_list) Load(bExcludeSameZone);
    return *m_data_list;
}

// The static initializer runs once, so repeated loads register the reset a single time.
void LoginRecord::Load(bool bExcludeSameZone) {
    static const bool resetRegistered = [] {
        engine::World::RegisterReset("LoginRecord", &LoginRecord::ResetRecord);
        return true;
    }();
    (void)resetRegistered;
    // The cache exists before the read starts. If the read throws, the entries read so far stay
    // cached and the next GetAllRecord does not parse the text again.
    m_data_list.emplace();
    LoadFromLocal(*m_data_list, bExcludeSameZone);
}

void LoginRecord::LoadFromLocal(std::vector<Data>& list, bool bExcludeSameZone) {
    m_PlayerPrefsKey = kPlayerPrefsKey;
    list.clear();
    // Nothing stored yet is a normal case and gives an empty list, not an error.
    if (!engine::PlayerPrefs::HasKey(m_PlayerPrefsKey)) return;
    Node root = YarvGame::Json::JsonManager::ParseNode(engine::PlayerPrefs::GetString(m_PlayerPrefsKey));
    if (!root.is_array()) throw YarvGame::Json::JsonException("[LoginRecord] the stored record is not a JSON array");
    // Set when a duplicate is skipped, so an unchanged list costs no write. The rewrite passes
    // `list` to SaveList, as Save would write the cache and the caller may have brought a list of
    // its own.
    bool dropped = false;
    for (const Node& element : root) {
        Data d = FromNode(element);
        // For stored zones 3, 5, 3 the third entry finds zone 3 already kept and is skipped,
        // leaving 3, 5. Without the flag all three are kept and the stored text is untouched.
        if (bExcludeSameZone) {
            bool seen = false;
            for (const Data& kept : list)
                if (kept.zone == d.zone) seen = true;
            if (seen) {
                dropped = true;
                continue;
            }
        }
        list.push_back(std::move(d));
    }
    // The stored text follows the list just loaded.
    if (dropped) SaveList(list);
}

// Every entry gets the account id last saved on the device, so SaveLastUserACCID has to run for
// the current account before this.
void LoginRecord::LoadFromServer(std::vector<Data>& list) {
    list.clear();
    const std::string accid = LastUserACCID();
    for (const auto& role : Login::RoleList) {
        Data d;
        d.zone = role.zone();
        d.level = static_cast<int32_t>(role.level());
        d.id = role.id();
        d.nickname = role.nickname();
        d.timestamp = role.timestamp();
        d.role = role.role();
        d.headicon = role.headicon();
        d.headframe = role.headframe();
        d.accid = accid;
        list.push_back(std::move(d));
    }
}

// With the flag set, the server's list replaces the local one without merging: a zone missing from
// it is lost locally, and an empty role list stores an empty array. Otherwise the cache is not
// touched.
std::vector<LoginRecord::Data> LoginRecord::GetFromServer(bool bIsSaveToLocal) {
    std::vector<Data> list;
    LoadFromServer(list);
    if (bIsSaveToLocal) {
        m_data_list = list;
        Save();
    }
    return list;
}

// The pointer leads into the cached vector. Use it before the next call that adds an entry,
// reloads or resets the list, since each of these can invalidate it.
LoginRecord::Data* LoginRecord::GetRecord(const std::string& /*accid*/, int32_t zone) {
    for (Data& d : GetAllRecord(true))
        if (d.zone == zone) return &d;
    return nullptr;
}

void LoginRecord::AddRecord(int32_t zone) {
    // This lookup also loads the cache, which is why m_data_list can be dereferenced below without
    // a test.
    if (Data* found = GetRecord(LastUserACCID(), zone)) {
        // Only the time stamp is refreshed: the entry keeps the account (and the role) it was made for.
        found->timestamp = GetLocalTimeStamp();
        Save();
        return;
    }
    Data d;
    d.accid = LastUserACCID();
    d.zone = zone;
    d.level = 1;  // the rest, the time stamp among it, stays 0 until the zone is entered again
    m_data_list->push_back(std::move(d));
    Save();
}

// Changes an existing entry only, so AddRecord must have made one for the zone first; an unknown
// zone is logged and nothing is saved. The search ends at the first match.
void LoginRecord::UpdateInfo(int32_t zone, int32_t level, uint64_t id, const std::string& nick, uint64_t timestamp,
                             const std::string& accid) {
    for (Data& d : GetAllRecord(true)) {
        if (d.zone != zone) continue;
        d.level = level;
        d.id = id;
        d.nickname = nick;
        d.timestamp = timestamp;
        d.accid = accid;
        Save();
        return;
    }
    engine::Log::ErrorF("[LoginRecord]UpdateInfo Error: can't find record -> zone[{0}],accid[{1}]", zone,
                        LastUserACCID());
}

void LoginRecord::UpdateInfo(int32_t zone, int32_t level, uint64_t id, const std::string& nick) {
    UpdateInfo(zone, level, id, nick, GetLocalTimeStamp(), LastUserACCID());
}

// Meant for a loaded list: with nothing cached it writes an empty array over the stored entries.
void LoginRecord::Save() { SaveList(m_data_list ? *m_data_list : std::vector<Data>{}); }

// List order is kept in the array, and it matters, since a later load keeps the first entry of a
// zone. The key is set here too because a save can come before any load, as in GetFromServer.
void LoginRecord::SaveList(const std::vector<Data>& list) {
    m_PlayerPrefsKey = kPlayerPrefsKey;
    Node root = Node::array();
    for (const Data& d : list) root.push_back(ToNode(d));
    engine::PlayerPrefs::SetString(m_PlayerPrefsKey, YarvGame::Json::JsonManager::Serialize(root));
    engine::PlayerPrefs::Save();
}

void LoginRecord::ResetRecord() { m_data_list.reset(); }

// Loads the list if none is cached, so even this call may rewrite the stored text when duplicates
// are dropped.
void LoginRecord::PrintData() {
    engine::Log::InfoF("[LoginRecord]----------------{0}--------------------------", kPlayerPrefsKey);
    for (const Data& d : GetAllRecord(true)) engine::Log::InfoF("[LoginRecord]>>{0}", d.ToString());
    engine::Log::InfoF("[LoginRecord]================{0}==========================", kPlayerPrefsKey);
}

}  // namespace YarvGame::StartUp::Login

YARV_LUA_PUBLISH(LoginRecordData) {
    using Data = YarvGame::StartUp::Login::LoginRecord::Data;
    engine::LuaClass<Data>("YarvGame.StartUp.Login.LoginRecord.Data")
        .Constructor<>()
        .Field("zone", &Data::zone)
        .Field("level", &Data::level)
        .Field("id", &Data::id)
        .Field("nickname", &Data::nickname)
        .Field("timestamp", &Data::timestamp)
        .Field("accid", &Data::accid)
        .Field("role", &Data::role)
        .Field("headicon", &Data::headicon)
        .Field("headframe", &Data::headframe)
        .Method("SetData", &Data::SetData)
        .Method("ToString", &Data::ToString);
}

// Because scripts hold copies, editing an entry there does not change the cache; UpdateInfo does.
// Both of its overloads share one published name, and the casts select which function each
// registration takes.
YARV_LUA_PUBLISH(LoginRecord) {
    using YarvGame::StartUp::Login::LoginRecord;
    using Data = LoginRecord::Data;
    // Lists and entries reach the scripts as copies: the native list may be reloaded under them.
    engine::LuaClass<LoginRecord>("YarvGame.StartUp.Login.LoginRecord")
        .StaticProperty("LastUserACCID", &LoginRecord::LastUserACCID)
        .Static("SaveLastUserACCID", &LoginRecord::SaveLastUserACCID)
        .Static("GetLocalTimeStamp", &LoginRecord::GetLocalTimeStamp)
        .Static("GetAllRecord", [](bool exclude) { return std::vector<Data>(LoginRecord::GetAllRecord(exclude)); })
        .Static("Load", &LoginRecord::Load)
        .Static("LoadFromLocal",
                [](std::vector<Data>& list, bool exclude) { LoginRecord::LoadFromLocal(list, exclude); })
        .Static("LoadFromServer", [](std::vector<Data>& list) { LoginRecord::LoadFromServer(list); })
        .Static("GetFromServer", &LoginRecord::GetFromServer)
        .Static("GetRecord",
                [](const std::string& accid, int32_t zone) -> std::optional<Data> {
                    if (Data* d = LoginRecord::GetRecord(accid, zone)) return *d;
                    return std::nullopt;
                })
        .Static("AddRecord", &LoginRecord::AddRecord)
        .Static("UpdateInfo",
                static_cast<void (*)(int32_t, int32_t, uint64_t, const std::string&)>(&LoginRecord::UpdateInfo))
        .Static("UpdateInfo",
                static_cast<void (*)(int32_t, int32_t, uint64_t, const std::string&, uint64_t, const std::string&)>(
                    &LoginRecord::UpdateInfo))
        .Static("Save", &LoginRecord::Save)
        .Static("ResetRecord", &LoginRecord::ResetRecord)
        .Static("PrintData", &LoginRecord::PrintData);
}
