// The tracks/ rows of the reachability check (Rows.h): the waypoint paths tracks ride, the component that
// plays animator-driven timelines, and the track members the scripts call.

#include <gtest/gtest.h>

#include "tests/app/reachable/Rows.h"
#include "tracks/core/YarvPath.h"

namespace reachable {

namespace {

using namespace YarvTimeline;
using Root = engine::SceneObject;

template <class P>
ComponentRow PathRow(const char* type) {
    return {
        .type = type,
        .fields =
            {
                {"m_Resolution", "12", [](auto& c, Root&) { EXPECT_EQ(As<P>(c).m_Resolution, 12); }},
                {"m_Looped", "true", [](auto& c, Root&) { EXPECT_TRUE(As<P>(c).m_Looped); }},
                {"m_Waypoints",
                 R"([{"position": [0, 0, 0], "tangent": [0, 0, 1]}, {"position": [0, 2, 4], "tangent": [1, 0, 0], "roll": 30}])",
                 [](auto& c, Root&) {
                     const auto& points = As<P>(c).m_Waypoints;
                     ASSERT_EQ(points.size(), 2u);
                     EXPECT_EQ(points[0].tangent, glm::vec3(0, 0, 1));
                     EXPECT_EQ(points[1].position, glm::vec3(0, 2, 4));
                     EXPECT_FLOAT_EQ(points[1].roll, 30.0f);
                 }},
                {"m_Appearance", "", nullptr, "drawn by the authoring tool only; nothing at run time reads it"},
            },
    };
}

}  // namespace

ComponentRows TracksComponentRows() {
    return {
        PathRow<YarvPath>("YarvPath"),
        PathRow<TrajectoryPath>("TrajectoryPath"),
        // Its owner, target and actors are handed over by whoever plays it, never saved.
        {.type = "TimelineCtrlWithAnimator"},
    };
}

ScriptRows TracksScriptRows() {
    return {
        {"MultilingualAudioTrack", {"New", "CreateTrackMixer", "SetAudioStopOnDestroy", "GetSoundType"}},
        {"YarvSegmentTrack", {"New", "CreateTrackMixer"}},
        {"TimelineCtrlWithAnimator", {"PlayTimeLine", "owner", "target", "actors", "resLoader"}},
    };
}

}  // namespace reachable
