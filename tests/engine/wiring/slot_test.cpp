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
Slot<int(int)> twice{"Test.twice", "yarv_test_built"};
Slot<void(const std::string&)> notice{"Test.notice", "yarv_test_built"};
// Its owner is not in kBuilt, so the report lists it as still to come and not as a fault.
Slot<void()> coming{"Test.coming", "yarv_test_to_come"};
// An override may stay empty, so no report should name it.
Slot<bool()> probe{"Test.probe", "yarv_test_built", SlotUse::Override};
// Stands above the setting slot, whose functions read and clear it, so that it is constructed
// first.
std::string deploymentKey;
// A setting holds no function to call. It counts as filled when the first lambda finds a value,
// and a reset empties it through the second.
engine::SettingSlot key{"Test.key", "settings \"key\"", [] { return !deploymentKey.empty(); },
                        [] { deploymentKey.clear(); }};
const std::vector<std::string> kBuilt{"yarv_engine_wiring", "yarv_test_built"};

class SlotRegistry : public ::testing::Test {
protected:
    // The slots live as long as the program, so whatever a test fills would otherwise still be
    // there in the next one.
    void TearDown() override { Slots::ResetAll(); }

    // Looks for one name instead of comparing whole lists, so slots from elsewhere in the program
    // do not disturb the test.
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
        // FAIL returns from the test and does not throw, so the catch below cannot hide it.
        FAIL() << "an empty slot was called";
    } catch (const engine::InvalidOperationException& e) {
        // The message has to name the slot, since that is what tells a reader which link is
        // missing.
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
        // Each case starts empty; without this the fill or the key from the case before would
        // carry over.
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
    EXPECT_EQ(it->owner, "yarv_test_built");
    EXPECT_EQ(it->use, SlotUse::Override);
}

TEST_F(SlotRegistry, AnEmptySlotOfABuiltOwnerIsAFaultTheRestOneLineEach) {
    twice.Fill([](int v) { return v; });
    // The whole list is compared here, so an additional empty slot with either of these owners
    // would fail the test.
    EXPECT_EQ(Slots::EmptyWithBuiltOwner(kBuilt), std::vector<std::string>{"Test.notice"})
        << "neither a filled slot, nor one whose owner is to come, nor a setting, nor an override";
    engine::ScopedLogCapture cap;
    Slots::WarnEmpty(kBuilt);
    Slots::WarnEmpty(kBuilt);  // a second report repeats nothing
    EXPECT_EQ(Warnings(*cap, "slot Test.notice is empty though its owner yarv_test_built is built"), 1u);
    // Counts every warning about the test's slots over both reports, so it would also catch one
    // for the slot to come, the setting or the override.
    EXPECT_EQ(Warnings(*cap, "Test."), 1u) << "what is still to come is no warning";
    auto lines = cap->Texts(engine::LogLevel::Normal);
    std::vector<std::string> ours;
    for (const auto& l : lines)
        if (l.find("Test.") != std::string::npos) ours.push_back(l);
    // Two lines at the normal level, the missing owners first and the settings second. The checks
    // below rely on that order.
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_NE(ours[0].find("slots whose owners are not built yet: "), std::string::npos) << ours[0];
    EXPECT_NE(ours[0].find("Test.coming (yarv_test_to_come)"), std::string::npos) << ours[0];
    EXPECT_EQ(ours[0].find("Test.key"), std::string::npos) << "a setting is no missing link";
    EXPECT_NE(ours[1].find("settings the deployment does not give: "), std::string::npos) << ours[1];
    EXPECT_NE(ours[1].find("Test.key (settings \"key\")"), std::string::npos) << ours[1];
    // The filled slot and the override may not appear in any of the lines, whatever their wording.
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Test.twice"), std::string::npos) << l;
        EXPECT_EQ(l.find("Test.probe"), std::string::npos) << l;
    }
}

TEST_F(SlotRegistry, OneResetEmptiesEverySlot) {
    twice.Fill([](int v) { return v; });
    notice.Fill([](const std::string&) {});
    probe.Fill([] { return true; });
    deploymentKey = "k";
    // One call has to empty slots of three different signatures, an override among them, and clear
    // the setting's value as well.
    Slots::ResetAll();
    for (const auto& e : Slots::List()) EXPECT_FALSE(e.filled) << e.name;
    EXPECT_TRUE(deploymentKey.empty());
}

}  // namespace
