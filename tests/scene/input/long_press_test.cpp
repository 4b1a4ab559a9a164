/*
 * Checks when a held pointer counts as a long press, when as a short one, and what cancels either.
 * The tests send pointer events to one object and step the player by hand, while listeners note
 * each event with its time in a list that is compared as one string. A test body begins at 0.1 s,
 * so the expected stamps are 0.1 plus the time held. Reading the list empties it, so a check sees
 * only what came since the last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "scene/input/LongPressEventTrigger.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Input;

namespace {

using engine::Player;
using engine::Pointer;
using engine::PointerEventData;

class LongPressTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        go_ = engine::SceneObject::Create("Area");
        trigger_ = go_->AddComponent<LongPressEventTrigger>();
        trigger_->OnDown.AddListener([this] { Note("down"); });
        trigger_->OnPress.AddListener([this] { Note("press"); });
        trigger_->OnLongPress.AddListener([this] { Note("long"); });
        trigger_->OnUp.AddListener([this] { Note("up"); });
        // The component gets its first frame before any pointer event, which moves the time to 0.1
        // s. The list is then emptied so that a test starts without events.
        Player::Step(0.1f);  // started
        events_.clear();
    }
    void TearDown() override { engine::World::Reset(); }

    void Note(const std::string& what) {
        char at[32];
        std::snprintf(at, sizeof at, "%s@%.*f", what.c_str(), precision_, engine::Time::time());
        events_.push_back(at);
    }
    void Hold(float seconds, float step = 0.1f) {
        // The half step keeps rounding in the running sum from adding or losing a frame: 0.9 s in
        // steps of 0.1 gives 9 frames, 1.5 s in steps of 0.125 gives 12.
        for (float held = 0; held + step / 2 < seconds; held += step) Player::Step(step);
    }
    std::string Events() {
        std::string s;
        for (const auto& e : events_) s += (s.empty() ? "" : ",") + e;
        events_.clear();
        return s;
    }

    testsupport::ScopedManualClock clock_;
    engine::SceneObject* go_ = nullptr;
    LongPressEventTrigger* trigger_ = nullptr;
    std::vector<std::string> events_;
    int precision_ = 1;
};

TEST_F(LongPressTest, DefaultsAndStart) {
    EXPECT_FLOAT_EQ(trigger_->TimeInterval, 0.1f);
    EXPECT_FLOAT_EQ(trigger_->TimeDelay, 1.0f);
    EXPECT_FALSE(trigger_->IsRepeat);
    EXPECT_FLOAT_EQ(trigger_->m_Delay, 1.0f);
}

TEST_F(LongPressTest, HoldFiresOnceAfterTheDelay) {
    Pointer::Down(go_);
    Hold(0.9f);
    EXPECT_EQ(Events(), "down@0.1");
    Hold(0.1f);
    EXPECT_EQ(Events(), "long@1.1");
    Hold(2.0f);
    EXPECT_EQ(Events(), "") << "without repeat the long press fires once";
    Pointer::Up(go_);
    EXPECT_EQ(Events(), "up@3.1") << "no short press after a long one";
    EXPECT_FALSE(trigger_->isPointDown);
}

TEST_F(LongPressTest, RepeatFiresEveryInterval) {
    trigger_->IsRepeat = true;
    trigger_->TimeDelay = 0.5f;
    trigger_->TimeInterval = 0.3f;
    // Stamps such as 0.975 need three decimals. The delay of 0.5 s takes four frames; after that
    // two frames make only 0.25 s, so each repeat waits for the third, at 0.375 s. The next one
    // would come at 1.725, after the release at 1.600.
    precision_ = 3;
    Pointer::Down(go_);
    Hold(1.5f, 0.125f);
    Pointer::Up(go_);
    // First at the delay, then at the first frame more than 0.3 s after the last one.
    EXPECT_EQ(Events(), "down@0.100,long@0.600,long@0.975,long@1.350,up@1.600");
}

TEST_F(LongPressTest, ShortPressReleasedBeforeTheDelay) {
    Pointer::Down(go_);
    Hold(0.3f);
    Pointer::Up(go_);
    EXPECT_EQ(Events(), "down@0.1,press@0.4,up@0.4");
    Hold(2.0f);
    EXPECT_EQ(Events(), "") << "a released press does not fire later";
}

TEST_F(LongPressTest, DragAndExitCancelThePress) {
    Pointer::Down(go_);
    // No frame passes between down and up, so by its time alone this would be a short press; the
    // dragging flag on the release rules it out.
    PointerEventData drag;
    drag.dragging = true;
    Pointer::Up(go_, drag);
    EXPECT_EQ(Events(), "down@0.1,up@0.1") << "a drag is no short press";

    Pointer::Down(go_);
    Hold(0.2f);
    Pointer::Exit(go_);
    Hold(2.0f);
    Pointer::Up(go_);
    EXPECT_EQ(Events(), "down@0.1,up@2.3")
        << "leaving cancels the long and the short press, a later release still ends";
}

TEST_F(LongPressTest, AThrowingListenerStillEndsThePress) {
    trigger_->OnPress.AddListener([] { throw std::runtime_error("listener failed"); });
    Pointer::Down(go_);
    EXPECT_THROW(Pointer::Up(go_), std::runtime_error);
    EXPECT_FALSE(trigger_->isPointDown);
    // What was noted up to the throw is dropped. The 2 s that follow are twice the delay, so a
    // press left open would show up as a long press.
    events_.clear();
    Hold(2.0f);
    EXPECT_EQ(Events(), "");
}

TEST_F(LongPressTest, ScriptsSetTheTimesAndListenToTheEvents) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("trigger", engine::LuaObject(trigger_));
    lua.DoString(R"(
        longs = 0
        trigger.TimeDelay = 0.5
        trigger.IsRepeat = false
        held = trigger.OnLongPress
        held:AddListener(function() longs = longs + 1 end)
        trigger.OnUp:AddListener(function() error("up failed") end)
    )");
    EXPECT_FLOAT_EQ(trigger_->TimeDelay, 0.5f);
    Pointer::Down(go_);
    Hold(1.0f);
    EXPECT_EQ(lua.GetPath("longs").AsNumber(), 1);
    EXPECT_THROW(Pointer::Up(go_), engine::LuaException) << "a script error reaches the release";
    // The script still holds the event after its object is destroyed, so calling it must raise a
    // script error.
    engine::DestroyImmediate(go_);
    EXPECT_THROW(lua.DoString("held:Invoke()"), engine::LuaException) << "the event went with its component";
}

}  // namespace
