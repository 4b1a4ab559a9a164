// The path track: one object at the weighted point between the clips that play and cross-fade, the path
// moved into the caster's space, the opt-out mask, and the pose given back.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/TrackMask.h"
#include "tracks/core/YarvPath.h"
#include "tracks/effect/PathTrack.h"

namespace frametest {
namespace {

using nlohmann::json;
using YarvTimeline::YarvPath;
using Units = YarvTimeline::YarvPathBase::PositionUnits;

// The first four values are seconds on the timeline. What the position means depends on the units:
// 0.5 is half the path when normalized, while 5 with units 1 is a distance, also half of a path 10
// long.
struct ClipSpec {
    double start, duration, easeIn, easeOut;
    float position;
    int units = 2;  // normalized
};

// Tests pass the owner to Play, while the target is a member that stays null unless a test selects
// it.
class PathTrackTest : public FrameTest {
protected:
    // A path of straight legs through the points (looped: back to the first).
    static YarvPath* Path(std::vector<glm::vec3> points, bool looped, glm::vec3 at = glm::vec3(0.0f)) {
        engine::SceneObject* o = engine::SceneObject::Create("Path");
        o->transform()->SetPosition(at);
        auto* path = o->AddComponent<YarvPath>();
        path->m_Looped = looped;
        // Zero tangents make the legs straight, which lets the tests work out points by simple
        // proportion.
        for (const glm::vec3& p : points) path->m_Waypoints.push_back({p, glm::vec3(0.0f), 0.0f});
        // Called after the fields are filled, because the path is changed directly and not through
        // an editor.
        path->OnValidate();
        return path;
    }
    // The default spot has y = 7 while the paths lie flat, so an object that was never moved can't
    // pass for one on the path.
    static engine::SceneObject* Mover(glm::vec3 at = {0, 7, 0}, const char* name = "Mover") {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(at);
        return o;
    }
    // `under` goes below the player, where the track's reference finds it even while inactive.
    void Play(const std::vector<ClipSpec>& clips, json track, engine::SceneObject* owner,
              engine::SceneObject* under = nullptr) {
        engine::TimelineBuilder tb("t");
        // Refers to the path by the object name that the Path helper gives.
        track["path"] = "Path";
        auto t = tb.Track("YarvPathTrack", "path");
        for (auto& [k, v] : track.items()) t.Field(k, v);
        for (const ClipSpec& c : clips)
            t.Clip("YarvPathClip", c.start, c.duration, "YarvPathData",
                   {{"positionUnits", c.units}, {"position", c.position}})
                .Ease(c.easeIn, c.easeOut);
        Make(tb.Duration(10));
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        // Has to be done before the play starts, when the track looks up its objects.
        if (under) under->transform()->SetParent(object->transform());
        ctrl->Play();
    }
    // The expected point is computed from the path where it lies now, so this checks the place
    // along the path only. Whether the path itself was moved correctly is checked separately by
    // the tests.
    static void ExpectAt(engine::SceneObject* o, YarvPath* path, float normalized, const std::string& what) {
        const glm::vec3 expected = path->EvaluatePositionAtUnit(normalized, Units::Normalized);
        EXPECT_NEAR(glm::length(o->transform()->position() - expected), 0, 1e-4) << what << " at " << normalized;
    }

    engine::SceneObject* target = nullptr;
};

// The blend is a weighted sum of the clips' positions, with missing weight counting as the path's
// start. On the open path 0.25 * 0.9 + 0.75 * 0.1 = 0.3. On the loop the short way is over the
// end, so 0.1 counts as 1.1: 0.225 + 0.825 = 1.05, which wraps to 0.05. A single clip at half
// weight gives 0.5 * 0.8 = 0.4.
TEST_F(PathTrackTest, TheObjectSitsAtTheWeightedPointOfTheClipsThatPlay) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    struct Case {
        const char* what;
        bool looped;
        std::vector<ClipSpec> clips;
        double at;
        float expected;
    } cases[] = {
        {"one clip at weight 1, 5 along 10", false, {{0, 2, 0, 0, 5, 1}}, 0.5, 0.5f},
        // From fades out (0.25 left, u 0.9) while to fades in (0.75, u 0.1).
        {"cross-fade over the loop's end", true, {{0, 2, 0, 1, 0.9f}, {1, 2, 1, 0, 0.1f}}, 1.75, 0.05f},
        {"cross-fade on an open path", false, {{0, 2, 0, 1, 0.9f}, {1, 2, 1, 0, 0.1f}}, 1.75, 0.3f},
        {"one clip fading in, first half", false, {{0, 4, 2, 0, 0.8f}}, 1.0, 0.4f},
        {"one clip fading out, second half", false, {{0, 4, 0, 2, 0.8f}}, 3.5, 0.2f},
        {"no clip: the path's start", false, {{0, 1, 0, 0, 0.8f}}, 5.0, 0.0f},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        YarvPath* path = c.looped ? Path(square, true) : Path({{0, 0, 0}, {10, 0, 0}}, false);
        engine::SceneObject* mover = Mover();
        Play(c.clips, json::object(), mover);
        At(c.at);
        ExpectAt(mover, path, c.expected, c.what);
        ctrl->Stop();
    }
}

TEST_F(PathTrackTest, ALeaveSnapsToTheFirstWaypointAndTheStopGivesThePoseBack) {
    YarvPath* path = Path({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, false, {0, 0, 100});
    engine::SceneObject* owner = Mover({3, 0, 0}, "Caster");
    engine::SceneObject* mover = Mover({0, 7, 0});
    // The clips cover [0, 1) and [2, 3), which leaves a gap for the step to 1.5.
    Play({{0, 1, 0, 0, 0.75f}, {2, 1, 0, 0, 0.25f}},
         {{"controlType", 1},
          {"controlledObject", "Mover"},
          {"resetOnFinish", true},
          {"controlRotation", true},
          {"spaceSelect", {{"space", 0}, {"actorSpace", {{"target", 0}}}}}},
         owner);
    // The path was moved onto the owner at the track's start.
    EXPECT_EQ(path->transform()->position(), glm::vec3(3, 0, 0));
    At(0.5);
    ExpectAt(mover, path, 0.75f, "first clip");
    EXPECT_EQ(mover->transform()->rotation(), path->EvaluateOrientationAtUnit(0.75f, Units::Normalized));
    // In the gap the object goes to the first waypoint; it neither stays at 0.75 nor returns to
    // its own place, which happens only at the stop.
    At(1.5);
    EXPECT_NEAR(glm::length(mover->transform()->position() - path->EvaluatePositionAtUnit(0, Units::PathUnits)), 0,
                1e-4);
    At(2.5);
    ExpectAt(mover, path, 0.25f, "second clip");
    ctrl->Stop();
    EXPECT_EQ(mover->transform()->position(), glm::vec3(0, 7, 0));
}

// Timing 0 seats the path when the play starts, 1 at the first clip's entry and 2 at each entry.
// The step to 0.5 separates 0 from the others, and moving the caster to x = 5 between the clips
// separates 2 from 1.
TEST_F(PathTrackTest, EveryClipStartSeatsThePathOnTheCasterAtEachEntry) {
    struct Case {
        int timing;
        glm::vec3 atSecondClip;
    } cases[] = {{0, {1, 0, 0}}, {1, {1, 0, 0}}, {2, {5, 0, 0}}};
    for (const Case& c : cases) {
        engine::World::Reset();
        YarvPath* path = Path({{0, 0, 0}, {10, 0, 0}}, false);
        engine::SceneObject* owner = Mover({1, 0, 0}, "Caster");
        // Sets the fixture's member as well, because Play hands that to the controller as the
        // target the track selects.
        engine::SceneObject* mover = target = Mover();
        Play({{1, 1, 0, 0, 0.5f}, {3, 1, 0, 0, 0.5f}}, {{"initTiming", c.timing}, {"targetSelect", {{"target", 1}}}},
             owner);
        At(0.5);
        EXPECT_EQ(path->transform()->position(), c.timing == 0 ? glm::vec3(1, 0, 0) : glm::vec3(0.0f)) << c.timing;
        At(1.5);
        EXPECT_EQ(path->transform()->position(), glm::vec3(1, 0, 0)) << c.timing;
        ExpectAt(mover, path, 0.5f, "the target moves along the path");
        owner->transform()->SetPosition({5, 0, 0});
        At(3.5);
        EXPECT_EQ(path->transform()->position(), c.atSecondClip) << c.timing;
        ctrl->Stop();
    }
}

TEST_F(PathTrackTest, AnObjectThatOptsOutIsNeverMovedActivatedOrReset) {
    struct Case {
        int controlType;
        bool masked;
    } cases[] = {{0, true}, {1, true}, {1, false}};
    for (const Case& c : cases) {
        engine::World::Reset();
        YarvPath* path = Path({{0, 0, 0}, {10, 0, 0}}, false);
        engine::SceneObject* mover = Mover({0, 7, 0});
        if (c.masked) mover->AddComponent<YarvTimeline::TrackMask>()->mask = YarvTimeline::TrackMaskEnum::Path;
        // The controlled object starts switched off, so that its activation by the track can be
        // seen; the owner case starts switched on.
        mover->SetActive(c.controlType == 0);
        Play({{0, 1, 0, 0, 0.5f}},
             {{"controlType", c.controlType}, {"controlledObject", "Mover"}, {"resetOnFinish", true}}, mover, mover);
        At(0.5);
        EXPECT_EQ(mover->activeSelf(), c.controlType == 0 || !c.masked) << c.controlType << c.masked;
        if (!c.masked) ExpectAt(mover, path, 0.5f, "an object that takes part");
        // Moved by hand in the middle of the clip. An object that opts out must still be there
        // after another step and the stop, while one that takes part is put back to its place
        // before the play, y = 7.
        mover->transform()->SetPosition({0, 8, 0});
        At(0.7);
        ctrl->Stop();
        const glm::vec3 expected = c.masked ? glm::vec3(0, 8, 0) : glm::vec3(0, 7, 0);
        EXPECT_EQ(mover->transform()->position(), expected) << c.controlType << c.masked;
    }
}

}  // namespace
}  // namespace frametest
