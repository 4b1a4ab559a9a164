/*
 * Tests a process-wide key-value store that holds ints, floats and strings in memory and writes
 * them to a JSON file on Save or Close. Open ties the store to a path and loads what is there,
 * while Reset drops the state in memory, so a Reset followed by Open shows what really reached the
 * disk. Several tests use that pair to stand in for a restart. Others fork a real second process,
 * once to hand values over and once to be killed while saving.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

using engine::PlayerPrefs;

namespace {

// The store is static, so it is reset on both sides of each test. The folder is a member and
// outlives TearDown, so the last Reset runs while the folder still exists.
class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Reset(); }
    void TearDown() override { PlayerPrefs::Reset(); }
    std::string file() const { return (dir_ / "prefs.json").string(); }
    testsupport::TempDir dir_;
};

TEST_F(PlayerPrefsTest, ValuesDefaultsAndKinds) {
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetString("a"), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));

    PlayerPrefs::SetInt("a", 7);
    PlayerPrefs::SetFloat("f", 0.1f);
    PlayerPrefs::SetString("s", "中文");
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "中文");
    // Another kind reads as the default; writing another kind replaces the value.
    EXPECT_EQ(PlayerPrefs::GetString("a", "d"), "d");
    // Kinds are not converted: the int 7 stored under "a" does not read as 7.0.
    EXPECT_EQ(PlayerPrefs::GetFloat("a", 2.0f), 2.0f);
    PlayerPrefs::SetString("a", "text");
    // The key now holds a string, so the int read falls back to -1 while HasKey still finds it.
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));

    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
}

TEST_F(PlayerPrefsTest, SaveAndReopenKeepEveryKindExactly) {
    PlayerPrefs::Open(file());
    // The values are edge cases for a text format: the lowest int, a float needing all its digits,
    // and NaN and infinity, which JSON has no number for.
    PlayerPrefs::SetInt("int", std::numeric_limits<int>::min());
    PlayerPrefs::SetFloat("float", 3.14159274f);
    PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
    PlayerPrefs::SetString("text", "line1\nline2 \"q\" 😀");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Without this the reads below could be answered from memory and prove nothing about the file.
    PlayerPrefs::Reset();
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::GetInt("int"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetFloat("float"), 3.14159274f);
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
    EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlayerPrefs::GetString("text"), "line1\nline2 \"q\" 😀");
}

TEST_F(PlayerPrefsTest, UnsavedChangesAreNotOnDiskAndCloseSaves) {
    PlayerPrefs::Open(file());
    PlayerPrefs::SetInt("a", 1);
    // Setting a value touches memory only; the file first appears when Close saves.
    EXPECT_FALSE(engine::Files::Exists(file()));
    PlayerPrefs::Close();
    PlayerPrefs::Reset();
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

TEST_F(PlayerPrefsTest, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    // The text stops in the middle of an object, as a torn save would.
    dir_.Write("prefs.json", "{\"format\":\"yarv-prefs\",\"version\":1,\"values\":{\"a\":");
    // Opening also clears away the leftover temporary of a dead writer.
    dir_.Write("prefs.json.tmp.123.0", "half a save");
    engine::ScopedLogCapture cap;
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "cannot be read"));
    // The unreadable file is renamed and not deleted, so its content can still be looked at.
    EXPECT_TRUE(engine::Files::FileExists(file() + ".corrupt"));
    EXPECT_FALSE(engine::Files::Exists(file() + ".tmp.123.0"));
}

TEST_F(PlayerPrefsTest, OutOfRangeNumbersInTheFileAreRejectedOrSaturated) {
    engine::ScopedLogCapture cap;
    dir_.Write("prefs.json", R"({"format":"yarv-prefs","version":1,"values":{"a":{"i":1e20}}})");
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    // 4294967296 is 2^32, which would wrap to 0 if cut down to 32 bits. The value must be refused,
    // not stored as 0.
    dir_.Write("prefs.json", R"({"format":"yarv-prefs","version":1,"values":{"a":{"i":4294967296}}})");
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    // A float too large for its type is treated differently from an int: 1e300 becomes infinity,
    // and the other key in the file still loads.
    dir_.Write("prefs.json", R"({"format":"yarv-prefs","version":1,"values":{"f":{"f":1e300},"s":{"s":"x"}}})");
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlayerPrefs::GetString("s"), "x");
}

TEST_F(PlayerPrefsTest, AFailedSaveKeepsTheValuesAndRetries) {
    // The folder does not exist yet; opening still works, and the trouble shows at the first save.
    PlayerPrefs::Open((dir_ / "gone/prefs.json").string());
    PlayerPrefs::SetInt("a", 1);
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "cannot save"));
    engine::Files::CreateDirectories((dir_ / "gone").string());
    // No value was set since the failure, so this save writes only because the failed one left its
    // change pending.
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(engine::Files::FileExists((dir_ / "gone/prefs.json").string()));
}

TEST_F(PlayerPrefsTest, ConcurrentWritersAndSavesStayConsistent) {
    PlayerPrefs::Open(file());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own key, so the final values are known although the saves overlap.
        threads.emplace_back([t] {
            const std::string key = fmt::format("k{}", t);
            for (int i = 0; i < 200; ++i) {
                PlayerPrefs::SetInt(key, i);
                if (i % 20 == 0) PlayerPrefs::Save();
            }
        });
    }
    for (auto& th : threads) th.join();
    // The last save inside a thread comes at i = 180, so this one makes sure that 181 to 199 reach
    // the file.
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Reset();
    PlayerPrefs::Open(file());
    for (int t = 0; t < 4; ++t) EXPECT_EQ(PlayerPrefs::GetInt(fmt::format("k{}", t)), 199);
}

// One process writes and saves; the next one reads.
TEST_F(PlayerPrefsTest, ValuesSavedByOneProcessAreReadByTheNext) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlayerPrefs::Reset();
        PlayerPrefs::Open(file());
        PlayerPrefs::SetInt("launches", 1);
        PlayerPrefs::SetString("LastUserACCID", "acc-42");
        PlayerPrefs::Save();
        // Ends the child at once, without the exit handlers and static destructors inherited from
        // the test process. The values must therefore be on disk from Save alone.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash or a non-zero exit in the child would otherwise show up only as puzzling missing
    // values.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    PlayerPrefs::Open(file());
    EXPECT_EQ(PlayerPrefs::GetInt("launches"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("LastUserACCID"), "acc-42");
}

// A child saves generation after generation (every key carries the generation); it is killed at
// random moments. The file must always hold one whole generation.
TEST_F(PlayerPrefsTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    std::mt19937 rng(12345);
    // Carries the highest generation found so far from one round to the next.
    int lastSeen = -1;
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlayerPrefs::Reset();
            PlayerPrefs::Open(file());
            // Continues from the saved number, so generations keep rising across rounds and a fall
            // would reveal a lost save.
            int generation = PlayerPrefs::GetInt("generation", 0);
            // 50 values of about 2000 characters make a file of roughly 100 KB, which widens the
            // window in which a kill can hit a save.
            const std::string filler(2000, 'x');
            for (;;) {
                ++generation;
                PlayerPrefs::SetInt("generation", generation);
                for (int k = 0; k < 50; ++k) {
                    PlayerPrefs::SetString("key" + std::to_string(k), std::to_string(generation) + filler);
                }
                PlayerPrefs::Save();
            }
        }
        // The first save may take a while on a loaded machine; the kill comes at a random moment after it.
        for (int waited = 0; waited < 400 && !engine::Files::FileExists(file()); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Up to 30 ms, enough for the kill to fall before, during or between saves.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        ASSERT_TRUE(engine::Files::FileExists(file()));
        const std::string text = engine::Files::ReadAllBytes(file());
        nlohmann::json doc;
        // Parsed directly and before Open, because the store would set a torn file aside and start
        // empty, which would hide the damage.
        ASSERT_NO_THROW(doc = nlohmann::json::parse(text)) << "torn file in round " << round;
        PlayerPrefs::Reset();
        PlayerPrefs::Open(file());
        const int generation = PlayerPrefs::GetInt("generation", -1);
        // Equal is allowed: the child may have been killed before it finished a new save.
        ASSERT_GE(generation, lastSeen);
        lastSeen = generation;
        for (int k = 0; k < 50; ++k) {
            const std::string v = PlayerPrefs::GetString("key" + std::to_string(k));
            // Cuts the filler off at its first 'x', so "12xxx…" gives "12". A key with another
            // number would mean that two generations were mixed.
            ASSERT_EQ(v.substr(0, v.find('x')), std::to_string(generation)) << "key" << k;
        }
    }
    EXPECT_GT(lastSeen, 0);
}

}  // namespace
