/*
 * Checks the snapshot blur frame by frame, from a script's request to the commands its passes
 * record. A request made in Update has the UI camera copy its finished frame into a held texture.
 * In the next frame the blur pass fills the snapshot textures, at the start of the main camera or
 * the end of the UI camera, and the held frame is put back on screen. The manager's step and time
 * point and the feature's held texture are shared state, so tests either drive them through
 * requests or set them by hand to reach odd cases.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Component.h"
#include "render/blur/BlurPassFeature.h"
#include "tests/render/UiFixture.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace {

using YarvGame::Rendering::BlurPassFeature;
using YarvGame::Rendering::BlurTimePoint;
using YarvGame::UIWidgets::BlurShotManager;
using YarvGame::UIWidgets::BlurShotStep;
using YarvGame::UIWidgets::SnapShotBlurProfiler;
using YarvGame::UIWidgets::SnapShotBlurSetting;

// Runs a call in the Update (or LateUpdate) of the next frame, as a script asking for a snapshot would.
class Requester : public engine::Component {
public:
    std::function<void()> call;
    std::function<void()> lateCall;
    void Update() override { Run(call); }
    void LateUpdate() override { Run(lateCall); }

private:
    static void Run(std::function<void()>& slot) {
        // The slot is emptied before the call runs, so each request fires once and a call may
        // store a new one in the same slot without losing it. The explicit null is needed because
        // a moved-from std::function has no specified content.
        auto c = std::move(slot);
        slot = nullptr;
        if (c) c();
    }
};

class BlurTest : public rendertest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        MainAndUiCameras();
        requester_ = engine::SceneObject::Create("Requester")->AddComponent<Requester>();
    }
    void TearDown() override {
        // The held texture is static and would outlive the test, so it is dropped before the base
        // class resets the world and the pipeline.
        BlurPassFeature::cacheRT = {};
        UiFixture::TearDown();
    }
    static BlurShotManager& Blur() { return BlurShotManager::Instance(); }
    void Profile(std::vector<SnapShotBlurSetting> settings) {
        engine::SceneObject::Create("Profiler")->AddComponent<SnapShotBlurProfiler>()->blurSettings =
            std::move(settings);
    }
    // Frame N: the request in its Update, then its render.
    void RequestFrame(std::vector<int32_t> levels, BlurTimePoint point) {
        // The levels are captured by value because the call runs later, inside Step. The textures
        // can be labelled only after that Step, once the request has filled the list.
        requester_->call = [levels, point] { Blur().SnapshotAsync(nullptr, nullptr, levels, point); };
        Step();
        for (size_t i = 0; i < Blur().textureList.size(); ++i)
            Label(Blur().textureList[i].Get(), "snap" + std::to_string(i));
    }
    // Blur passes the camera ran in the last frame.
    static std::vector<std::string> BlurPasses(size_t camera) {
        std::vector<std::string> out;
        // Keeps the three passes under test by name, so the pipeline's other passes do not matter
        // to the expected lists.
        for (const std::string& p : PassesRun(camera))
            if (p.find("Blur") != std::string::npos || p.find("Blit") != std::string::npos) out.push_back(p);
        return out;
    }
    // Pool textures besides the snapshot textures.
    static size_t HeldTextures() { return engine::RenderTexturePool::ActiveCount() - Blur().textureList.size(); }

    Requester* requester_ = nullptr;
};

TEST_F(BlurTest, EndSnapshotHoldsTheFrameThenBlursAndRestoresIt) {
    // Each setting holds a size shift, a blur strength and an iteration count: {1, 3.0f, 1} halves
    // the screen size and blurs once.
    Profile({{1, 3.0f, 1}, {2, 3.0f, 1}, {3, 3.0f, 1}});
    RequestFrame({1, 2, 3}, BlurTimePoint::End);
    // N: the UI camera holds a copy of its finished frame, without depth.
    EXPECT_TRUE(BlurPasses(kMain).empty());
    EXPECT_EQ(BlurPasses(kUi), std::vector<std::string>{"599 BlitLastFrameTexturePass"});
    auto* held = dynamic_cast<engine::TemporaryRenderTexture*>(BlurPassFeature::cacheRT.Get());
    ASSERT_NE(held, nullptr);
    // The held copy keeps the full screen size but needs no depth, since it is only copied back as
    // colour.
    EXPECT_EQ(held->depthBuffer, 0);
    EXPECT_EQ(held->width, 1280);
    EXPECT_EQ(held->height, 720);
    // The label has to be given now: in the next frame the texture is handed back and cacheRT is
    // empty, yet that frame's commands still refer to its id.
    Label(held, "held");
    EXPECT_EQ(CommandsOf("BlitLastFrameTexturePass", kUi), std::vector<std::string>{"blit camera>held Blit#0"});
    EXPECT_EQ(BlurPassFeature::timePoint, BlurTimePoint::End);

    // N + 1: blur of this frame first, then the held frame back; the time point is spent.
    Step();
    EXPECT_EQ(Blur().blurShotStep, BlurShotStep::Screenshot);
    EXPECT_TRUE(BlurPasses(kMain).empty());
    // Both passes share event 599, so their order within it matters: restoring the held frame
    // first would make the blur read the old picture.
    EXPECT_EQ(BlurPasses(kUi), (std::vector<std::string>{"599 BlurPass", "599 BlitCacheTextureToScreen"}));
    const auto blur = CommandsOf("BlurPass", kUi);
    ASSERT_FALSE(blur.empty());
    // Entries 0 and 1 are the blur value and the request for the temporary texture; entry 2 is the
    // first copy from the screen.
    EXPECT_EQ(blur[2], "blit camera>_TempBlurTexture RapidBlurEffect#0");
    EXPECT_EQ(CommandsOf("BlitCacheTextureToScreen", kUi), std::vector<std::string>{"blit held>camera Blit#0"});
    // Clearing the time point is what keeps the next frame from blurring again.
    EXPECT_EQ(BlurShotManager::blurPassTimePoint, BlurTimePoint::None);
    // Given back at the frame's end.
    EXPECT_FALSE(BlurPassFeature::cacheRT);
    EXPECT_EQ(HeldTextures(), 0u);

    // N + 2: nothing.
    Step();
    EXPECT_TRUE(BlurPasses(kMain).empty());
    EXPECT_TRUE(BlurPasses(kUi).empty());
}

TEST_F(BlurTest, StartSnapshotBlursTheMainCameraBeforeItDrawsAndTheUiCameraOnlyRestores) {
    Profile({{1, 3.0f, 1}});
    RequestFrame({1}, BlurTimePoint::Start);
    // With the start point the blur pass is already queued in the request frame, at event 0 ahead
    // of the main camera's other passes, while the UI camera takes its copy as usual.
    EXPECT_EQ(PassesRun(kMain).front(), "0 BlurPass");
    EXPECT_EQ(BlurPasses(kUi), std::vector<std::string>{"599 BlitLastFrameTexturePass"});
    Step();
    EXPECT_EQ(PassesRun(kMain).front(), "0 BlurPass");
    EXPECT_EQ(CommandsOf("BlurPass", kMain)[2], "blit camera>_TempBlurTexture RapidBlurEffect#0");
    // Only the restore is left for the UI camera; a BlurPass here would blur the snapshots a
    // second time.
    EXPECT_EQ(BlurPasses(kUi), std::vector<std::string>{"599 BlitCacheTextureToScreen"});
    EXPECT_EQ(HeldTextures(), 0u);
    Step();
    EXPECT_TRUE(BlurPasses(kMain).empty());
    EXPECT_TRUE(BlurPasses(kUi).empty());
}

TEST_F(BlurTest, EachTextureIsBlurredByTheSettingAtItsPosition) {
    // Level L's texture is sized by setting L - 1, as the manager makes them: 1280x720 shifted by 1, 2, 0.
    Profile({{1, 2.0f, 2}, {2, 4.0f, 0}, {0, 1.5f, 1}});
    RequestFrame({1, 2, 3}, BlurTimePoint::End);
    Step();
    const std::vector<std::string> expected{
        // Texture 0: k = 1/2, two iterations.
        "float _DownSampleValue 1",
        "get _TempBlurTexture 640x360 d0",
        "blit camera>_TempBlurTexture RapidBlurEffect#0",
        "float _DownSampleValue 1",
        "blit _TempBlurTexture>snap0 RapidBlurEffect#1",
        "blit snap0>_TempBlurTexture RapidBlurEffect#2",
        "float _DownSampleValue 2",
        "blit _TempBlurTexture>snap0 RapidBlurEffect#1",
        "blit snap0>_TempBlurTexture RapidBlurEffect#2",
        "blit _TempBlurTexture>snap0 Blit#0",
        "release _TempBlurTexture",
        // Texture 1: k = 1/4, no iteration: pass 0 and the copy only.
        "float _DownSampleValue 1",
        "get _TempBlurTexture 320x180 d0",
        "blit camera>_TempBlurTexture RapidBlurEffect#0",
        "blit _TempBlurTexture>snap1 Blit#0",
        "release _TempBlurTexture",
        // Texture 2: k = 1.
        "float _DownSampleValue 1.5",
        "get _TempBlurTexture 1280x720 d0",
        "blit camera>_TempBlurTexture RapidBlurEffect#0",
        "float _DownSampleValue 1.5",
        "blit _TempBlurTexture>snap2 RapidBlurEffect#1",
        "blit snap2>_TempBlurTexture RapidBlurEffect#2",
        "blit _TempBlurTexture>snap2 Blit#0",
        "release _TempBlurTexture",
    };
    EXPECT_EQ(CommandsOf("BlurPass", kUi), expected);
    // The global keeps the last value written, that of texture 2, whereas the temporary texture
    // must be gone after its release.
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalFloat("_DownSampleValue"), 1.5f);
    EXPECT_EQ(engine::RenderTemporaries::Find(engine::ShaderIds::PropertyToID("_TempBlurTexture")), nullptr);
}

TEST_F(BlurTest, AMissingTextureIsLoggedAndTexturesWithoutASettingAreSkipped) {
    Profile({{1, 3.0f, 0}, {1, 3.0f, 0}});
    RequestFrame({1, 2}, BlurTimePoint::End);
    // A third texture the profile has no setting for, and the first one gone.
    auto* extra = engine::RenderTexturePool::GetTemporary(64, 64);
    Blur().textureList.emplace_back(extra);
    Label(extra, "extra");
    // Releasing the texture while its entry stays in the list leaves a handle to nothing at index
    // 0. The entry is not erased, as that would move the others onto the wrong settings.
    engine::RenderTexturePool::ReleaseTemporary(Blur().textureList[0].Get());
    Step();
    // Only index 1 has both a texture and a setting. Its value is 3.0 * 1/2 = 1.5, and with zero
    // iterations the blur shader runs its pass 0 alone. Index 2 is past the two settings and is
    // skipped without a warning.
    EXPECT_EQ(CommandsOf("BlurPass", kUi),
              (std::vector<std::string>{"float _DownSampleValue 1.5", "get _TempBlurTexture 640x360 d0",
                                        "blit camera>_TempBlurTexture RapidBlurEffect#0",
                                        "blit _TempBlurTexture>snap1 Blit#0", "release _TempBlurTexture"}));
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"[BlurPass] snapshot texture 0 is missing; skipped"});
}

TEST_F(BlurTest, WithoutAProfilerTheBlurDoesNothing) {
    Blur().textureList.emplace_back(engine::RenderTexturePool::GetTemporary(64, 64));
    // The state is set by hand because there is no profiler here. Both passes are still queued,
    // but the blur pass finds no settings and records no command.
    BlurShotManager::blurPassTimePoint = BlurTimePoint::End;
    Blur().blurShotStep = BlurShotStep::Screenshot;
    Step();
    EXPECT_EQ(BlurPasses(kUi), (std::vector<std::string>{"599 BlurPass", "599 BlitCacheTextureToScreen"}));
    EXPECT_TRUE(CommandsOf("BlurPass", kUi).empty());
}

TEST_F(BlurTest, NoTimePointQueuesNothing) {
    Profile({{1, 3.0f, 1}});
    RequestFrame({1}, BlurTimePoint::None);
    // The first round checks the frame of the request itself, and the next two check that nothing
    // starts late.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(BlurPasses(kMain).empty());
        EXPECT_TRUE(BlurPasses(kUi).empty());
        EXPECT_EQ(HeldTextures(), 0u);
        Step();
    }
}

TEST_F(BlurTest, ASecondRequestBeforeTheStepAdvancesLeavesOneHeldFrame) {
    Profile({{1, 3.0f, 1}});
    RequestFrame({1}, BlurTimePoint::End);
    // Used only to compare addresses later. It must not be dereferenced after the next Step, when
    // the texture may already be back in the pool.
    engine::RenderTexture* first = BlurPassFeature::cacheRT.Get();
    ASSERT_NE(first, nullptr);
    // The second request comes after the first one's routine moved the step on, before the frame is drawn.
    requester_->lateCall = [] {
        EXPECT_EQ(Blur().blurShotStep, BlurShotStep::Screenshot);
        Blur().SnapshotAsync(nullptr, nullptr, {1}, BlurTimePoint::End);
    };
    Step();
    // The second request turns the frame back into a capture frame, so it holds a new copy and
    // neither blurs nor restores. A count of 1 below shows that the first copy was released and
    // not leaked.
    EXPECT_EQ(BlurPasses(kUi), std::vector<std::string>{"599 BlitLastFrameTexturePass"});
    EXPECT_NE(BlurPassFeature::cacheRT.Get(), first);
    EXPECT_EQ(HeldTextures(), 1u);
    Step();
    Step();
    EXPECT_EQ(HeldTextures(), 0u);
}

TEST_F(BlurTest, ScreenshotWithoutAHeldFrameCopiesNothing) {
    Profile({{1, 3.0f, 0}});
    BlurShotManager::blurPassTimePoint = BlurTimePoint::Start;
    Blur().blurShotStep = BlurShotStep::Screenshot;
    Step();
    // The restore pass runs although nothing is held. It records no copy but still clears the time
    // point, so the state cannot stay stuck.
    EXPECT_EQ(BlurPasses(kUi), std::vector<std::string>{"599 BlitCacheTextureToScreen"});
    EXPECT_TRUE(CommandsOf("BlitCacheTextureToScreen", kUi).empty());
    EXPECT_EQ(BlurShotManager::blurPassTimePoint, BlurTimePoint::None);
}

TEST_F(BlurTest, AMissingMaterialMakesBoth) {
    BlurPassFeature feature;
    feature.GetMaterial();
    ASSERT_TRUE(feature.m_blurMat && feature.m_blitMat);
    EXPECT_EQ(feature.m_blurMat->shader->name(), BlurPassFeature::kBlurShader);
    EXPECT_EQ(feature.m_blitMat->shader->name(), BlurPassFeature::kBlitShader);
    // Materials are compared by instance id, since a new object could be placed at the address of
    // a destroyed one.
    const int32_t blit = feature.m_blitMat->GetInstanceID();
    feature.GetMaterial();
    EXPECT_EQ(feature.m_blitMat->GetInstanceID(), blit);
    // Losing one material remakes both: the blit material is still there, yet it gets a new id.
    // Code that keeps a pointer to either must fetch it again after GetMaterial.
    feature.m_blurMat.reset();
    feature.GetMaterial();
    ASSERT_TRUE(feature.m_blurMat && feature.m_blitMat);
    EXPECT_NE(feature.m_blitMat->GetInstanceID(), blit);
}

}  // namespace
