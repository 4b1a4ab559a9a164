/*
 * Checks how animation events get from their definitions to a script. Definitions are added to the
 * controller component, injection writes them onto the clips of an override controller, and
 * stepping the animator past an event's time calls the Lua function with the battle id first. The
 * tests read the events on the clips and the calls recorded in Lua.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actor/animation/AnimationEventCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaState.h"

namespace {

using namespace YarvGame::Actor;
using engine::AnimationClip;
using engine::Handle;

// The unique_ptrs own the clips and controllers, which refer to one another through handles.
// Members are destroyed in reverse order, so the override controller goes before the base one, and
// both before the clips.
class AnimEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // OnAnim joins its arguments with commas, so a call with 77, 4 and 2.5 is recorded as
        // "77,4,2.5".
        lua.DoString(R"(
            calls = {}
            function OnAnim(...) calls[#calls + 1] = table.concat({...}, ",") end
        )");
        baseIdle = AnimationClip::Create("Idle", 1.0f);
        baseAtk = AnimationClip::Create("Atk", 1.0f);
        // Twice as long as the base clip, so an event placed at the clip's end shows whose length
        // was used: 2.0 here, 1.0 for the base.
        heroIdle = AnimationClip::Create("Hero_Idle", 2.0f);
        heroAtk = AnimationClip::Create("Hero_Atk", 1.0f);
        base = std::make_unique<engine::AnimatorController>("Base", std::vector<uint8_t>{});
        base->animationClips = {Handle<AnimationClip>(baseIdle.get()), Handle<AnimationClip>(baseAtk.get())};
        over = std::make_unique<engine::AnimatorOverrideController>("Hero", std::vector<uint8_t>{});
        over->runtimeAnimatorController = Handle<engine::AnimatorController>(base.get());
        // Pairs of base clip and replacement. The states below use the base names, yet the
        // replacements are the clips that play.
        over->overrides = {{Handle<AnimationClip>(baseIdle.get()), Handle<AnimationClip>(heroIdle.get())},
                           {Handle<AnimationClip>(baseAtk.get()), Handle<AnimationClip>(heroAtk.get())}};
        model = engine::SceneObject::Create("Model");
        animator = model->AddComponent<engine::Animator>();
        animator->runtimeAnimatorController = Handle<engine::AnimatorController>(over.get());
        animator->AddLayer("Base");
        animator->AddState(0, {"Idle", "Idle", 1.0f, true});
        animator->AddState(0, {"Atk", "Atk", 1.0f, true});
        events = model->AddComponent<AnimationEventCtrl>();
        // Supplies the idle event the tests find at index 0 of animEventDatas. It must run before
        // AddEvent for that index to hold.
        events->InitDefaultEvent();
        // The float is passed before the integer here, but the script receives the integer first,
        // as in "77,4,2.5".
        events->AddEvent("ExcudeAnimEventWhitParameter", "Atk", 0.5f, 2.5f, 4);
        // No clip has this name, so the definition must be passed over without disturbing the
        // others.
        events->AddEvent("ExcuteAnimEvent", "NoSuchClip", 0.5f, 0.0f, 0);
    }
    void TearDown() override { engine::World::Reset(); }
    // Reads the list from index 1 up to the first nil and joins the entries with semicolons, so
    // one string shows both the number and the order of calls.
    std::string Calls() {
        std::string out;
        engine::LuaTable calls = lua.GetTable("calls");
        for (int i = 1;; ++i) {
            lua.DoString("_c = calls[" + std::to_string(i) + "]");
            engine::LuaValue v = lua.GetPath("_c");
            if (v.IsNil()) break;
            out += (out.empty() ? "" : ";") + v.AsString();
        }
        return out;
    }

    engine::LuaState lua;
    std::unique_ptr<AnimationClip> baseIdle, baseAtk, heroIdle, heroAtk;
    std::unique_ptr<engine::AnimatorController> base;
    std::unique_ptr<engine::AnimatorOverrideController> over;
    engine::SceneObject* model = nullptr;
    engine::Animator* animator = nullptr;
    AnimationEventCtrl* events = nullptr;
};

// A second injection, as when a model is reused, must not add the events again, or a single pass
// over the clip would call the script twice.
TEST_F(AnimEventTest, InjectingTwiceAddsEachEventOncePerOverrideClip) {
    events->InjectAnimationEvent(animator, 77, lua.GetFunction("OnAnim"));
    events->InjectAnimationEvent(animator, 77, lua.GetFunction("OnAnim"));
    ASSERT_EQ(heroIdle->events.size(), 1u);
    EXPECT_FLOAT_EQ(heroIdle->events[0].time, 2.0f);  // the end of the clip
    EXPECT_EQ(heroIdle->events[0].functionName, "ExcuteAnimEvent");
    ASSERT_EQ(heroAtk->events.size(), 1u);
    EXPECT_FLOAT_EQ(heroAtk->events[0].time, 0.5f);
    EXPECT_TRUE(baseIdle->events.empty());
    EXPECT_EQ(events->animatorCom, animator);
    // The answer depends on the clip as well as the data: the idle event is found on heroIdle but
    // not on baseAtk, and null data counts as registered.
    EXPECT_TRUE(AnimationEventCtrl::CheckIsRegisterEvent(&events->animEventDatas[0], heroIdle.get()));
    EXPECT_TRUE(AnimationEventCtrl::CheckIsRegisterEvent(nullptr, heroIdle.get()));
    EXPECT_FALSE(AnimationEventCtrl::CheckIsRegisterEvent(&events->animEventDatas[0], baseAtk.get()));
}

TEST_F(AnimEventTest, FiredEventsCallTheScriptWithTheBattleId) {
    events->InjectAnimationEvent(animator, 77, lua.GetFunction("OnAnim"));
    // The step lands exactly on the event at 2.0, which must still fire. The later 0.6 step passes
    // the attack event at 0.5.
    animator->Step(2.0f);  // Idle passes its end
    animator->Play("Atk", 0);
    animator->Step(0.6f);
    EXPECT_EQ(Calls(), "77;77,4,2.5");
}

TEST_F(AnimEventTest, ClearingRemovesTheEventsAndForgetsEverything) {
    events->InjectAnimationEvent(animator, 77, lua.GetFunction("OnAnim"));
    events->ClearAnimData();
    EXPECT_TRUE(heroIdle->events.empty());
    EXPECT_TRUE(heroAtk->events.empty());
    EXPECT_EQ(events->battleId, 0);
    EXPECT_FALSE(events->animatorCom);
    EXPECT_TRUE(events->animEventDatas.empty());
    events->ExcuteAnimEvent();  // no function: nothing
    // Clearing dropped the definitions too, the default one included, so this injection has
    // nothing to add. Reusing the component needs them added again.
    events->InjectAnimationEvent(animator, 5, lua.GetFunction("OnAnim"));
    EXPECT_TRUE(heroIdle->events.empty());
    EXPECT_EQ(Calls(), "");
}

TEST_F(AnimEventTest, OnlyOverrideControllersTakeEvents) {
    animator->runtimeAnimatorController = Handle<engine::AnimatorController>(base.get());
    events->InjectAnimationEvent(animator, 3, lua.GetFunction("OnAnim"));
    // The battle id is stored even though the plain controller is refused; animatorCom stays empty
    // and no clip is changed.
    EXPECT_EQ(events->battleId, 3);
    EXPECT_FALSE(events->animatorCom);
    EXPECT_TRUE(heroIdle->events.empty());
    // Even a null animator leaves the id and function stored, so the direct call below records
    // "4".
    events->InjectAnimationEvent(nullptr, 4, lua.GetFunction("OnAnim"));
    events->ExcuteAnimEvent();
    EXPECT_EQ(Calls(), "4");
}

}  // namespace
