/*
 * Checks how a camera focus clip moves the camera's parent to a target, holds it there and brings
 * it back. Start builds the timeline and the scene and begins playing; XAt then jumps to a time
 * and reports the position written by that jump, if there was one. The recording camera keeps both
 * the current position and the list of writes, so a held position can be told from one that is
 * written again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/VirtualCameras.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/CameraFocusTrack.h"

namespace trackstest {
namespace {

// The parent's position as a stored value, with every write noted.
struct RecCamera : YarvTimeline::DefaultCameraModule {
    RecCamera() : DefaultCameraModule(nullptr, nullptr) {}
    // With the focus at x = 12, half the way from this start is 7, the value the steps below look
    // for.
    glm::vec3 pos{2.0f, 0.0f, 0.0f};
    std::vector<glm::vec3> writes;
    // Not owned; Start sets it again after each world reset, which removes the earlier camera
    // object.
    engine::VirtualCamera* vcam = nullptr;
    glm::vec3 positionOfParent() const override { return pos; }
    void SetPositionOfParent(const glm::vec3& p) override {
        pos = p;
        writes.push_back(p);
    }
    engine::VirtualCamera* GetActiveVirtualCamera() override { return vcam; }
};

struct CameraEnv : RecEnv {
    RecCamera camera;
    YarvTimeline::ICameraModule* CameraModule() override { return &camera; }
};

class CameraFocusTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        cameraEnv = std::make_shared<CameraEnv>();
        env = cameraEnv;
        YarvTimeline::YarvTimelineCtrl::SetEnv(cameraEnv);
    }
    // A 1 s clip from 0 on a 2 s timeline, focusing on an owner at (12, 0, 0).
    void Start(float min, float max, bool withParent = true) {
        engine::TimelineBuilder tb("t");
        tb.Track("YarvCameraFocusTrack", "focus")
            .Clip("YarvCameraFocusClip", 0, 1, "YarvCameraFocusData",
                  {{"focusDuration", {{"min", min}, {"max", max}}}, {"TargetPos", 0}});
        Make(tb.Duration(2));
        // The rig is the parent being moved; without it the virtual camera sits at the top of the
        // scene and there is nothing to move.
        engine::SceneObject* rig = engine::SceneObject::Create("Rig");
        engine::SceneObject* vc = engine::SceneObject::Create("VCam", withParent ? rig->transform() : nullptr);
        camera().vcam = vc->AddComponent<engine::VirtualCamera>();
        engine::SceneObject* owner = engine::SceneObject::Create("Owner");
        owner->AddComponent<YarvTimeline::DefaultActor>();
        owner->transform()->SetPosition({12.0f, 0.0f, 0.0f});
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->Play();
    }
    // The x written at that time (to a thousandth), none when nothing was written.
    std::optional<float> XAt(double t) {
        // Compares the number of writes, not the position, so writing the same value again still
        // counts as a write.
        const size_t before = camera().writes.size();
        At(t);
        if (camera().writes.size() == before) return std::nullopt;
        return std::round(camera().writes.back().x * 1000.0f) / 1000.0f;  // steps of 32-bit time
    }
    RecCamera& camera() { return cameraEnv->camera; }
    std::shared_ptr<CameraEnv> cameraEnv;
};

TEST_F(CameraFocusTest, ParentTravelsToTheFocusHoldsAndTravelsBack) {
    using X = std::optional<float>;
    // The clip lasts 1 s. With 0.2 to 0.8 the way there is half done at 0.1 (x = 7), 12 is written
    // once and then held, and at 0.9 the way back is half done (7 again). An empty range from 0 to
    // 0 moves nothing. With 0 to 0.5 the focus is reached at once and 0.75 is half-way back.
    struct Case {
        float min, max;
        std::vector<std::pair<double, X>> steps;  // time, x written (none: nothing written)
    } cases[] = {
        {0.2f, 0.8f, {{0.1, 7.0f}, {0.5, 12.0f}, {0.8, std::nullopt}, {0.9, 7.0f}}},
        {0.0f, 0.0f, {{0.1, std::nullopt}, {0.5, std::nullopt}, {0.9, std::nullopt}}},
        {0.0f, 0.5f, {{0.1, 12.0f}, {0.75, 7.0f}}},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        // Brings the start position back to x = 2 and empties the writes; the camera pointer stays
        // null until Start fills it.
        cameraEnv->camera = RecCamera();
        Start(c.min, c.max);
        for (const auto& [t, x] : c.steps) EXPECT_EQ(XAt(t), x) << c.min << "," << c.max << " at " << t;
        // This write is expected in every case, even for the empty range that moved nothing during
        // the clip.
        EXPECT_EQ(XAt(1.5), 2.0f) << "the leave puts the parent back";
        ctrl->Stop();
    }
}

TEST_F(CameraFocusTest, PausedTimelineHoldsAndStopMidClipRestores) {
    Start(0.2f, 0.8f);
    EXPECT_EQ(XAt(0.5), 12.0f);
    ctrl->Pause(true);
    // The same time is asked for twice: nothing may be written while paused, and the 7 of the way
    // back appears only after resuming.
    EXPECT_EQ(XAt(0.9), std::nullopt);
    ctrl->Pause(false);
    EXPECT_EQ(XAt(0.9), 7.0f);
    ctrl->Stop();
    // The stop comes at 0.9, inside the clip, so the restore cannot depend on the clip having been
    // left first.
    EXPECT_FLOAT_EQ(camera().pos.x, 2.0f);
}

TEST_F(CameraFocusTest, WithoutACameraParentTheCameraIsLeftAlone) {
    // Opened before Start, since Start already begins playing.
    engine::ScopedLogCapture cap;
    Start(0.2f, 0.8f, false);
    At(0.5);
    At(1.5);
    ctrl->Stop();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[YarvCameraFocusMixer]no camera parent node"));
    // Holds for the leave at 1.5 and the stop too: with no parent there is no recorded position to
    // put back.
    EXPECT_TRUE(camera().writes.empty());
}

}  // namespace
}  // namespace trackstest
