/*
 * Checks a wrapper over the engine's preference store that also keeps a list of the keys written
 * through it, once in memory and once in the store as JSON. Ordinary writes store the value and
 * add a new key to the list; DeleteAll then walks that list, leaving other entries alone. Several
 * tests change the store behind the wrapper's back to show which of the two lists an operation
 * relies on.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/io/PlayerPrefs.h"
#include "foundation/prefs/YarvPlayerPrefs.h"

using YarvGame::Resource::YarvPlayerPrefs;
using Keys = std::vector<std::string>;

namespace {

class YarvPlayerPrefsTest : public ::testing::Test {
protected:
    // Both halves have to be reset: clearing the store alone would leave keys of the previous test
    // in the memory list, and the next write would list them again.
    void SetUp() override {
        engine::PlayerPrefs::Reset();
        YarvPlayerPrefs::ResetCache();
    }
    void TearDown() override { SetUp(); }
    static std::string storedList() { return engine::PlayerPrefs::GetString("yarv_player_prefs_keys", "<none>"); }
};

TEST_F(YarvPlayerPrefsTest, KeysAreListedOnceInFirstWriteOrderAsIndentedJson) {
    YarvPlayerPrefs::SetString("LoginNoticeVersion", "3");
    YarvPlayerPrefs::SetInt("LoginNoticeDataTimeTick", 5);
    YarvPlayerPrefs::SetFloat("Volume", 0.5f);
    // A second write changes the value but neither adds the key again nor moves it from first
    // place.
    YarvPlayerPrefs::SetString("LoginNoticeVersion", "4");
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), (Keys{"LoginNoticeVersion", "LoginNoticeDataTimeTick", "Volume"}));
    EXPECT_EQ(storedList(), "[\n  \"LoginNoticeVersion\",\n  \"LoginNoticeDataTimeTick\",\n  \"Volume\"\n]");
    EXPECT_EQ(YarvPlayerPrefs::GetString("LoginNoticeVersion"), "4");
    EXPECT_EQ(YarvPlayerPrefs::GetFloat("Volume"), 0.5f);
}

// Whether a key is new is decided by the memory list, so the missing stored list goes unnoticed.
TEST_F(YarvPlayerPrefsTest, ARepeatedKeyDoesNotRewriteTheList) {
    YarvPlayerPrefs::SetString("k", "1");
    engine::PlayerPrefs::DeleteKey("yarv_player_prefs_keys");  // a rewrite would bring it back
    YarvPlayerPrefs::SetString("k", "2");
    EXPECT_EQ(storedList(), "<none>");
}

TEST_F(YarvPlayerPrefsTest, IgnoreClearStoresWithoutListing) {
    // The third argument keeps the key off the list, so a later DeleteAll will not touch it.
    YarvPlayerPrefs::SetInt("cached_install_version", 7, true);
    EXPECT_EQ(YarvPlayerPrefs::GetInt("cached_install_version"), 7);
    EXPECT_EQ(storedList(), "<none>");
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), Keys{});
}

TEST_F(YarvPlayerPrefsTest, DeleteKeyWithAndWithoutTheList) {
    YarvPlayerPrefs::SetString("a", "1");
    YarvPlayerPrefs::SetString("b", "2");
    // With false the value goes but its key stays listed; without the argument both go.
    YarvPlayerPrefs::DeleteKey("a", false);
    EXPECT_FALSE(YarvPlayerPrefs::HasKey("a"));
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), (Keys{"a", "b"}));
    YarvPlayerPrefs::DeleteKey("b");
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), Keys{"a"});
    YarvPlayerPrefs::DeleteAll();  // "a" is deleted again without error
    EXPECT_EQ(storedList(), "<none>");
}

TEST_F(YarvPlayerPrefsTest, DeleteAllRemovesOnlyListedKeys) {
    YarvPlayerPrefs::SetString("x", "1");
    YarvPlayerPrefs::SetInt("y", 2);
    // Neither this key nor the one written straight to the engine store is on the list, so both
    // survive.
    YarvPlayerPrefs::SetString("PLAYER_ACTIVATION_FINISHED", "1", true);
    engine::PlayerPrefs::SetString("YarvGame.SavedLanguageType", "2");
    YarvPlayerPrefs::DeleteAll();
    EXPECT_FALSE(YarvPlayerPrefs::HasKey("x"));
    EXPECT_FALSE(YarvPlayerPrefs::HasKey("y"));
    EXPECT_FALSE(YarvPlayerPrefs::HasKey("yarv_player_prefs_keys"));
    EXPECT_TRUE(YarvPlayerPrefs::HasKey("PLAYER_ACTIVATION_FINISHED"));
    EXPECT_TRUE(YarvPlayerPrefs::HasKey("YarvGame.SavedLanguageType"));
    // The next write starts a new list.
    YarvPlayerPrefs::SetInt("z", 1);
    // Only "z" appears, which shows that DeleteAll emptied the memory list along with the stored
    // one.
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), Keys{"z"});
}

// Unlike DeleteAll, this also wipes entries the wrapper never listed. The memory list survives, so
// the next write lists "a" again although its value is gone.
TEST_F(YarvPlayerPrefsTest, ClearAllEmptiesTheStoreButKeepsTheMemoryList) {
    YarvPlayerPrefs::SetString("a", "1");
    engine::PlayerPrefs::SetString("other", "x");
    YarvPlayerPrefs::ClearAll();
    EXPECT_EQ(engine::PlayerPrefs::Count(), 0u);
    YarvPlayerPrefs::SetString("b", "2");
    EXPECT_EQ(YarvPlayerPrefs::GetCachedKeys(), (Keys{"a", "b"}));
}

// Without a default argument an absent string reads as empty and an absent float as 0; a given
// default is returned unchanged.
TEST_F(YarvPlayerPrefsTest, DefaultsForAbsentKeys) {
    EXPECT_EQ(YarvPlayerPrefs::GetString("none"), "");
    EXPECT_EQ(YarvPlayerPrefs::GetString("none", "d"), "d");
    EXPECT_EQ(YarvPlayerPrefs::GetInt("none", -3), -3);
    EXPECT_EQ(YarvPlayerPrefs::GetFloat("none"), 0.0f);
}

TEST_F(YarvPlayerPrefsTest, ABrokenStoredListFailsAfterTheValueIsStored) {
    // Three texts are valid JSON that is no list of strings, the last is no JSON at all.
    for (const char* stored : {"null", "{\"a\":1}", "[1,2]", "not json"}) {
        // Empties the memory list each round, so that the broken text really is read.
        SetUp();
        engine::PlayerPrefs::SetString("yarv_player_prefs_keys", stored);
        EXPECT_THROW(YarvPlayerPrefs::SetInt("k", 1), engine::Exception) << stored;
        // The value is written before the list is touched, so it is readable despite the
        // exception.
        EXPECT_EQ(YarvPlayerPrefs::GetInt("k"), 1) << stored;
    }
}

}  // namespace
