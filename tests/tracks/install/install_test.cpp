// What the tracks installer puts in place: every track family timelines may name, the runtime's among the
// game's, and the waypoint paths they ride.

#include <gtest/gtest.h>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/wiring/Slot.h"
#include "tracks/core/YarvPath.h"
#include "tracks/install/Install.h"

namespace {

// Timelines name their tracks by string, so a family that was not registered would show up only
// when such a timeline is built. Looking the names up here catches it early, and each name is
// printed on failure.
TEST(TracksInstallTest, TheRuntimesAndTheGamesFamiliesAreKnownByNameWithThePathsTheyRide) {
    engine::World::Reset();
    tracks::Install();
    const auto& types = engine::TimelineTypeRegistry::Default();
    for (const char* track :
         {"YarvTimeScaleV2Track", "YarvNestedTimelineTrack", "YarvAnimatorV2Track", "YarvHidePetsTrack",
          "YarvBattleMoveTrack", "YarvBattleMoveV2Track", "YarvReturnTrack", "YarvRotationTrack", "YarvTurnToTrack",
          "YarvTransformTweenTrack", "YarvTransformCtrlTrack", "YarvTrajectoryTrack", "MultilingualAudioTrack"})
        EXPECT_NE(types.FindTrack(track), nullptr) << track;
    // Restores a path from its text form. That needs the component type to be registered under its
    // name, which the installer has to have done before this line.
    auto path = engine::RestoreTemplate(R"({"name": "Rail", "components": [{"type": "TrajectoryPath",
        "fields": {"m_Looped": true, "m_Waypoints": [{"position": [0, 0, 0]}, {"position": [0, 0, 4], "roll": 30}]}}]})");
    ASSERT_NE(path.root, nullptr) << path.error;
    auto* rail = path.root->GetComponent<YarvTimeline::TrajectoryPath>();
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->m_Looped);
    ASSERT_EQ(rail->m_Waypoints.size(), 2u);
    // The roll is set on the second waypoint alone, so this also checks that the fields of one
    // waypoint stay apart from those of the next.
    EXPECT_EQ(rail->m_Waypoints[1].roll, 30.0f);
    // The installer filled slots that are shared by the whole program, so they are emptied for the
    // tests that follow.
    engine::Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
