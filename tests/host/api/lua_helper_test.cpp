// The scripts' service facade.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>
#include <string>
#include <utility>

#include "assets/resource/ResourceModule.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "host/api/LuaHelper.h"
#include "net/packet/HeartBeat.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/support/ManualClock.h"

namespace {

using LuaFramework::LuaHelper;

// The world, the server clock and the module's loader are process-wide, so both SetUp and TearDown
// reset them; otherwise a variant name or a server time set here would carry over into the next
// test.
class LuaHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvGame::Network::ServerTime::ResetForTest();
        loader = std::make_shared<restest::FakeLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
    }
    void TearDown() override {
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::Network::ServerTime::ResetForTest();
        engine::World::Reset();
    }
    testsupport::ScopedManualClock clock;
    std::shared_ptr<restest::FakeLoader> loader;
};

TEST_F(LuaHelperTest, ReviewModeByTheConfigVariantName) {
    struct Case {
        const char* variant;
        bool review;
    };
    // The match is case-sensitive. "review" also counts inside a longer name, as in "cn_review_2",
    // while "_sp" needs its underscore, so plain "sp" is not a review variant.
    for (const Case& c :
         {Case{"", false}, Case{"review", true}, Case{"cn_review_2", true}, Case{"main_sp", true}, Case{"_sp", true},
          Case{"Review", false}, Case{"main_SP", false}, Case{"main", false}, Case{"sp", false}}) {
        loader->configVariant = c.variant;
        EXPECT_EQ(LuaHelper::IsReviewMode(), c.review) << c.variant;
    }
    // Without a loader there is no variant name to read, and the answer is false rather than an
    // error.
    YarvGame::ResourceModule::SetLoader(nullptr);
    EXPECT_FALSE(LuaHelper::IsReviewMode());
}

TEST_F(LuaHelperTest, CurrentTimeIsTheServerClockInWholeSeconds) {
    // Milliseconds are cut, not rounded: 1'700'000'000'999 ms still gives 1'700'000'000 s, one
    // millisecond more gives the next second, and 999 ms gives 0.
    for (auto [ms, seconds] : {std::pair<double, uint64_t>{1'700'000'000'999.0, 1'700'000'000u},
                               {1'700'000'001'000.0, 1'700'000'001u},
                               {999.0, 0u}}) {
        YarvGame::Network::ServerTime::Update(ms, 0);
        EXPECT_EQ(LuaHelper::GetCurTime(), seconds) << ms;
    }
    YarvGame::Network::ServerTime::Update(1'700'000'001'500.0, 0);

    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("now = LuaFramework.LuaHelper.GetCurTime(); review = LuaFramework.LuaHelper.IsReviewMode()", "t");
    EXPECT_EQ(static_cast<uint64_t>(lua.GetPath("now").AsNumber()), 1700000001u);
    EXPECT_FALSE(lua.GetPath("review").AsBool());
}

TEST_F(LuaHelperTest, OrientationConfigGoesToItsSlotAndIsDroppedWithoutOne) {
    engine::ScopedLogCapture log;
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("LuaFramework.LuaHelper.SetScreenOrientationConfig(true, 2, 0.25)", "t");
    // No receiver has filled the slot yet, so this first call ends in a warning and is not kept
    // for a later one.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "its configuration is dropped"));

    std::vector<std::tuple<bool, float, float>> calls;
    LuaHelper::screenOrientationConfig.Fill([&](bool e, float t, float s) { calls.emplace_back(e, t, s); });
    lua.DoString("LuaFramework.LuaHelper.SetScreenOrientationConfig(true, 2, 0.25)", "t");
    // The slot is static and its lambda refers to the local calls, so it has to be emptied before
    // this test returns.
    LuaHelper::screenOrientationConfig.Clear();
    // A single entry also shows that the dropped first call was not replayed when the slot was
    // filled.
    EXPECT_EQ(calls, (std::vector<std::tuple<bool, float, float>>{{true, 2.0f, 0.25f}}));
}

}  // namespace
