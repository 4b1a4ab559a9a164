/*
 * Drives the notice screens frame by frame with a manual clock and compares their pages,
 * materials, captions, draws and gesture callbacks with worked values. MeshNotice is filled
 * through AddResource and begins its slide show after OnUpdateResourceFinish, while
 * CityNoticeScreenCtrl plays a video and draws captions into textures. Hits are decided by a ray
 * from the scene camera, so screens that take input are placed on the ray through the middle of a
 * 1000 by 500 display. Gestures, cameras, pools and input are shared by the whole process, so the
 * fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "scene/camera/CameraModule.h"
#include "scene/input/GesturePackage.h"
#include "tests/support/ManualClock.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui_widgets/widgets/CityNotice.h"

namespace {

using engine::SceneObject;
using namespace YarvGame::UI;

class CityNoticeTest : public ::testing::Test {
protected:
    // The size must stay 1000 by 500, because Screen() and the taps both take {500, 250} as the
    // centre. The shader declares the properties the tests rely on, and Em() reads one of them
    // back.
    void SetUp() override {
        Clean();
        engine::Screen::SetSize(1000, 500);
        engine::Screen::SetDpi(0.0f);
        shader = engine::Shader::Create("Notice", {""});
        shader->AddTexture("_MainTex").AddTexture("_Background").AddFloat("_BackgroundEm");
        material = engine::Material::Create("NoticeMat", shader.get());
    }
    void TearDown() override { Clean(); }
    // The world goes first, so the scene's components are gone before the gesture package and
    // camera module they use are reset.
    static void Clean() {
        engine::World::Reset();
        engine::Input::Reset();
        engine::Screen::Reset();
        engine::RenderTexturePool::Reset();
        YarvGame::Input::GesturePackage::ResetForTests();
        YarvGame::CameraModule::ResetInstance();
        YarvGame::LocalResources::Clear();
        LuaFramework::AppFacade::ResetInstance();
        engine::Slots::ResetAll();
    }
    // A mesh with the notice material and a collider, `distance` in front of the main scene camera.
    SceneObject* Screen(const char* name, float distance = 10.0f) {
        SceneObject* o = SceneObject::Create(name);
        o->AddComponent<engine::MeshRenderer>()->sharedMaterials = {material.get()};
        // A distance of 0 leaves the mesh without a collider and sets up no camera, which is
        // enough for tests that send no input. The rig is registered before the camera module is
        // asked for its camera.
        if (distance > 0.0f) {
            tools::BuiltInCameraRig::Register();
            const engine::Camera* camera = YarvGame::CameraModule::Instance()->RealCamera();
            const engine::Ray ray = camera->ScreenPointToRay({500, 250});
            // The box is centred on the camera's ray through {500, 250}, so that point hits it at
            // the given distance and points near the display's corner miss.
            o->transform()->SetPosition(ray.origin + ray.direction * distance);
            o->AddComponent<engine::BoxCollider>()->size = {2, 2, 1};
        }
        return o;
    }
    static void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine::Player::Step(dt);
    }
    // Page lights with their "On/On_Plane" and "Off/Off_Plane", given to the slide show in order.
    static std::vector<SceneObject*> Lights(MeshNotice* notice, int count) {
        std::vector<SceneObject*> lights;
        for (int i = 0; i < count; ++i) {
            SceneObject* light = SceneObject::Create("Light" + std::to_string(i));
            SceneObject::Create("On_Plane", SceneObject::Create("On", light->transform())->transform());
            SceneObject::Create("Off_Plane", SceneObject::Create("Off", light->transform())->transform());
            notice->indicators.emplace_back(light);
            lights.push_back(light);
        }
        return lights;
    }
    // A press and release at one point, one frame each, then a frame without touches.
    static void Tap(glm::vec2 at) {
        engine::Touch t;
        t.fingerId = 1;
        t.position = t.rawPosition = at;
        t.phase = engine::TouchPhase::Began;
        engine::Input::SetTouches({t});
        engine::Player::Step(0.02f);
        t.phase = engine::TouchPhase::Ended;
        engine::Input::SetTouches({t});
        engine::Player::Step(0.02f);
        engine::Input::SetTouches({});
        engine::Player::Step(0.02f);
    }
    // At rest the value is 1. During a slide it is the direction times the remaining slide, so -1
    // and 0.9 give -0.9.
    static float Em(const engine::Material* m) { return m->GetFloat("_BackgroundEm"); }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
    std::unique_ptr<engine::Shader> shader;
    std::unique_ptr<engine::Material> material;
};

// A stay of 0 or less is stored as 5. An entry without a sprite is dropped, so its -1 is never
// compared; it has to stay last, because the loop matches stored entries to cases by index.
TEST_F(CityNoticeTest, ResourcesKeepTheirStayTimeOrFive) {
    auto* notice = SceneObject::Create("Notice")->AddComponent<MeshNotice>();
    struct Case {
        const char* sprite;
        int32_t stay;
        int32_t stored;
    } cases[] = {{"a", 0, 5}, {"b", -3, 5}, {"c", 7, 7}, {"", 4, -1}};
    for (const Case& c : cases) notice->AddResource(c.sprite, "text", c.stay);
    ASSERT_EQ(notice->notices().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(notice->notices()[i].stayTime, cases[i].stored) << cases[i].sprite;
    notice->ClearResources();
    EXPECT_TRUE(notice->notices().empty());
}

TEST_F(CityNoticeTest, SlideShowAdvancesSlidesAndLightsThePage) {
    SceneObject* o = SceneObject::Create("Notice");
    // Kept inactive until the screens, label and lights are assigned, so the component does not
    // start running with half its fields set.
    o->SetActive(false);
    auto* notice = o->AddComponent<MeshNotice>();
    notice->imageScreen = Screen("Image", 0.0f);
    SceneObject* caption = SceneObject::Create("Caption");
    notice->textScreen = caption;
    notice->richTextLabel = SceneObject::Create("Label")->AddComponent<engine::RichText3D>();
    Lights(notice, 4);
    o->SetActive(true);
    for (const char* s : {"p0", "p1", "p2"}) notice->AddResource(s, std::string("caption ") + s, 1);
    notice->OnUpdateResourceFinish();
    Frames(1);
    const engine::Material* mat = notice->imageScreenMat.Get();
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(notice->current(), 0);
    EXPECT_FLOAT_EQ(Em(mat), 1.0f);
    ASSERT_NE(notice->captionTexture(), nullptr);
    EXPECT_EQ(static_cast<engine::TemporaryRenderTexture*>(notice->captionTexture())->width, 512);
    // The caption's text is checked one frame after its texture exists.
    Frames(1);
    EXPECT_EQ(notice->richTextLabel->text(), "caption p0");

    // One second a page, then a half-second slide (its first step in the same frame) with the caption
    // hidden until it ends.
    for (int i = 0; i < 40 && notice->current() == 0; ++i) Frames(1);
    EXPECT_EQ(notice->current(), 1);
    EXPECT_EQ(notice->direction(), -1);
    // A slide runs from 1 to 0 in half a second, so a 0.05 frame takes off 0.1. The turning frame
    // already takes the first step, the next 4 frames bring it to 0.5 and 5 more to 0.
    EXPECT_NEAR(notice->slide(), 0.9f, 1e-4f);
    EXPECT_NEAR(Em(mat), -0.9f, 1e-4f);
    EXPECT_FALSE(caption->activeSelf());
    Frames(4);
    EXPECT_NEAR(Em(mat), -0.5f, 1e-4f);
    EXPECT_FALSE(caption->activeSelf());
    Frames(5);
    EXPECT_FLOAT_EQ(notice->slide(), 0.0f);
    EXPECT_TRUE(caption->activeSelf());
    EXPECT_EQ(notice->richTextLabel->text(), "caption p1");

    // Three lights of four on, only the current page's plane lit.
    for (int i = 0; i < 4; ++i) {
        engine::SceneObject* light = notice->indicators[size_t(i)].Get();
        EXPECT_EQ(light->activeSelf(), i < 3) << i;
        EXPECT_EQ(light->transform()->Find("On/On_Plane")->sceneObject()->activeSelf(), i == 1) << i;
        EXPECT_EQ(light->transform()->Find("Off/Off_Plane")->sceneObject()->activeSelf(), i != 1) << i;
    }
    // Page 2, then round to page 0, still moving forward.
    Frames(20);
    EXPECT_EQ(notice->current(), 2);
    Frames(20);
    EXPECT_EQ(notice->current(), 0);
    // Going from the last page to the first keeps the forward direction of -1 and does not slide
    // back.
    EXPECT_EQ(notice->direction(), -1);
}

TEST_F(CityNoticeTest, LightsFollowThePageCount) {
    SceneObject* o = SceneObject::Create("Notice");
    o->SetActive(false);
    auto* notice = o->AddComponent<MeshNotice>();
    notice->enableTextScreen = false;
    notice->imageScreen = Screen("Image", 0.0f);
    const std::vector<SceneObject*> lights = Lights(notice, 4);
    o->SetActive(true);
    // A stay of 100 seconds keeps the show on page 0 during the test.
    for (const char* s : {"p0", "p1"}) notice->AddResource(s, "", 100);
    notice->OnUpdateResourceFinish();
    Frames(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lights[size_t(i)]->activeSelf(), i < 2) << i;
        // The planes start out active, so they must be switched off even under lights 2 and 3,
        // which are themselves off.
        EXPECT_EQ(lights[size_t(i)]->transform()->Find("On/On_Plane")->sceneObject()->activeSelf(), i == 0) << i;
    }
}

TEST_F(CityNoticeTest, SwipesOnTheScreenTurnPagesAndTapsReportThem) {
    SceneObject* o = SceneObject::Create("Notice");
    auto* notice = o->AddComponent<MeshNotice>();
    notice->enableTextScreen = false;
    notice->imageScreen = Screen("Image");
    for (const char* s : {"p0", "p1", "p2"}) notice->AddResource(s, "", 100);
    notice->OnUpdateResourceFinish();
    Frames(1);
    ASSERT_EQ(notice->current(), 0);
    std::vector<int32_t> taps;
    notice->OnTapCallback = [&taps](int32_t page) { taps.push_back(page); };

    // The recognizer's fields are set and its event raised by hand, so these steps test only the
    // notice's answer to a swipe, not how a swipe is recognised from touches.
    auto& swipe = *notice->swipe();
    swipe.startPoint = {500, 250};
    swipe.completedSwipeDirection = YarvGame::Input::SwipeRecognizer::SwipeDirection::Right;
    swipe.gestureRecognizedEvent.Raise(swipe);
    // A swipe to the right goes back one page, and from page 0 that wraps round to the last one,
    // with direction 1 in place of the forward -1.
    EXPECT_EQ(notice->current(), 2);
    EXPECT_EQ(notice->direction(), 1);
    swipe.startPoint = {5, 5};  // off the screen
    swipe.gestureRecognizedEvent.Raise(swipe);
    EXPECT_EQ(notice->current(), 2);

    // A real tap on the screen through the gesture package.
    Tap({500, 250});
    // The callback gets the index of the page on show, which is 2 after the swipe.
    EXPECT_EQ(taps, (std::vector<int32_t>{2}));

    notice->isForbidClickEvent = true;
    // The start point is back on the screen, so the flag alone explains why the page stays.
    // Without it this swipe to the right would go from page 2 to page 1.
    swipe.startPoint = {500, 250};
    swipe.gestureRecognizedEvent.Raise(swipe);
    EXPECT_EQ(notice->current(), 2);
    EXPECT_TRUE(log->Contains("[广告屏]当前是禁止相应点击事件"));
}

// Sixty frames are 3 seconds, three times the stay, and the page still does not turn. A swipe on
// the screen does nothing either, and the material keeps its resting value of 1.
TEST_F(CityNoticeTest, SinglePageNeverSlides) {
    auto* notice = SceneObject::Create("Notice")->AddComponent<MeshNotice>();
    notice->enableTextScreen = false;
    notice->imageScreen = Screen("Image");
    notice->AddResource("only", "", 1);
    notice->OnUpdateResourceFinish();
    Frames(60);
    EXPECT_EQ(notice->current(), 0);
    auto& swipe = *notice->swipe();
    swipe.startPoint = {500, 250};
    swipe.gestureRecognizedEvent.Raise(swipe);
    EXPECT_EQ(notice->current(), 0);
    EXPECT_FLOAT_EQ(notice->slide(), 0.0f);
    EXPECT_FLOAT_EQ(Em(notice->imageScreenMat.Get()), 1.0f);
}

TEST_F(CityNoticeTest, CaptionsDrawIntoTheirOwnTexture) {
    SceneObject* o = SceneObject::Create("Video");
    auto* ctrl = o->AddComponent<CityNoticeScreenCtrl>();
    SceneObject* labelObject = SceneObject::Create("Label");
    auto* label = labelObject->AddComponent<engine::RichText3D>();
    label->fontMaterial = material.get();
    // A child with a mesh of its own under the label. It has to be drawn into the caption texture
    // too, after the label's own mesh.
    SceneObject* extra = SceneObject::Create("Glyphs", labelObject->transform());
    auto mesh = std::make_unique<engine::Mesh>("glyphs", std::vector<uint8_t>{});
    extra->AddComponent<engine::MeshFilter>()->sharedMesh = mesh.get();
    extra->AddComponent<engine::MeshRenderer>()->sharedMaterials = {material.get()};
    DrawTextInfo info;
    info.richTextLabel = label;
    info.textScreen = Screen("CaptionMesh", 0.0f);
    ctrl->drawTextInfos = {info};

    // With one entry, 1 is the first index out of range. It is logged with the total, and nothing
    // is drawn.
    ctrl->SetTextShow(1, "nope");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "设置显示的文本，index=1,超过总数:1"));
    EXPECT_TRUE(engine::Graphics::draws().empty());

    ctrl->SetTextShow(0, "Grand opening");
    EXPECT_EQ(label->text(), "Grand opening");
    // The list holds a copy of the info built above, so the texture and the ready flag have to be
    // read from the controller's entry.
    const DrawTextInfo& shown = ctrl->drawTextInfos[0];
    ASSERT_TRUE(shown.isInitOk);
    auto* target = static_cast<engine::TemporaryRenderTexture*>(shown.textRT.Get());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, 512);
    EXPECT_EQ(target->height, 128);
    EXPECT_EQ(target->depthBuffer, 0);
    ASSERT_EQ(engine::Graphics::draws().size(), 2u);
    const engine::ImmediateDraw& draw = engine::Graphics::draws()[0];
    EXPECT_EQ(draw.target.Get(), target);
    EXPECT_EQ(draw.mesh.Get(), label->mesh());
    EXPECT_EQ(draw.pass, 0);
    EXPECT_EQ(draw.projection, glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -10.0f, 100.0f));
    // The projection is a square of 100 units, but the texture is 512 by 128, so a unit is 5.12
    // pixels wide and only 1.28 high. Scaling y by 512 / 128 = 4 makes both 5.12 and keeps the
    // glyphs from being squashed.
    EXPECT_EQ(draw.model, glm::scale(glm::mat4(1.0f), glm::vec3(1, 4, 1)));
    EXPECT_EQ(engine::Graphics::draws()[1].mesh.Get(), mesh.get());
    ASSERT_EQ(engine::Graphics::clears().size(), 1u);
    EXPECT_TRUE(engine::Graphics::clears()[0].color);
    // The texture was made without a depth buffer, so only colour is cleared.
    EXPECT_FALSE(engine::Graphics::clears()[0].depth);
    EXPECT_EQ(engine::RenderTarget::active(), nullptr) << "the previous target comes back";
    // A depth of 0 means that each matrix push was matched by a pop; a leftover would affect
    // whatever is drawn next.
    EXPECT_EQ(engine::GL::stackDepth(), 0u);
    Frames(1);
    // The record adds up over frames: two draws from SetTextShow and two from the following frame.
    EXPECT_EQ(engine::Graphics::draws().size(), 4u) << "drawn again a frame later";

    ctrl->ReleaseTextRT(0);
    EXPECT_FALSE(ctrl->drawTextInfos[0].isInitOk);
    // The texture goes back to the pool as well as the flag being cleared, so no caption texture
    // stays in use.
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 0u);
}

TEST_F(CityNoticeTest, VideoScreenRefusesUnsafeNamesAndReleasesOnDestroy) {
    SceneObject* o = SceneObject::Create("Video");
    auto* player = o->AddComponent<engine::VideoPlayer>();
    auto* ctrl = o->AddComponent<CityNoticeScreenCtrl>();
    // The object has a player component, but the controller uses its own field, which is still
    // null here.
    ctrl->Prepare("a.mp4", nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "播放失败 videoPlayer is null"));
    ctrl->videoPlayer = player;
    int finished = 0;
    ctrl->Prepare("../a.mp4", [&finished] { ++finished; });
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "../a.mp4"));
    // The name with "../" is turned down before an address reaches the player.
    EXPECT_TRUE(player->url().empty());

    // The missing render texture is logged but does not stop the call: the source and the
    // playOnAwake setting are still applied.
    ctrl->Prepare("a.mp4", [&finished] { ++finished; });
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "renderTexture is null"));
    EXPECT_EQ(player->source(), engine::VideoSource::Url);
    EXPECT_FALSE(player->playOnAwake);
    player->errorReceived.Invoke(player, "broken");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "YarvVideoCtrl Prepare error:broken"));
    // The count covers both named calls, so the refused name did not run its callback and only the
    // failed preparation did.
    EXPECT_EQ(finished, 1) << "a failed preparation still completes";
    // Read before PlayVideo, so that a play started by the error is seen as an increase.
    const int32_t plays = player->playCount();
    ctrl->PlayVideo("b.mp4");
    player->errorReceived.Invoke(player, "broken again");
    EXPECT_GT(player->playCount(), plays) << "so a requested play still starts";
    int ended = 0;
    ctrl->onEndNative = [&ended] { ++ended; };
    player->loopPointReached.Invoke(player);
    EXPECT_EQ(ended, 1);

    Frames(1);
    auto& package = YarvGame::Input::GesturePackage::Instance();
    ASSERT_TRUE(ctrl->recognizerAdded());
    EXPECT_EQ(package.recognizers().size(), 1u);
    // The gesture package outlives the screen. A recognizer left in it would go on calling back
    // into the destroyed controller.
    engine::DestroyImmediate(o);
    EXPECT_TRUE(package.recognizers().empty()) << "a destroyed screen's recognizer is gone";
}

TEST_F(CityNoticeTest, TapsCountOnTheScreenOnly) {
    SceneObject* o = SceneObject::Create("Video");
    auto* ctrl = o->AddComponent<CityNoticeScreenCtrl>();
    ctrl->imageScreen = Screen("Screen");
    int clicks = 0;
    ctrl->onClickNative = [&clicks] { ++clicks; };
    // One frame has to pass before the first tap, because the recognizer is added to the gesture
    // package by then and not when the component is created.
    Frames(1);
    Tap({500, 250});
    EXPECT_EQ(clicks, 1);
    // The ray through {20, 20} passes beside the box, so the tap is recognised but not counted as
    // a click.
    Tap({20, 20});
    EXPECT_EQ(clicks, 1);
    // Farther than a ray reaches.
    ctrl->imageScreen->transform()->SetPosition(ctrl->imageScreen->transform()->position() * 20.0f);
    Tap({500, 250});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
