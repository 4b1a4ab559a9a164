#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/install/Install.h"
#include "timeline/player/YarvTimelineCtrl.h"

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

}  // namespace
