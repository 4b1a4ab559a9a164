// The slot registry: what start-up reports, what one reset empties, and how a slot is called.

#include <algorithm>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

namespace {

using engine::Slot;
using engine::Slots;
using engine::SlotUse;

// Slots of different shapes and uses, as the libraries declare them.
Slot<int(int)> twice{"Test.twice", "tests/engine"};
Slot<void(const std::string&)> notice{"Test.notice", "tests/engine"};
Slot<bool()> probe{"Test.probe", "tests/engine", SlotUse::Override};
std::string deploymentKey;
engine::SettingSlot key{"Test.key", "tests/engine", [] { return !deploymentKey.empty(); },
                        [] { deploymentKey.clear(); }};

class SlotRegistry : public ::testing::Test {
protected:
    void TearDown() override { Slots::ResetAll(); }

    static bool Listed(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Warning lines that mention `part`.
    static size_t Warnings(engine::CaptureSink& sink, const std::string& part) {
        auto lines = sink.Texts(engine::LogLevel::Warning);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

TEST_F(SlotRegistry, AFilledSlotIsCalledAndAnEmptyOneRefusesTheCall) {
    EXPECT_FALSE(twice);
    try {
        twice(3);
        FAIL() << "an empty slot was called";
    } catch (const engine::InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("Test.twice"), std::string::npos) << e.what();
    }
    twice.Fill([](int v) { return 2 * v; });
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice(21), 42);
    twice.Fill(nullptr);  // filling with nothing empties
    EXPECT_FALSE(twice);
}

TEST_F(SlotRegistry, OnlyWiredSlotsStillEmptyAreReported) {
    const auto cases = {
        // filled slot, setting, expected among the empty: twice, notice, key
        std::tuple{false, false, true, true, true},
        std::tuple{true, false, false, true, true},
        std::tuple{true, true, false, true, false},
    };
    for (auto [fillTwice, setKey, twiceEmpty, noticeEmpty, keyEmpty] : cases) {
        Slots::ResetAll();
        if (fillTwice) twice.Fill([](int v) { return v; });
        if (setKey) deploymentKey = "k";
        auto empty = Slots::EmptyWired();
        EXPECT_EQ(Listed(empty, "Test.twice"), twiceEmpty);
        EXPECT_EQ(Listed(empty, "Test.notice"), noticeEmpty);
        EXPECT_EQ(Listed(empty, "Test.key"), keyEmpty);
        EXPECT_FALSE(Listed(empty, "Test.probe")) << "an override is empty by default";
    }
    auto all = Slots::List();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; }));
    auto it = std::find_if(all.begin(), all.end(), [](auto& e) { return e.name == "Test.probe"; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->owner, "tests/engine");
    EXPECT_EQ(it->use, SlotUse::Override);
}

TEST_F(SlotRegistry, EachEmptySlotIsNamedOnceWithItsOwner) {
    twice.Fill([](int v) { return v; });
    engine::ScopedLogCapture cap;
    Slots::WarnEmpty();
    Slots::WarnEmpty();  // a second report repeats nothing
    EXPECT_EQ(Warnings(*cap, "slot Test.notice is empty (filled by tests/engine)"), 1u);
    EXPECT_EQ(Warnings(*cap, "Test.key"), 1u);
    EXPECT_EQ(Warnings(*cap, "Test.twice"), 0u);
    EXPECT_EQ(Warnings(*cap, "Test.probe"), 0u);
}

TEST_F(SlotRegistry, OneResetEmptiesEverySlot) {
    twice.Fill([](int v) { return v; });
    notice.Fill([](const std::string&) {});
    probe.Fill([] { return true; });
    deploymentKey = "k";
    Slots::ResetAll();
    for (const auto& e : Slots::List()) EXPECT_FALSE(e.filled) << e.name;
    EXPECT_TRUE(deploymentKey.empty());
}

}  // namespace
