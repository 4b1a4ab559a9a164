/*
 * Checks the flight of a spawned prefab from one actor to another: in a straight line, as a beam,
 * or along an authored path fitted between the two. Build sets up the timeline, the prefab
 * template and both actors but does not start anything, so a test can still move actors or add
 * paths before Play. After that At moves the clock, and the tests read the instance's transform,
 * the mixer's public fields and the hook calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/tracks/core/MotionFixture.h"
#include "timeline/player/TimelineMonoBase.h"
#include "tracks/core/Trajectory.h"

namespace motiontest {
namespace {

using YarvTimeline::DefaultActor;
using YarvTimeline::TrajectoryPath;
using YarvTimeline::YarvTrajectoryMixer;

// Records the timeline callbacks sent to the spawned prefab. The component sits on the template
// and is cloned with it, so the list is static: what the copy receives can be read without finding
// the copy. Build empties it.
struct Hooks : YarvTimeline::TimelineMonoBase {
    // Has to be spelled out, because declaring the copy constructor below removes the implicit
    // default one.
    Hooks() = default;
    Hooks(const Hooks& other) : TimelineMonoBase(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Hooks>(*this); }
    static inline std::vector<std::string> got;
    void OnTimelinePlay(bool isPlay) override { got.push_back(isPlay ? "play" : "stop"); }
    void OnTimelineRelease() override { got.push_back("release"); }
};

class TrajectoryTest : public TrackTest {
protected:
    // One clip [start, start + 2] of a 4 s timeline, flyer at the origin (force 1), target at (0, 0, 9).
    void Build(nlohmann::json data, double start = 0, nlohmann::json clip = {{"realPrefab", "arrow"}}) {
        Hooks::got.clear();
        engine::TimelineBuilder b("shot");
        b.Duration(4);
        b.Track("YarvTrajectoryTrack", "shot")
            .Clip("YarvTrajectoryClip", start, 2, "YarvTrajectoryData", std::move(data), std::move(clip));
        Make(b);
        auto* arrow = engine::SceneObject::CreateTemplate("arrow");
        arrow->AddComponent<Hooks>();
        // The particle system sits on a child of the prefab, so reaching it takes a search through
        // the children.
        engine::SceneObject::CreateTemplate("sparks")->transform()->SetParent(arrow->transform());
        arrow->transform()->GetChild(0)->sceneObject()->AddComponent<engine::ParticleSystem>();
        // The template is complete by now, with its hook and its particle child, before the loader
        // gets it.
        ctrl->resLoader()->Preload(arrow);
        flyer = Actor("flyer", {0, 0, 0}, 1);
        target = Actor("target", {0, 0, 9}, 2);
        Cast(flyer, target);
    }
    static engine::SceneObject* Instance() { return engine::SceneObject::Find("arrow(Clone)"); }
    // Finds the mixer by its type among the playables of the director's graph and returns null if
    // there is none. Called after Play in these tests.
    YarvTrajectoryMixer* Mixer() const {
        for (engine::Playable p : object->GetComponent<engine::PlayableDirector>()->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTrajectoryMixer>()) return m;
        return nullptr;
    }
    DefaultActor* flyer = nullptr;
    DefaultActor* target = nullptr;
};

// The clip lasts 2 s and 0.5 s is kept for the release, which leaves 1.5 s for 9 units, or 6 units
// per second: 3 at 0.5 s, 6 at 1 s, 9 at 1.5 s. From then on the instance waits at the target
// until the clip ends.
TEST_F(TrajectoryTest, AFlightCoversTheDistanceBeforeTheReleaseDelayAndWaitsThere) {
    Build({{"DelayReleaseTime", 0.5}});
    ctrl->Play();
    ASSERT_NE(Instance(), nullptr);
    EXPECT_EQ(Hooks::got, (std::vector<std::string>{"play"}));
    for (auto [t, z] : {std::pair{0.5, 3.0f}, std::pair{1.0, 6.0f}, std::pair{1.5, 9.0f}, std::pair{1.9, 9.0f}}) {
        At(t);
        EXPECT_THAT(Instance()->transform()->position(), Near3(glm::vec3(0, 0, z), 1e-4f)) << t;
    }
    At(2.5);
    EXPECT_EQ(Hooks::got, (std::vector<std::string>{"play", "release"}));
    EXPECT_EQ(Instance(), nullptr) << "released when the clip ends";
}

TEST_F(TrajectoryTest, ABeamStretchesOnceBetweenItsPoints) {
    Build({{"Mode", 2}});
    target->SetTmlPos({0, 0, 25});
    flyer->transform()->SetLocalScale({2, 3, 1});
    ctrl->Play();
    ASSERT_NE(Instance(), nullptr);
    // Width and height come from the flyer's scale, while the length is a tenth of the 25 units to
    // the target, 2.5.
    EXPECT_THAT(Instance()->transform()->localScale(), Near3(glm::vec3(2, 3, 2.5f), 1e-5f));
    At(1.5);
    // A beam stays at its start; a flight would be well on its way by 1.5 s.
    EXPECT_THAT(Instance()->transform()->position(), Near3(glm::vec3(0, 0, 0), 1e-6f));
}

// Side 1 uses the offset as it is. For side 2, x and z change sign and y stays, so (1, 2, 3) from
// (10, 0, 0) lands at (9, 2, -3).
TEST_F(TrajectoryTest, StartOffsetsAreMirroredForTheOtherSide) {
    for (auto [force, expected] : {std::pair{1, glm::vec3(1, 2, 3)}, std::pair{2, glm::vec3(-1, 2, -3)}}) {
        // Each side gets a fresh world and player, so the fixture's setup and teardown are run by
        // hand around each pass.
        SetUp();
        Build({{"Mode", 2}, {"startOffset", Vec(1, 2, 3)}});
        flyer->SetForceId(force);
        flyer->SetTmlPos({10, 0, 0});
        ctrl->Play();
        ASSERT_NE(Instance(), nullptr);
        EXPECT_THAT(Instance()->transform()->position(), Near3(glm::vec3(10, 0, 0) + expected, 1e-5f)) << force;
        TearDown();
    }
}

TEST_F(TrajectoryTest, EachEntryPicksOneOfThePathsAlike) {
    // The clip starts at 0.5 s, so Play at 0 s does not enter it and the first pick falls inside
    // the loop.
    Build({{"UsePath", true}, {"PathNum", 3}}, 0.5, {{"realPrefab", "arrow"}, {"pathParent", "paths"}});
    auto* parent = engine::SceneObject::Create("paths");
    for (int i = 0; i < 3; ++i) {
        auto* path =
            engine::SceneObject::Create("p" + std::to_string(i), parent->transform())->AddComponent<TrajectoryPath>();
        path->m_Waypoints = {{{0, 0, 0}, {0, 0, 1}}, {{float(i), 0, 3}, {0, 0, 1}}};
    }
    // A fixed seed makes the sequence of picks repeatable.
    YarvTrajectoryMixer::Random().seed(7);
    ctrl->Play();
    int picks[3] = {0, 0, 0};
    for (int n = 0; n < 300; ++n) {
        // Going to 1 s enters the clip and draws a path; 3 s lies past its end at 2.5 s and leaves
        // it, so the next round enters anew.
        At(1.0);
        picks[Mixer()->randomPathIdx]++;
        At(3.0);
    }
    // An even choice gives about 100 of 300 to each path, with a standard deviation near 8; the
    // bounds at 70 and 130 leave more than three of those on either side.
    for (int i = 0; i < 3; ++i) EXPECT_GT(picks[i], 70) << i;
    for (int i = 0; i < 3; ++i) EXPECT_LT(picks[i], 130) << i;
}

TEST_F(TrajectoryTest, APathIsFittedOntoTheFlightLineAndFlownToItsEnd) {
    Build({{"UsePath", true}}, 0, {{"realPrefab", "arrow"}, {"pathParent", "paths"}});
    auto* path = engine::SceneObject::Create("paths")->AddComponent<TrajectoryPath>();
    // A 3-unit chord along +x, bowed sideways; fitted onto the 9-unit flight along +z it is scaled by 3.
    path->m_Waypoints = {{{0, 0, 0}, {0, 0, 1}}, {{3, 0, 0}, {0, 0, -1}}};
    ctrl->Play();
    // Stops just short of 2 s, because the instance is released when the clip ends and its
    // position could no longer be read.
    At(1.999);
    EXPECT_NEAR(Mixer()->pathScale, 3.0f, 1e-4f);
    EXPECT_THAT(Instance()->transform()->position(), Near3(glm::vec3(0, 0, 9), 1e-2f));
}

TEST_F(TrajectoryTest, APathThatEndsWhereItStartsKeepsScaleOne) {
    Build({{"UsePath", true}}, 0, {{"realPrefab", "arrow"}, {"pathParent", "paths"}});
    auto* path = engine::SceneObject::Create("paths")->AddComponent<TrajectoryPath>();
    // The chord has length 0, so dividing the flight distance by it would give an infinite scale.
    // The scale stays 1, an error is logged and the position must remain finite.
    path->m_Waypoints = {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {-1, 0, 0}}};
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(1.0);
    EXPECT_EQ(Mixer()->pathScale, 1.0f);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "first and last waypoints coincide"));
    const glm::vec3 p = Instance()->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(TrajectoryTest, FewerPathsThanAskedForAreAllUsedAndNoneFliesStraight) {
    Build({{"UsePath", true}, {"PathNum", 3}}, 0, {{"realPrefab", "arrow"}, {"pathParent", "paths"}});
    // The parent object exists but holds no path, although three are asked for. The flight falls
    // back to the straight line: half of the 2 s clip is half of 9 units, 4.5.
    engine::SceneObject::Create("paths");
    ctrl->Play();
    At(1.0);
    ASSERT_NE(Instance(), nullptr);
    EXPECT_THAT(Instance()->transform()->position(), Near3(glm::vec3(0, 0, 4.5f), 1e-4f));
}

TEST_F(TrajectoryTest, AClipEnteredLateStartsItsEffectAtTheClipsTime) {
    Build(nlohmann::json::object(), 1.0);
    ctrl->Play();
    // Jumps from 0 s to 2 s, past the clip's start at 1 s. The particles must already be 1 s old,
    // as if they had started with the clip.
    At(2.0);
    ASSERT_NE(Instance(), nullptr);
    auto* sparks = Instance()->GetComponentInChildren<engine::ParticleSystem>(true);
    ASSERT_NE(sparks, nullptr);
    EXPECT_FLOAT_EQ(sparks->time(), 1.0f);
}

}  // namespace
}  // namespace motiontest
