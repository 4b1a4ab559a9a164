/*
 * Checks that the battle presentation classes can be reached from Lua under the names that scripts
 * use. A table written as Lua source pairs class names with their member names and goes to
 * CheckSurface, where an empty result string means that nothing is amiss. A separate LuaState then
 * publishes the classes and runs a chunk of asserts on enum numbers and on where constructor
 * arguments end up. The first step is about names and the second about values, so a renamed member
 * and a renumbered enum show up in different places.
 */
#include <gtest/gtest.h>

#include "engine/script/LuaState.h"
#include "tests/support/ScriptSurface.h"

namespace {

TEST(BattlePresentationSurface, TheDollsCardsHudAndHarnessArePublished) {
    // The names are plain text, so the C++ compiler does not check them. Spellings such as
    // AddRTCamrea and GetRTCamrea have to stay in step with the published members, and a rename on
    // one side has to be made on the other.
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"DollControl", {"CreateDoll", "CreateDollAsync", "TryReCreateDoll", "SetActorCtrl", "SetLayerID",
            "SetRTWidthAndHeight", "SetImageRT", "SetPosOffset", "SetPosRotScale", "SetRot", "SetPosRot",
            "SetModelActive", "SetBornPos", "SetCustomCtrlModel", "Die", "DeleteModel", "Release",
            "ReDoReleaseResource", "DollType", "IsUpdate", "ModelScale", "HPOffsetY", "IsUIShow", "m_imageRT",
            "IsCustomCtrlModel", "ModelName", "ActorCtrl", "AniCtrl", "ModelObj", "DollObj", "IsDie", "NavAgent",
            "TextureRTObj"}},
        {"RTCameraCtrl", {"AddRTCamrea", "GetRTCamreaObj", "GetRTCamrea", "SetRTCameraTexture", "HideRTCameraObj",
            "DeleteRTCameraObj", "GetSupportRenderTextureFormat", "OneOffset", "antiAliasing", "texture_depth",
            "rt_texture_format", "Name"}},
        {"AgentLinkMover", {"SetLuaMoveFuncData", "SetMovingEnd", "lua_move_func", "mSelf", "is_moving"}},
        {"ClickHandCard", {"eventPass", "OnPointerClickFun", "OnPointerClickParam1", "receivingObject",
            "OnPointerEnterFun", "OnPointerExitParam2", "OnPointerClick", "OnPointerEnter", "OnEnable"}},
        {"DragHandCard", {"hasScroll", "AngleRange", "MyDragType", "DragSceneObject", "DestroyOnEndDrag", "is3D",
            "timeDelay", "DragParam", "DropParam", "DragBeginFun", "DragEndFun", "OnDragStay", "IsSelf", "GrandRect",
            "DraggingIcon", "Init", "OnBeginDrag", "OnDrag", "OnEndDrag"}},
        {"DropHandCard", {"receivingObject", "GetDropFun", "Param", "SetSelf", "OnDrop", "OnPointerExit"}},
        {"BattleJumpWordMgr", {"GetJumpWord", "ClearPool"}},
        {"JumpWordConfig", {"Show", "ForceHide", "SetPause", "SetFollowState", "SetText", "SetImage", "SetColor",
            "SetShadowColor", "SetReleaseFunc", "JumpAnimate", "ItemHeight", "ExtraId", "FollowPos", "FollowOffset",
            "QueueOffset", "IsForceHide"}},
        {"BattleUnitClickMgr", {"RegisterBattleUnit", "UnRegisterUnit", "Clear", "OnClickUnit", "ClickEnable"}},
        {"BattleCountDown", {"SetStartTime", "GetCurrentTime", "m_currentTime", "m_countNumber"}},
        {"TestBattle", {"GetSelfBattleMode", "GetEnemyBattleMode", "GetBattleMode", "GetReplayMode",
            "GetBattleConditions", "GetPlayerCount", "GetRoleId", "GetMonsterPkgId", "GetRoleActiveSkill",
            "GetRolePassiveSkill", "GetPets", "GetTokenList", "ClearData", "curBattleMode", "SceneName",
            "Config_Type", "language_Type", "Vo_Type", "BattleSceneId", "replayMode"}},
        {"CustomSkillData", {"New", "skillId", "rank", "level", "isFoldout", "foldoutName"}},
        {"CustomPetData", {"New", "petId", "level", "normalSkills", "superSkills", "passiveSkills", "isPetFold"}},
    })lua"),
              "");
    engine::LuaState lua;
    // Publishing comes before the chunk because the chunk looks up globals such as DollTypeEnum
    // and CustomPetData, which would be nil in a state without them.
    lua.PublishClasses();
    // A false assert raises a Lua error and ends the chunk at that point, so later checks do not
    // run. New(5, 3) fills petId and then level, while New("x") puts its single argument into
    // foldoutName and leaves level at 1.
    lua.DoString(R"lua(
        assert(DollTypeEnum.None == 0 and DollTypeEnum.UIShowRt == 9 and DollTypeEnum.Npc == 10)
        assert(DragHandCard.DragType.Self == 0 and DragHandCard.DragType.Custom == 2)
        assert(BattleModeType.Replay == 2 and SelectBattleMode.TeamMode == 4 and ReplayMode.OutPutReplayCmd == 3)
        local pet = CustomPetData.New(5, 3)
        assert(pet.petId == 5 and pet.level == 3)
        local skill = CustomSkillData.New("x")
        assert(skill.level == 1 and skill.foldoutName == "x")
    )lua");
}

}  // namespace
