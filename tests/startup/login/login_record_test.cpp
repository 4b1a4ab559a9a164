// The per-zone login record over the preferences store, and what the scripts see of it.
#include <gtest/gtest.h>

#include "engine/io/PlayerPrefs.h"
#include "engine/script/LuaState.h"
#include "foundation/json/JsonManager.h"
#include "tests/startup/LoginFixture.h"
#include "tests/support/ScriptSurface.h"

using namespace logintest;
using namespace YarvGame::StartUp::Login;
using Node = YarvGame::Json::JsonNode;

namespace {

class RecordTest : public LoginFixture {
protected:
    // The division drops the milliseconds, because the record's timestamp is compared in whole
    // seconds.
    uint64_t Now() const { return uint64_t(engine::Time::UtcNowMilliseconds() / 1000); }
    // Parses the text in the store itself, bypassing the list that LoginRecord holds in memory, so
    // a test can tell a change that was saved from one that was only made.
    Node Stored() const {
        return YarvGame::Json::JsonManager::ParseNode(engine::PlayerPrefs::GetString(LoginRecord::kPlayerPrefsKey));
    }
};

}  // namespace

TEST_F(RecordTest, AFirstLoginAddsTheZoneAndAnotherAccountRefreshesOnlyItsTime) {
    EXPECT_EQ(LoginRecord::LastUserACCID(), "0");
    LoginRecord::SaveLastUserACCID(1001);
    LoginRecord::AddRecord(5);
    const Node first = Stored();
    ASSERT_EQ(first.size(), 1u);
    // A new entry starts at level 1 with a null nickname and a zero timestamp; the time is only
    // filled in when the zone is added again. The account was passed as a number but is stored as
    // text.
    EXPECT_EQ(first[0], (Node{{"zone", 5},
                              {"level", 1},
                              {"id", 0},
                              {"nickname", nullptr},
                              {"timestamp", 0},
                              {"accid", "1001"},
                              {"role", 0},
                              {"headicon", 0},
                              {"headframe", 0}}));
    // The members keep their order in the stored text.
    EXPECT_LT(engine::PlayerPrefs::GetString("LoginRecord").find("\"zone\""),
              engine::PlayerPrefs::GetString("LoginRecord").find("\"headframe\""));

    LoginRecord::UpdateInfo(5, 30, 777, "hero");
    clock->Advance(3600);
    LoginRecord::SaveLastUserACCID(2002);
    // Zone 5 already has an entry, so this adds no second one: level, id, nickname and accid stay
    // as they were, and the timestamp moves to the present.
    LoginRecord::AddRecord(5);
    auto& all = LoginRecord::GetAllRecord(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].level, 30);
    EXPECT_EQ(all[0].id, 777u);
    EXPECT_EQ(all[0].nickname, "hero");
    EXPECT_EQ(all[0].timestamp, Now());
    EXPECT_EQ(all[0].accid, "1001") << "the account it was made for";
    EXPECT_EQ(Stored()[0]["timestamp"], Now()) << "saved";

    // The list reloads from the store after a reset.
    LoginRecord::ResetRecord();
    EXPECT_FALSE(LoginRecord::IsLoaded());
    // The lookup loads the list by itself after the reset. It also finds zone 5 for the account
    // "any" although the entry belongs to 1001, so the account does not narrow the search.
    ASSERT_NE(LoginRecord::GetRecord("any", 5), nullptr);
    EXPECT_EQ(LoginRecord::GetRecord("any", 5)->accid, "1001");
}

TEST_F(RecordTest, TwoStoredEntriesOfAZoneLoadAsOneAndTheTextIsRewritten) {
    engine::PlayerPrefs::SetString("LoginRecord", R"([{"zone":7,"level":3,"nickname":"a"},
        {"zone":7,"level":9,"nickname":"b"},{"zone":8,"level":1,"accid":"5","extra":true}])");
    // With the exclusion on, the first entry of a zone wins: level 3 with nickname "a" stays and
    // level 9 goes. The unlisted key "extra" does no harm, and an absent accid reads as unset, not
    // as an empty text.
    auto& all = LoginRecord::GetAllRecord(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].nickname, "a");
    EXPECT_EQ(all[1].zone, 8);
    EXPECT_EQ(all[1].accid, "5");
    EXPECT_FALSE(all[0].accid);
    const Node stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["level"], 3);
    EXPECT_EQ(stored[1]["zone"], 8);

    // Without the exclusion both are kept and nothing is rewritten.
    std::vector<LoginRecord::Data> list;
    engine::PlayerPrefs::SetString("LoginRecord", R"([{"zone":7,"level":3},{"zone":7,"level":9}])");
    // This call fills the caller's own list, and false turns the exclusion off, so both entries of
    // zone 7 come through and the store still has two.
    LoginRecord::LoadFromLocal(list, false);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(RecordTest, BrokenStoredTextFailsTheLoadKeepingWhatWasReadBefore) {
    struct Case {
        const char* text;
        size_t kept;
    };
    // The cases are text that is not JSON, an object where an array is expected, and an entry
    // without a zone. In the last one zone 1 has been read before the second entry fails, and zone
    // 3 is not reached, which leaves one.
    for (const Case& c : {Case{"not json", 0}, Case{R"({"zone":1,"level":1})", 0},
                          Case{R"([{"zone":1,"level":1},{"level":2},{"zone":3,"level":3}])", 1}}) {
        SCOPED_TRACE(c.text);
        // Without the reset the list of the previous case would count as loaded and the new text
        // would not be read.
        LoginRecord::ResetRecord();
        engine::PlayerPrefs::SetString("LoginRecord", c.text);
        EXPECT_THROW(LoginRecord::GetAllRecord(true), engine::Exception);
        // The second call does not throw: a failed load still counts as loaded, and what it kept
        // is served until the next reset.
        EXPECT_EQ(LoginRecord::GetAllRecord(true).size(), c.kept);
    }
}

TEST_F(RecordTest, UpdatesOfAnUnknownZoneAreLoggedAndTheServerListCanReplaceTheRecord) {
    engine::ScopedLogCapture cap;
    // An update does not create an entry. Zone 9 is unknown, so an error is logged and the list
    // stays empty.
    LoginRecord::UpdateInfo(9, 1, 2, "x");
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[LoginRecord]UpdateInfo Error: can't find record -> zone[9],accid[0]"));
    EXPECT_TRUE(LoginRecord::GetAllRecord(true).empty());

    LoginRecord::AddRecord(4);
    Packet::LoginRolesRep::Role role;
    role.set_zone(3);
    role.set_id(31);
    role.set_level(int64_t(1) << 40);  // cut to int
    role.set_headframe(6);
    Login::RoleList = {role};
    // The server's roles replace the record instead of being merged into it: the zone 4 entry made
    // above is gone afterwards, from memory and from the store.
    auto list = LoginRecord::GetFromServer(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].zone, 3);
    EXPECT_EQ(list[0].headframe, 6);
    EXPECT_EQ(list[0].accid, "0");
    EXPECT_EQ(Stored().size(), 1u);
    EXPECT_EQ(LoginRecord::GetRecord("0", 4), nullptr);

    Login::RoleList.clear();
    // An empty role list replaces the record too, leaving an empty array in the store and not the
    // earlier text.
    LoginRecord::GetFromServer(true);
    EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), "[]");

    LoginRecord::AddRecord(6);
    // Drops the lines logged so far, so the checks below can only be met by PrintData.
    cap->Clear();
    LoginRecord::PrintData();
    EXPECT_TRUE(cap->Contains("[LoginRecord]----------------LoginRecord--------------------------"));
    EXPECT_TRUE(cap->Contains("[LoginRecord]>>[LoginRecord]Data: zone[6],level[1],id[0],nickname[],timestamp["));
    EXPECT_TRUE(cap->Contains("[LoginRecord]================LoginRecord=========================="));
}

TEST_F(RecordTest, TheScriptsReadAndUpdateTheRecord) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvGame.StartUp.Login.LoginRecord", {"LastUserACCID", "SaveLastUserACCID", "GetLocalTimeStamp",
            "GetAllRecord", "Load", "LoadFromLocal", "LoadFromServer", "GetFromServer", "GetRecord", "AddRecord",
            "UpdateInfo", "Save", "ResetRecord", "PrintData"}},
        {"YarvGame.StartUp.Login.LoginRecord.Data", {"zone", "level", "id", "nickname", "timestamp", "accid",
            "role", "headicon", "headframe", "SetData", "ToString"}},
    })"),
              "");
    engine::LuaState lua;
    // The script reaches LoginRecord through the YarvGame table, so the classes have to be
    // published before it runs.
    lua.PublishClasses();
    lua.DoString(R"lua(
        local R = YarvGame.StartUp.Login.LoginRecord
        R.SaveLastUserACCID(42)
        R.AddRecord(2)
        R.UpdateInfo(2, 8, 99, "n")
        R.UpdateInfo(3, 1, 1, "x", 5, "7")
        local all = R.GetAllRecord(true)
        Seen = R.LastUserACCID .. ":" .. #all .. ":" .. all[1].level .. ":" .. all[1].nickname .. ":" ..
               tostring(R.GetRecord("", 3))
    )lua",
                 "record script");
    // The parts are the last account, one record, its level 8 and nickname "n", then nil for zone
    // 3, since updating an unknown zone added nothing. LastUserACCID is read as a property,
    // without a call.
    EXPECT_EQ(lua.GetPath("Seen").AsString(), "42:1:8:n:nil");
}
