/*
 * Rolls a DigitSlotGroup from one number to another in simulated frames and checks the number
 * shown, how many wheels exist, which of them still move and which sound plays. The fixture builds
 * a wheel template with two digit labels and hands it to the group as its slot. The tests then
 * call SetNumber, advance time with Frame and take sound 304 as the sign that the roll is over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "host/frame/AppFacade.h"
#include "tests/audio/AudioFixture.h"
#include "ui_widgets/widgets/RollingDigits.h"

namespace {

using YarvGame::Audio::SoundType;
using namespace YarvGame::UI;
using audiotest::AudioTest;

constexpr const char* kSounds = R"(,[303,"ui","UI",["tick"],[100],[1]],[304,"ui","UI",["done"],[100],[1]])";

class RollingDigitsTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Both clips are registered before Init receives the sound table that names them. The tick
        // lasts 0.05 s, three frames of 1/60 s, while done lasts 2 s and so is still playing when
        // a loop looks for it after a frame.
        assets->AddClip("tick", 0.05f);
        assets->AddClip("done", 2.0f);
        Init(kSounds);
        LuaFramework::AppFacade::Instance().AddManager<YarvGame::Audio::AudioManager>("AudioMgr");
        wheel = engine::SceneObject::CreateTemplate("Wheel");
        for (const char* name : {"Up", "Down"}) {
            engine::SceneObject* label = engine::SceneObject::Create(name, wheel->transform());
            label->AddComponent<engine::RichText>();
            label->AddComponent<SingleDigit>();
        }
        wheel->AddComponent<DigitSlot>();
        group = engine::SceneObject::Create("Counter")->AddComponent<DigitSlotGroup>();
        group->slot = wheel;
    }
    void TearDown() override {
        LuaFramework::AppFacade::ResetInstance();
        AudioTest::TearDown();
    }
    bool Playing(int id) {
        for (int32_t playing : manager->GetActiveAudioIdsByType(SoundType::ui))
            if (playing == id) return true;
        return false;
    }
    // One entry per wheel, 1 while it moves, in slot_List order, which runs from the ones digit
    // upwards: for 123 the wheels hold 3, 2, 1.
    std::vector<int> Moving() {
        std::vector<int> out;
        for (const auto& w : group->slot_List) out.push_back(w->moving() ? 1 : 0);
        return out;
    }
    engine::SceneObject* wheel = nullptr;
    DigitSlotGroup* group = nullptr;
};

TEST_F(RollingDigitsTest, OneNumberShowsStaticWheels) {
    group->SetNumber(123);
    Frame(0.05f);
    ASSERT_EQ(group->slot_List.size(), 3u);
    EXPECT_EQ(group->shown(), "123");
    EXPECT_EQ(Moving(), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(Playing(303));
    EXPECT_FALSE(Playing(304));
    // A new number replaces the wheels.
    group->SetNumber(0, 0, 1.0f);
    EXPECT_EQ(group->slot_List.size(), 1u);
    EXPECT_TRUE(Playing(304)) << "nothing to roll: finished at once";
    Frame(0.05f);
    // The template carries a DigitSlot too, so a count of 1 means that the search passes it over
    // and that the three wheels of 123 are gone.
    EXPECT_EQ(engine::World::Get().FindObjectsOfType<DigitSlot>().size(), 1u);
}

TEST_F(RollingDigitsTest, CarryAddsWheelsThatStopFromTheTopDown) {
    group->SetNumber(5, 123, 1.0f);
    ASSERT_EQ(group->slot_List.size(), 1u);
    std::vector<std::string> stops;  // the wheel counts and their motion each time something stops
    std::vector<int> last;
    bool ticked = false;
    // The bound of 1200 frames, 20 s at 1/60 s, keeps a roll that never finishes from hanging the
    // test.
    for (int frame = 0; frame < 60 * 20 && !Playing(304); ++frame) {
        Frame(1.0f / 60.0f);
        ticked = ticked || Playing(303);
        std::vector<int> now = Moving();
        if (now != last) {
            std::string row;
            for (int m : now) row += char('0' + m);
            stops.push_back(row);
            last = now;
        }
    }
    ASSERT_TRUE(Playing(304));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(group->shown(), "123");
    ASSERT_EQ(group->slot_List.size(), 3u);
    EXPECT_EQ(group->slot_List[1]->_targetDigit, 2);
    EXPECT_EQ(group->slot_List[2]->_targetDigit, 1);
    // Ones moving; then the tens, then the hundreds wheel join; hundreds stop, tens, ones.
    EXPECT_EQ(stops, (std::vector<std::string>{"1", "11", "111", "110", "100", "000"}));
}

TEST_F(RollingDigitsTest, SpareWheelIsTakenForTheFirstCarry) {
    group->SetNumber(5, 123, 1.0f, true);
    ASSERT_EQ(group->slot_List.size(), 2u);
    // Keeps the spare's address, so that the check after the roll can tell the same wheel from a
    // new one showing the same digit.
    const DigitSlot* spare = group->slot_List[1].Get();
    EXPECT_EQ(group->shown(), "05");
    for (int frame = 0; frame < 60 * 20 && !Playing(304); ++frame) Frame(1.0f / 60.0f);
    ASSERT_EQ(group->slot_List.size(), 3u);
    EXPECT_EQ(group->slot_List[1].Get(), spare);
    EXPECT_EQ(group->shown(), "123");
}

TEST_F(RollingDigitsTest, SpeedFollowsTimeScaleUnlessIgnored) {
    group->SetNumber(1, 9, 2.0f);
    const SingleDigit* label = group->slot_List[0]->digits[0].Get();
    EXPECT_FLOAT_EQ(label->_speed, 1600.0f);
    engine::Time::SetTimeScale(0.0f);
    Frame(0.02f);
    EXPECT_FLOAT_EQ(label->y(), 0.0f);
    group->SetIgnoreTimeScale();
    Frame(0.02f);
    // At speed 1600 a frame of 0.02 s moves the label 32 units, although the time scale is still
    // 0.
    EXPECT_NEAR(label->y(), 32.0f, 1e-3f);
    for (int frame = 0; frame < 200 && !Playing(304); ++frame) Frame(0.02f);
    EXPECT_TRUE(Playing(304));
    EXPECT_EQ(group->shown(), "9");
}

}  // namespace
