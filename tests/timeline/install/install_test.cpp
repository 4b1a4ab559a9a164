#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/install/Install.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/wiring/Slot.h"
#include "host/teardown/GameManagerReset.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTmlPool.h"
#include "timeline/tracks/YarvPath.h"

namespace {

TEST(TimelineInstallTest, SavedTreesMayCarryTheTimelineComponents) {
    engine::World::Reset();
    timeline::Install();
    auto restored = engine::RestoreTemplate(R"({"name": "Skill", "components": [
        {"type": "PlayableDirector", "fields": {"playableAsset": "skill"}},
        {"type": "YarvTimelineCtrl", "fields": {"RangeLoop": true, "loopStart": 1.5, "IsCanPause": false}},
        {"type": "TrackMask", "fields": {"mask": 1}},
        {"type": "DefaultActor", "fields": {"forceId": 3, "unitActorType": 1}}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    auto* ctrl = restored.root->GetComponent<YarvTimeline::YarvTimelineCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->RangeLoop);
    EXPECT_EQ(ctrl->loopStart, 1.5);
    EXPECT_FALSE(ctrl->IsCanPause);
    auto* actor = restored.root->GetComponent<YarvTimeline::DefaultActor>();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->forceId(), 3);
    EXPECT_EQ(actor->GetUnitActorType(), YarvTimeline::UnitActorType::DontMove);
    EXPECT_NE(engine::ComponentRegistry::Default().Find("TmlAssetHolder"), nullptr);
    engine::World::Reset();
}

TEST(TimelineInstallTest, AnimatedTemplatesCarryTheirAnimatorWithTheControllerItPlays) {
    engine::World::Reset();
    timeline::Install();
    engine::ScopedLogCapture log;
    auto restored = engine::RestoreTemplate(R"({"name": "Hero",
        "assets": [{"type": "AnimatorController", "name": "HeroCtrl", "fields": {
            "clips": [{"name": "attack", "length": 1.25}],
            "layers": [{"name": "Base Layer", "states": [{"name": "Idle"}, {"name": "Attack01", "clip": "attack"}]}]}}],
        "components": [{"type": "Animator", "fields": {"runtimeAnimatorController": {"$asset": "HeroCtrl"}}}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::SceneObject* hero = engine::Instantiate(restored.root);
    auto* animator = hero->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    animator->Play("Attack01");
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Attack01");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1.25f);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u);
    engine::World::Reset();
}

TEST(TimelineInstallTest, TheMarkerTypesAndTrailPauseAreKnownByNameAndTheLogoutResetEmptiesThePool) {
    engine::World::Reset();
    timeline::Install();
    auto restored = engine::RestoreTemplate(R"({"name": "Fx", "components": [{"type": "TrailPause"}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    EXPECT_NE(restored.root->GetComponent<YarvTimeline::TrailPause>(), nullptr);
    for (const char* type : {"ScriptReceiver", "MatExcept", "TimelineSegmentCtrl"})
        EXPECT_NE(engine::ComponentRegistry::Default().Find(type), nullptr) << type;
    const auto& types = engine::TimelineTypeRegistry::Default();
    EXPECT_NE(types.FindTrack("YarvSegmentTrack"), nullptr);
    for (const char* track :
         {"YarvTimeScaleV2Track", "YarvNestedTimelineTrack", "YarvAnimatorV2Track", "YarvHidePetsTrack"})
        EXPECT_NE(types.FindTrack(track), nullptr) << track;
    EXPECT_NE(types.FindMarker("ScriptMarker"), nullptr);
    EXPECT_NE(types.FindMarker("HitTimeMarker"), nullptr);
    for (const char* track :
         {"YarvBattleMoveTrack", "YarvBattleMoveV2Track", "YarvReturnTrack", "YarvRotationTrack", "YarvTurnToTrack",
          "YarvTransformTweenTrack", "YarvTransformCtrlTrack", "YarvTrajectoryTrack"})
        EXPECT_NE(types.FindTrack(track), nullptr) << track;
    auto path = engine::RestoreTemplate(R"({"name": "Rail", "components": [{"type": "TrajectoryPath",
        "fields": {"m_Looped": true, "m_Waypoints": [{"position": [0, 0, 0]}, {"position": [0, 0, 4], "roll": 30}]}}]})");
    ASSERT_NE(path.root, nullptr) << path.error;
    auto* rail = path.root->GetComponent<YarvTimeline::TrajectoryPath>();
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->m_Looped);
    ASSERT_EQ(rail->m_Waypoints.size(), 2u);
    EXPECT_EQ(rail->m_Waypoints[1].roll, 30.0f);

    YarvTimeline::YarvTmlPool::ShaderNames[1] = "shader";
    ASSERT_TRUE(LuaFramework::GameManagerReset::timelinePoolClear);
    LuaFramework::GameManagerReset::timelinePoolClear();
    EXPECT_TRUE(YarvTimeline::YarvTmlPool::ShaderNames.empty());
    engine::Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
