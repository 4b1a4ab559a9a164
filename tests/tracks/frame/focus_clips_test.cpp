// The focus and path clip kinds of the virtual-camera track: who the battle focus works for and with which
// settings, the sphere focus's placement behind a group, and a path run that turns back at the far end.

#include <gtest/gtest.h>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "tests/tracks/frame/CameraFixture.h"
#include "tracks/frame/FocusClips.h"

namespace frametest {
namespace {

using nlohmann::json;
using YarvTimeline::YarvBattleFocusTrackData;
using YarvTimeline::YarvVirtualCamPathData;

// Matched as a substring of the logged error, so it has to follow the track's wording character by
// character.
const char* kNoFollowCamera = "无法获取到场景中的BattleVirtualCameraRoot下的虚拟相机！请确保运行环境正确！";

class FocusClipsTest : public CameraFixture {
protected:
    // GetFollowCamera is static and shared by all plays, so each test installs its own source
    // here. The camera stands at (0, 3, -10), off the owner's axis, so that aiming at the owner
    // gives a tilted view that can be told from the default.
    void SetUp() override {
        CameraFixture::SetUp();
        follow = Cam("FollowCam");
        follow->transform()->SetPosition({0, 3, -10});
        YarvBattleFocusTrackData::GetFollowCamera = [this] { return follow; };
    }
    // The installed function captures this fixture. It is cleared before the fixture goes, or a
    // later call would reach through a dangling pointer.
    void TearDown() override {
        YarvBattleFocusTrackData::GetFollowCamera = nullptr;
        CameraFixture::TearDown();
    }
    // A battle focus clip [0, 2) aimed at the owner.
    void PlayFocus(json fields, int ownerForce) {
        // Any targets the caller passed are overwritten, so each clip made here has exactly one.
        // The owner is cast after Make and before Play, which puts it in place by the time the
        // clip is entered.
        fields["targets"] = json::array({{{"target", {{"target", 0}}}, {"rootType", 0}}});
        engine::TimelineBuilder tb("t");
        tb.Track("YarvVirtualCamTrack", "cams").Clip("YarvBattleFocusTrackClip", 0, 2, "", json::object(), fields);
        Make(tb.Duration(3));
        Cast(Actor("Owner", ownerForce, {0, 0, 4}));
        ctrl->Play();
    }
    // Null means that no rig stands under the controller's object, which the tests read as a focus
    // that is not at work.
    engine::Transform* Rig() { return object->transform()->Find("DynamicCameraRig"); }

    engine::VirtualCamera* follow = nullptr;
};

// An owner of force 1 counts as home, 2 as enemy and 0 as neutral. Without onlyWorkForHome in the
// fields the focus serves home alone, so the first case does nothing. The enemy settings replace
// the clip's own for force 2 only; a neutral owner keeps the 30 of the clip.
TEST_F(FocusClipsTest, TheBattleFocusWorksForTheSidesItIsMadeForWithTheirSettings) {
    const json enemy = {
        {"focusFOV", 50}, {"updateAimPosPerFrame", true}, {"aimOffset", {0, 1, 0}}, {"targets", json::array()}};
    struct Case {
        const char* what;
        json fields;
        int ownerForce;
        bool works;
        float fov;
    } cases[] = {
        {"home only, enemy owner", {{"focusFOV", 30}}, 2, false, 0},
        {"home only, own owner", {{"focusFOV", 30}}, 1, true, 30},
        {"both sides, enemy settings, enemy owner",
         {{"onlyWorkForHome", false}, {"focusFOV", 30}, {"useNewParamForEnemy", true}, {"EnemyParam", enemy}},
         2,
         true,
         50},
        {"both sides, enemy settings, own owner",
         {{"onlyWorkForHome", false}, {"focusFOV", 30}, {"useNewParamForEnemy", true}, {"EnemyParam", enemy}},
         1,
         true,
         30},
        {"both sides, enemy settings, neutral owner",
         {{"onlyWorkForHome", false}, {"focusFOV", 30}, {"useNewParamForEnemy", true}, {"EnemyParam", enemy}},
         0,
         true,
         30},
    };
    // One brain serves all cases, so the override of the current case is read from the back of its
    // list.
    engine::CameraBrain* brain = Brain();
    for (const Case& c : cases) {
        PlayFocus(c.fields, c.ownerForce);
        At(0.5);
        auto* data = Data<YarvBattleFocusTrackData>();
        ASSERT_NE(data, nullptr) << c.what;
        EXPECT_EQ(Rig() != nullptr, c.works) << c.what;
        EXPECT_EQ(data->IsValid(), c.works) << c.what;
        if (c.works) {
            EXPECT_FLOAT_EQ(data->focusFOV, c.fov) << c.what;
            engine::VirtualCamera* vcam = data->virtualCamera.Get();
            ASSERT_NE(vcam, nullptr) << c.what;
            EXPECT_EQ(brain->overrides().back().camB.Get(), vcam) << c.what;
            // The lens does not get the authored angle itself but the one adapted by
            // CalculateAdaptiveFov, while focusFOV in the data keeps the authored number.
            EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, YarvGame::AdjustCameraFovCtrl::CalculateAdaptiveFov(c.fov));
            EXPECT_EQ(vcam->transform()->position(), follow->transform()->position()) << c.what;
            // An angle of 30 marks the cases that run on the clip's own settings and so have the
            // owner as target. The enemy settings carry an empty target list, which leaves no aim
            // to compare.
            if (c.fov == 30) {
                // Aimed at the owner, from where the follow camera stands.
                const glm::vec3 expected = glm::normalize(glm::vec3(0, 0, 4) - glm::vec3(0, 3, -10));
                EXPECT_NEAR(glm::length(vcam->transform()->forward() - expected), 0, 1e-4) << c.what;
            }
        } else {
            // A focus that does not work still holds an override, but with no camera in it.
            EXPECT_EQ(brain->overrides().back().camB.Get(), nullptr) << c.what;
        }
        At(2.5);
        // The rig is looked for only once the frame has ended, not straight after the leave.
        engine::World::Get().EndFrame();
        EXPECT_EQ(Rig(), nullptr) << c.what << ": the rig goes at leave";
        ctrl->Stop();
    }
}

// The first At falls inside the clip and the second past its end, so the missing camera is met on
// both occasions. The lower bound of 2 leaves room for further messages.
TEST_F(FocusClipsTest, WithoutAFollowCameraTheBattleFocusSaysSoAndDoesNothing) {
    YarvBattleFocusTrackData::GetFollowCamera = nullptr;
    Brain();
    PlayFocus(json::object(), 1);
    At(0.5);
    EXPECT_EQ(Rig(), nullptr);
    At(2.5);
    const auto errors = Errors();
    EXPECT_GE(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find(kNoFollowCamera) != std::string::npos; }),
              2)
        << "at entry and at leave";
    ctrl->Stop();
}

TEST_F(FocusClipsTest, ScriptsHandTheFollowCameraAndReadTheData) {
    Brain();
    {
        // The state lives in this inner block, and so does the whole play that calls back into it.
        // The script's assignment replaces the function SetUp installed.
        engine::LuaState lua;
        lua.PublishClasses();
        lua.SetGlobal("followCam", engine::LuaObject(follow));
        lua.DoString(R"(
            YarvBattleFocusTrackData.GetFollowCamera = function() return followCam end
            local d = YarvBattleFocusTrackData.New()
            homeOnly = d.onlyWorkForHome
            d.focusFOV = 42
            fov = d.focusFOV
            d.EnemyParam.focusFOV = 55
            enemyFov = d.EnemyParam.focusFOV
            local t = VirtualCamTargetSelectPlus.New()
            t.rootType = 3
            d.targets = { t }
            count = #d.targets
            root = d.targets[1].rootType
        )");
        EXPECT_EQ(lua.GetPath("enemyFov").AsNumber(), 55);
        EXPECT_EQ(lua.GetPath("count").AsNumber(), 1);
        EXPECT_EQ(lua.GetPath("root").AsNumber(), 3);
        EXPECT_TRUE(lua.GetPath("homeOnly").AsBool());
        EXPECT_EQ(lua.GetPath("fov").AsNumber(), 42);
        // The numbers set in the script belong to its own data object, so this clip still runs
        // with its authored 30.
        PlayFocus({{"focusFOV", 30}}, 1);
        At(0.5);
        ASSERT_NE(Rig(), nullptr) << "the script's follow camera serves the clip";
        EXPECT_EQ(Data<YarvBattleFocusTrackData>()->virtualCamera->transform()->position(),
                  follow->transform()->position());
        ctrl->Stop();
        // The script's function goes before its state does.
        YarvBattleFocusTrackData::GetFollowCamera = nullptr;
    }
}

// Assigning an empty table from a script empties the list of the running play. If that write went
// into a list shared with the clip, the second play would start with no targets at all.
TEST_F(FocusClipsTest, AScriptsTargetsAreThePlaysOwnNotTheClips) {
    Brain();
    PlayFocus({{"focusFOV", 30}}, 1);
    At(0.5);
    auto* first = Data<YarvBattleFocusTrackData>();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->targets->size(), 1u);
    {
        engine::LuaState lua;
        lua.PublishClasses();
        lua.SetGlobal("d", engine::LuaObject(first));
        lua.DoString("d.targets = {}");
    }
    EXPECT_TRUE(first->targets->empty());
    ctrl->Stop();
    ctrl->Play();
    At(0.5);
    // The data is fetched again because the second play works on its own data, not on the object
    // the script changed.
    auto* second = Data<YarvBattleFocusTrackData>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->targets->size(), 1u) << "the clip still aims at its own targets";
    ctrl->Stop();
}

TEST_F(FocusClipsTest, TheSphereFocusStandsBehindTheGroupAlongTheBrainsView) {
    // Owner and target stand at z -2 and 2, so the group's centre is the origin and its radius is
    // 2.
    engine::CameraBrain* brain = Brain();
    // The brain looks along +x.
    brain->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0, 90, 0))));
    engine::VirtualCamera* cam = Cam("SphereCam");
    engine::TimelineBuilder tb("t");
    const json targets = json::array({{{"target", {{"target", 0}}}}, {{"target", {{"target", 1}}}}});
    tb.Track("YarvVirtualCamTrack", "cams")
        .Clip("YarvVirtualCamSphereFocusClip", 0, 2, "", json::object(),
              {{"VirtualCamera", "SphereCam"}, {"targets", targets}, {"outterRadius", 3}, {"offsetOfWY", 1}});
    Make(tb.Duration(3));
    Cast(Actor("Owner", 1, {0, 0, -2}), Actor("Target", 2, {0, 0, 2}));
    ctrl->Play();
    At(0.5);
    // Radius 2 and 3 beyond it: 5 back from the centre against the view, raised by 1.
    EXPECT_NEAR(glm::length(cam->transform()->position() - glm::vec3(-5, 1, 0)), 0, 1e-4);
    // The camera takes over the brain's direction as it is. Looking at the centre from a height of
    // 1 would tilt the view slightly down, and this check would fail.
    EXPECT_NEAR(glm::length(cam->transform()->forward() - glm::vec3(1, 0, 0)), 0, 1e-4);
    EXPECT_EQ(brain->overrides().back().camB.Get(), cam);
    ctrl->Stop();
}

// The direction of a run depends on where the dolly stands when the clip is entered. With three
// waypoints the positions go from 0 to 2, so 0.5 into a 2 second clip from the far end gives 2 -
// 0.25 * 2 = 1.5. The second clip finds the dolly at 0 and therefore runs up, reaching 1 at 3.0.
TEST_F(FocusClipsTest, APathRunStartedAtTheFarEndRunsBackAndTheNextRunsForward) {
    Brain();
    engine::VirtualCamera* cam = Cam("DollyCam");
    auto* dolly = cam->sceneObject()->AddComponent<engine::TrackedDolly>();
    engine::SceneObject* pathObject = engine::SceneObject::Create("Path");
    auto* path = pathObject->AddComponent<engine::CameraPath>();
    path->m_Waypoints = {{0, 0, 0}, {0, 0, 5}, {5, 0, 5}};
    dolly->m_PathPosition = path->MaxPos();

    const json fields = {{"virtualCameraTarget", {{"target", 2}, {"index", 0}}},
                         {"virtualCamPathTarget", {{"target", 2}, {"index", 1}}}};
    engine::TimelineBuilder tb("t");
    tb.Track("YarvVirtualCamTrack", "cams")
        .Clip("YarvVirtualCamPathClip", 0, 2, "YarvVirtualCamPathData", fields)
        .Clip("YarvVirtualCamPathClip", 2, 2, "YarvVirtualCamPathData", fields);
    Make(tb.Duration(5));
    // The clips pick camera and path by their index in this list, 0 and 1, so the order matters,
    // and it is filled before Play for the first entry to find them.
    ctrl->actors = {engine::Handle<engine::SceneObject>(cam->sceneObject()),
                    engine::Handle<engine::SceneObject>(pathObject)};
    ctrl->Play();
    At(0.5);
    EXPECT_EQ(dolly->m_Path.Get(), path);
    EXPECT_FLOAT_EQ(dolly->m_PathPosition, 1.5f) << "a quarter of the way back";
    Run(1.95);
    At(2.0);
    EXPECT_FLOAT_EQ(dolly->m_PathPosition, 0.0f) << "left at the start it ran to";
    At(3.0);
    EXPECT_FLOAT_EQ(dolly->m_PathPosition, 1.0f) << "the next run goes forward";
    // The second clip ended at 4, so this reads the position it left behind, the far end.
    At(4.5);
    EXPECT_FLOAT_EQ(dolly->m_PathPosition, 2.0f);
    ctrl->Stop();

    // A camera without a body gets one that does not lag along the path.
    engine::VirtualCamera* bare = Cam("BareCam");
    // The same timeline is made again, with only the camera at index 0 exchanged. The new body
    // starts at 0, so halfway through the clip it stands at 1.
    Make(tb.Duration(5));
    ctrl->actors = {engine::Handle<engine::SceneObject>(bare->sceneObject()),
                    engine::Handle<engine::SceneObject>(pathObject)};
    ctrl->Play();
    At(1.0);
    auto* added = bare->GetBody<engine::TrackedDolly>();
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(added->m_ZDamping, 0.0f);
    EXPECT_FLOAT_EQ(added->m_PathPosition, 1.0f);
    ctrl->Stop();
}

}  // namespace
}  // namespace frametest
