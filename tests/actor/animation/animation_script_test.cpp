/*
 * Pins down what Lua scripts can see of the animation classes and enums. The first check hands a
 * table of class names and members to CheckSurface and passes on an empty result, while the second
 * runs asserts in a Lua state after the classes are published to it.
 */
#include <gtest/gtest.h>

#include "engine/script/LuaState.h"
#include "tests/support/ScriptSurface.h"

namespace {

TEST(ActorScriptSurface, TheAnimationPlayersAndKindsArePublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"AnimationCtrl", {"New", "fFadeTime", "SetAnimNames", "SetAnimName", "CallAnim", "CallAnimWithTime",
            "PlaySpeIdle", "PlayGetHeroAnim", "GetAnimLength", "GetRemainLength", "Stop", "SetAnimSpeed", "Sample",
            "Pause", "IsPlayingAnim", "IsPlaying", "RandomLoopPos"}},
        {"UnitAnimatorMgr", {"New", "component", "Speed", "Pause", "CurrentStateNameHash", "SetDefaultStateManual",
            "Stop", "CallAnim", "Sample", "IsPlaying", "IsPlayingAnim", "Dispose", "SetCullingMode"}},
        {"AnimationEventCtrl", {"battleId", "animatorCom", "SetAnimationCipCallBack", "InitDefaultEvent", "AddEvent",
            "InjectAnimationEvent", "ClearAnimData", "ExcuteAnimEvent", "ExcudeAnimEventWhitParameter"}},
    })lua"),
              "");
    engine::LuaState lua;
    lua.PublishClasses();
    // Scripts may store these as plain numbers, so a renumbering that moves SKILL3 off 10 or NONE
    // off 51 trips the asserts.
    lua.DoString(R"lua(
        assert(AnimType.IDLE == 0 and AnimType.SKILL3 == 10 and AnimType.DIE == 21 and AnimType.NONE == 51)
        assert(SpecialEffectType.Common == 0 and SpecialEffectType.Special1 == 1 and SpecialEffectType.Special16 == 16)
    )lua");
}

}  // namespace
