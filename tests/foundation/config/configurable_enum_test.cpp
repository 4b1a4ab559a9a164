/*
 * Covers a table of names and ids that is searched in list order, so the first match wins, and a
 * name map that is built on first use and then kept. Changing the pairs does not refresh that map;
 * OnEdited() does.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "foundation/config/ConfigurableEnum.h"

using YarvGame::ConfigurableEnum;

namespace {

TEST(ConfigurableEnum, AddFindAndIndexBothWays) {
    ConfigurableEnum e;
    EXPECT_EQ(e.MaxId, -1);
    e.Add("Head");
    e.Add("Hand");
    e.Add("Head");  // present: nothing changes
    ASSERT_EQ(e.Pairs.size(), 2u);
    EXPECT_EQ(e.Pairs[0].Id, 0);
    EXPECT_EQ(e.Pairs[1].Id, 1);
    EXPECT_EQ(e.Pairs[1].Option, 0);
    EXPECT_EQ(e.MaxId, 1);
    EXPECT_EQ(e[1], "Hand");
    EXPECT_EQ(e["Head"], 0);
    EXPECT_EQ(e.Find(7), nullptr);
    EXPECT_EQ(e.Find("Foot"), nullptr);
    // Find() answers a miss with nullptr, while the index operators throw for the same id or name.
    EXPECT_THROW(e[7], engine::InvalidOperationException);
    EXPECT_THROW(e["Foot"], engine::InvalidOperationException);
}

TEST(ConfigurableEnum, FirstMatchWinsAndMapIsBuiltOnce) {
    ConfigurableEnum e;
    e.Pairs = {{"A", 3, 0}, {"B", 3, 1}, {"C", 5, 0}};
    EXPECT_EQ(e.Find(3)->Name, "A");
    EXPECT_EQ(e.Map().at("C"), 5);
    e.Add("D");  // MaxId was -1: the new id is 0
    EXPECT_EQ(e["D"], 0);
    EXPECT_EQ(e.Map().count("D"), 0u);  // the map from before misses it
    e.OnEdited();
    EXPECT_EQ(e.Map().at("D"), 0);
}

TEST(ConfigurableEnum, RepeatedNameFailsTheMap) {
    ConfigurableEnum e;
    e.Pairs = {{"A", 0, 0}, {"A", 1, 0}};
    // The map needs unique names and refuses the second "A"; the index stops at the first one and
    // still answers 0.
    EXPECT_THROW(e.Map(), engine::DuplicateKeyException);
    EXPECT_EQ(e["A"], 0);
}

}  // namespace
