/*
 * Restores scene templates from JSON text after timeline::Install() and checks that the timeline's
 * components, an animator controller and node references come out usable. Each test resets the
 * World, installs, restores, inspects either the restored root or an instantiated copy of it, and
 * resets the World again. The reset at the start matters because a failed ASSERT leaves a test
 * before it reaches the one at the end. The last test also looks types up in the shared registries
 * and fires the slot that clears the timeline pool.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/UiComponents.h"
#include "engine/log/Log.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/install/Install.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/wiring/Slot.h"
#include "startup/teardown/GameManagerReset.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTmlPool.h"

namespace {

TEST(TimelineInstallTest, SavedTreesMayCarryTheTimelineComponents) {
    engine::World::Reset();
    timeline::Install();
    auto restored = engine::RestoreTemplate(R"({"name": "Skill", "components": [
        {"type": "PlayableDirector", "fields": {"playableAsset": "skill"}},
        {"type": "YarvTimelineCtrl", "fields": {"RangeLoop": true, "loopStart": 1.5, "IsCanPause": false}},
        {"type": "TrackMask", "fields": {"mask": 1}},
        {"type": "DefaultActor", "fields": {"forceId": 3, "unitActorType": 1}}]})");
    // The lines below dereference root, so a failed restore has to end the test here;
    // restored.error then gives the reason.
    ASSERT_NE(restored.root, nullptr) << restored.error;
    auto* ctrl = restored.root->GetComponent<YarvTimeline::YarvTimelineCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->RangeLoop);
    EXPECT_EQ(ctrl->loopStart, 1.5);
    EXPECT_FALSE(ctrl->IsCanPause);
    auto* actor = restored.root->GetComponent<YarvTimeline::DefaultActor>();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->forceId(), 3);
    // The template stores the enum as a number: unitActorType 1 reads back as DontMove.
    EXPECT_EQ(actor->GetUnitActorType(), YarvTimeline::UnitActorType::DontMove);
    // No component of this type is in the template above, so its registration is checked by name.
    EXPECT_NE(engine::ComponentRegistry::Default().Find("TmlAssetHolder"), nullptr);
    engine::World::Reset();
}

TEST(TimelineInstallTest, AnimatedTemplatesCarryTheirAnimatorWithTheControllerItPlays) {
    engine::World::Reset();
    timeline::Install();
    // Capturing starts before the restore, so a warning from restoring, instantiating or playing
    // breaks the zero count at the end.
    engine::ScopedLogCapture log;
    auto restored = engine::RestoreTemplate(R"({"name": "Hero",
        "assets": [{"type": "AnimatorController", "name": "HeroCtrl", "fields": {
            "clips": [{"name": "attack", "length": 1.25}],
            "layers": [{"name": "Base Layer", "states": [{"name": "Idle"}, {"name": "Attack01", "clip": "attack"}]}]}}],
        "components": [{"type": "Animator", "fields": {"runtimeAnimatorController": {"$asset": "HeroCtrl"}}}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    // The copy is played, not the restored root, so the reference to the controller has to survive
    // instantiation too.
    engine::SceneObject* hero = engine::Instantiate(restored.root);
    auto* animator = hero->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    animator->Play("Attack01");
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Attack01");
    // 1.25 is the length of the clip "attack", which Attack01 names and Idle does not, so this
    // shows that the state found its clip by name.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1.25f);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u);
    engine::World::Reset();
}

TEST(TimelineInstallTest, TheScenesAssetHolderKeepsTheCamerasAndFormationRootItsAuthorSet) {
    engine::World::Reset();
    // The engine's camera components, which the holder's scene carries beside it.
    engine::RegisterUiComponents();
    engine::RegisterRenderComponents();
    timeline::Install();
    engine::ScopedLogCapture log;
    // A $node path starts below the root: "Brain/Main" is the child Main of the child Brain.
    auto restored = engine::RestoreTemplate(R"({"name": "Stage", "components": [{"type": "TmlAssetHolder", "fields": {
            "CamBrain": {"$node": "Brain"}, "RealCamera": {"$node": "Brain/Main"}, "FormationRoot": {"$node": "Formation"}}}],
        "children": [{"name": "Brain", "components": [{"type": "CameraBrain"}],
                      "children": [{"name": "Main", "components": [{"type": "Camera"}]}]},
                     {"name": "Formation"}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::SceneObject* stage = engine::Instantiate(restored.root);
    auto* holder = stage->GetComponent<YarvTimeline::TmlAssetHolder>();
    ASSERT_NE(holder, nullptr);
    engine::Transform* brain = stage->transform()->Find("Brain");
    ASSERT_NE(holder->CamBrain.Get(), nullptr);
    // brain was looked up under the copy, so a reference still pointing into the template would be
    // another object and fail here.
    EXPECT_EQ(holder->CamBrain->sceneObject(), brain->sceneObject()) << "the copy's own brain";
    ASSERT_NE(holder->RealCamera.Get(), nullptr);
    EXPECT_EQ(holder->RealCamera->sceneObject(), brain->Find("Main")->sceneObject());
    // The node Formation carries no listed component; this field resolves to the node's Transform,
    // while the two above resolve to a component on their node.
    EXPECT_EQ(holder->FormationRoot.Get(), stage->transform()->Find("Formation"));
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
    // Tracks and markers are kept in this registry, apart from the components looked up above.
    const auto& types = engine::TimelineTypeRegistry::Default();
    EXPECT_NE(types.FindTrack("YarvSegmentTrack"), nullptr);
    EXPECT_NE(types.FindMarker("ScriptMarker"), nullptr);
    EXPECT_NE(types.FindMarker("HitTimeMarker"), nullptr);

    // One entry goes in first, so that the empty check below can only pass if the clear really
    // ran.
    YarvTimeline::YarvTmlPool::ShaderNames[1] = "shader";
    // An ASSERT, because the next line calls through the slot and must not run if Install left it
    // unset.
    ASSERT_TRUE(LuaFramework::GameManagerReset::timelinePoolClear);
    LuaFramework::GameManagerReset::timelinePoolClear();
    EXPECT_TRUE(YarvTimeline::YarvTmlPool::ShaderNames.empty());
    engine::Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
