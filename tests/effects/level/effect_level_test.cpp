/*
 * Checks the static effect level of EffectLevelCtrl through its setter, through direct access and
 * from Lua scripts. The setter keeps 1 to 3 and turns anything else into 1 with an error line. As
 * the value outlives each test, the fixture puts it back to 1.
 */
#include <gtest/gtest.h>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"

using YarvGame::EffectLevelCtrl;

namespace {

class EffectLevelTest : public ::testing::Test {
protected:
    void TearDown() override { EffectLevelCtrl::curEffectLevel = 1; }
};

TEST_F(EffectLevelTest, StartsLowAndStoresLevelsInRange) {
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 1);
    EXPECT_TRUE(EffectLevelCtrl::isLowEffectLevel());
    engine::ScopedLogCapture log;
    for (int level : {1, 2, 3}) {
        EffectLevelCtrl::SetEffectLevel(level);
        EXPECT_EQ(EffectLevelCtrl::curEffectLevel, level);
        // Low means below 2, so the middle level already counts as not low.
        EXPECT_EQ(EffectLevelCtrl::isLowEffectLevel(), level < 2);
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "[特效级别设置]curEffectLevel=3"));
}

TEST_F(EffectLevelTest, OutOfRangeFallsBackToLowWithBothLines) {
    // One step below the range, far below it, and one step above. The level is first raised to 3
    // so that falling back to 1 is a visible change, and the capture starts after that so its line
    // is not counted.
    for (int level : {0, -5, 4}) {
        EffectLevelCtrl::SetEffectLevel(3);
        engine::ScopedLogCapture log;
        EffectLevelCtrl::SetEffectLevel(level);
        EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 1) << level;
        EXPECT_TRUE(EffectLevelCtrl::isLowEffectLevel());
        EXPECT_EQ(log->Texts(engine::LogLevel::Error),
                  std::vector<std::string>{"当前特效只划分了两档,设置级别超过范围"});
        EXPECT_EQ(log->Texts(engine::LogLevel::Normal), std::vector<std::string>{"[特效级别设置]curEffectLevel=1"});
    }
}

TEST_F(EffectLevelTest, ScriptsSetAndReadTheLevel) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(
        "EffectLevelCtrl.SetEffectLevel(2); low = EffectLevelCtrl.isLowEffectLevel(); "
        "level = EffectLevelCtrl.curEffectLevel",
        "level");
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 2);
    EXPECT_FALSE(lua.GetPath("low").AsBool());
    EXPECT_EQ(lua.GetPath("level").AsNumber(), 2);
    // A direct write skips the range check, as the scripts are allowed to do.
    lua.DoString("EffectLevelCtrl.curEffectLevel = 7", "write");
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 7);
}

}  // namespace
