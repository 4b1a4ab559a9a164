// The ambient-occlusion feature over whole frames: when it runs, what it renders into, what it publishes,
// and the camera vectors its shader reconstructs positions from.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SystemInfo.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/device/DeviceTool.h"
#include "render/ssao/ScreenSpaceAmbientOcclusion.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"
#include "tests/render/FrameCommands.h"

namespace {

using namespace YarvGame::Rendering;
using engine::RenderCommand;
using rendertest::Commands;
using rendertest::Id;
using rendertest::LastVector;
using YarvGame::Device::DeviceTool;

// Builds a scene by hand, renders whole frames and reads back the recorded commands. Nearly
// everything it touches is engine-wide static state, so ResetAll runs on both sides of a test. The
// usual order is camera, volume, then Frame(), which adds the feature to the pipeline if it is not
// there yet.
class SsaoFixture : public ::testing::Test {
protected:
    // The screen size is set after the reset and is the base for the expected sizes: 1920x1080 for
    // full-size textures and 960x540 for the half-size one.
    void SetUp() override {
        ResetAll();
        engine::Screen::SetSize(1920, 1080);
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::Platform::Reset();
        YarvVolumeManager<EnvironmentVolume>::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::ShaderGlobals::Reset();
        engine::GpuGlobals::Reset();
        // A plain static that tests write directly, for instance -2 in the platform table. Left in
        // place it would keep the feature off in whatever test runs next.
        DeviceTool::SSAOFlag = YarvGame::Device::kSwitchByVolume;
    }

    // Adds the renderer and the feature on the first call and returns the same feature afterwards.
    // The condition looks at the asset's renderer list and not at feature_, so after a reset in
    // mid-test the old pointer is replaced instead of reused. A renderer added by other means
    // would leave feature_ null.
    CustomSSAOFeature* Feature() {
        auto& asset = engine::RenderPipelineAsset::Current();
        if (asset.rendererDataList.empty()) {
            feature_ = asset.AddRenderer("SceneRenderer")->AddFeature<CustomSSAOFeature>();
            feature_->name = "SSAO";
        }
        return feature_;
    }

    engine::Camera* MakeCamera() {
        auto* go = engine::SceneObject::Create("Camera");
        auto* camera = go->AddComponent<engine::Camera>();
        go->AddComponent<engine::CameraRenderSettings>();
        return camera;
    }

    // Switches on both the use and the override flag, then hands out the parameters by reference.
    // They live inside the volume component, so a write after this call counts for the next frame
    // without making a new volume.
    EnvironmentSSAOParam& Volume() {
        auto* go = engine::SceneObject::Create("SSAOVolume");
        auto* volume = go->AddComponent<EnvironmentVolume>();
        volume->useSSAO = true;
        volume->overrideSSAO = true;
        return volume->SSAOParameter;
    }

    // Starts from a default PlatformInfo, so everything but the name falls back to its default at
    // each call.
    static void SetPlatform(const std::string& name) {
        engine::PlatformInfo info;
        info.platformName = name;
        engine::Platform::Set(info);
    }

    // Makes sure the feature is installed before rendering, so a test need not call Feature()
    // itself. The result refers to the pipeline's last frame; read what is needed from it before
    // rendering again.
    const engine::RenderRecord& Frame() {
        Feature();
        engine::RenderPipeline::Render();
        return engine::RenderPipeline::LastFrame();
    }

    // Looks for the feature's own pass by pointer, not by name. It reads feature_, so a frame must
    // come first; PassRan(Frame()) is fine, because the argument is evaluated before the body
    // runs.
    bool PassRan(const engine::RenderRecord& frame) const {
        return std::any_of(frame.passes.begin(), frame.passes.end(),
                           [&](const auto& p) { return p.pass == feature_->pass(); });
    }

    engine::ScopedLogCapture log;
    CustomSSAOFeature* feature_ = nullptr;
};

// Checks two things per row, that the pass was in the frame and that the occlusion texture was
// published, and expects them to agree. A refused pass must not leave a texture behind for other
// shaders to pick up.
TEST_F(SsaoFixture, RunsOnlyWhereTheDeviceAndTheVolumeAllowIt) {
    struct Row {
        const char* platform;
        PlatformLevel level;
        float intensity;
        int32_t flag;
        bool runs;
    };
    // Neighbouring rows differ in one value, so a failure points at one condition. The first and
    // third share level, strength and flag and differ only in platform; the fourth and fifth are
    // the second row with the strength at 0 or the flag at -2.
    const Row rows[] = {
        {"Android", PlatformLevel::pc, 3.0f, -1, false},       // a phone below the volume's level
        {"Android", PlatformLevel::mobile, 3.0f, -1, true},    // a phone at it
        {"WindowsPlayer", PlatformLevel::pc, 3.0f, -1, true},  // a PC at the PC level
        {"Android", PlatformLevel::mobile, 0.0f, -1, false},   // no strength
        {"Android", PlatformLevel::mobile, 3.0f, -2, false},   // switched off by the device tool
        {"Android", PlatformLevel::mobile, 3.0f, 0, true},     // any other flag: the volume decides
        {"Android", PlatformLevel::mobile, 3.0f, 7, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.platform) + " level " + std::to_string(int(row.level)) + " intensity " +
                     std::to_string(row.intensity) + " flag " + std::to_string(row.flag));
        // Has to come before the platform and the flag are set, since it resets both. It also
        // drops the previous row's camera and volume, which would otherwise still take part in
        // this row's frame.
        ResetAll();
        SetPlatform(row.platform);
        DeviceTool::SSAOFlag = row.flag;
        MakeCamera();
        EnvironmentSSAOParam& p = Volume();
        p.level = row.level;
        p.Intensity = row.intensity;
        const engine::RenderRecord& frame = Frame();
        EXPECT_EQ(PassRan(frame), row.runs);
        const auto textures = Commands(frame, RenderCommand::Type::SetGlobalTexture);
        // Searches all global texture commands of the frame, because other textures may be
        // published as well.
        const bool published = std::any_of(textures.begin(), textures.end(), [](const RenderCommand& c) {
            return c.nameId == Id("_ScreenSpaceOcclusionTexture");
        });
        EXPECT_EQ(published, row.runs);
    }
}

// One camera and one volume serve all the frames, and only the parameters change in between, so
// the feature must read them anew each frame. The final positive case proves that the refusals
// came from the zero values and not from a broken scene.
TEST_F(SsaoFixture, WithoutAVolumeOrWithNonPositiveRadiusOrSamplesNothingRuns) {
    MakeCamera();
    EXPECT_FALSE(PassRan(Frame()));  // no volume at all
    EnvironmentSSAOParam& p = Volume();
    p.Radius = 0.0f;
    EXPECT_FALSE(PassRan(Frame()));
    // The radius is made valid again before the sample count goes to zero, so that just one value
    // is wrong at a time.
    p.Radius = 0.035f;
    p.SampleCount = 0;
    EXPECT_FALSE(PassRan(Frame()));
    p.SampleCount = 6;
    EXPECT_TRUE(PassRan(Frame()));
}

TEST_F(SsaoFixture, AMissingShaderLogsAndAddsNoPass) {
    // Taken away before Frame() adds the feature, so the feature never gets a chance to build its
    // material from the shader. The camera and the enabled volume leave the missing shader as the
    // one reason not to run.
    engine::BuiltinShaders::Remove(engine::BuiltinShaders::kScreenSpaceAmbientOcclusion);
    MakeCamera();
    Volume();
    EXPECT_FALSE(PassRan(Frame()));
    // Compares the whole list of errors, so a second message, or the same one twice, fails too.
    EXPECT_EQ(log->Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"CustomSSAOFeature.AddRenderPasses(): Missing material. SSAO render pass will "
                                        "not be added. Check for missing reference in the renderer resources."}));
    // Safe to read only after the frame above, which is what sets feature_.
    EXPECT_EQ(feature_->material(), nullptr);
}

// Uses the pass on its own, with no feature and no scene. Setup already answers false for a null
// material, but Execute is called regardless, to show that it makes its own check and does not
// rely on the caller heeding that answer.
TEST_F(SsaoFixture, ThePassWithoutAMaterialLogsAndDrawsNothing) {
    ScreenSpaceAmbientOcclusionPass pass;
    EnvironmentSSAOParam settings;
    EXPECT_FALSE(pass.Setup(&settings, nullptr, nullptr));
    engine::ScriptableRenderContext context;
    engine::RenderingData data;
    pass.Execute(context, data);
    EXPECT_EQ(log->Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"ScreenSpaceAmbientOcclusionPass.Execute(): Missing material. "
                                        "ScreenSpaceAmbientOcclusion pass will not execute. Check for missing "
                                        "reference in the renderer resources."}));
}

TEST_F(SsaoFixture, TargetsShaderPassesAndPublishedValuesOfAFullHdCamera) {
    MakeCamera();
    // A value picked to be recognisable later: it must come out as the fourth component of
    // _AmbientOcclusionParam.
    Volume().DirectLightingStrength = 0.4f;
    const engine::RenderRecord& frame = Frame();
    // Fatal on purpose, as all the checks below read commands that exist only if the pass ran.
    ASSERT_TRUE(PassRan(frame));

    // Holds name and description of each temporary in the order of creation: the half-size
    // occlusion texture at 0, two full-size ones for the blur at 1 and 2, the final one at 3. The
    // indices below depend on this order.
    std::vector<std::pair<int32_t, engine::RenderTextureDescriptor>> made;
    for (const auto& c : Commands(frame, RenderCommand::Type::GetTemporaryRT)) made.push_back({c.nameId, c.descriptor});
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].first, Id("_SSAO_OcclusionTexture1"));
    EXPECT_EQ(std::pair(made[0].second.width, made[0].second.height), std::pair(960, 540));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(std::pair(made[i].second.width, made[i].second.height), std::pair(1920, 1080));
    EXPECT_EQ(made[3].first, Id("_SSAO_OcclusionTexture"));
    EXPECT_EQ(made[3].second.colorFormat, engine::GraphicsFormat::R8_UNorm);
    EXPECT_EQ(made[1].second.colorFormat, engine::GraphicsFormat::R8G8B8A8_UNorm);
    // No temporary has depth bits, and each has one sample, whatever the camera's own target uses.
    for (const auto& [id, d] : made) EXPECT_EQ(std::pair(d.depthBufferBits, d.msaaSamples), std::pair(0, 1));

    // Five shader passes in order, the first four into the four temporaries, the last over the camera.
    const auto draws = Commands(frame, RenderCommand::Type::DrawMesh);
    std::vector<int32_t> passes;
    for (const auto& d : draws) passes.push_back(d.shaderPass);
    EXPECT_EQ(passes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    const auto targets = Commands(frame, RenderCommand::Type::SetRenderTarget);
    std::vector<engine::RenderTargetIdentifier> colors;
    for (const auto& t : targets) colors.push_back(t.color);
    // Guards the step back by five from the end, which would leave the vector if fewer targets had
    // been set.
    ASSERT_GE(colors.size(), 5u);
    const std::vector<engine::RenderTargetIdentifier> expected{
        engine::RenderTargetIdentifier(Id("_SSAO_OcclusionTexture1")),
        engine::RenderTargetIdentifier(Id("_SSAO_OcclusionTexture2")),
        engine::RenderTargetIdentifier(Id("_SSAO_OcclusionTexture3")),
        engine::RenderTargetIdentifier(Id("_SSAO_OcclusionTexture")), engine::RenderTargetIdentifier::CameraTarget()};
    // Compares just the last five targets, since others may be set earlier in the frame. They pair
    // up with shader passes 0 to 4, the last being the composite.
    EXPECT_EQ(std::vector(colors.end() - 5, colors.end()), expected);
    // The same count from the end as above, so this is the target of shader pass 0. Its old
    // contents are not needed and are not loaded; the colour is stored because later passes read
    // it, the depth is not.
    const RenderCommand& occlusion = targets[targets.size() - 5];
    EXPECT_EQ(occlusion.colorLoad, engine::RenderBufferLoadAction::DontCare);
    EXPECT_EQ(occlusion.colorStore, engine::RenderBufferStoreAction::Store);
    EXPECT_EQ(occlusion.depthStore, engine::RenderBufferStoreAction::DontCare);
    // The composite goes over a picture that is already there, so the camera's colour must be
    // loaded and not discarded.
    EXPECT_EQ(targets.back().colorLoad, engine::RenderBufferLoadAction::Load);

    EXPECT_EQ(LastVector(frame, "_AmbientOcclusionParam"), glm::vec4(0.0f, 0.0f, 0.0f, 0.4f));
    // The blur size was set last, over the full-size description.
    EXPECT_EQ(LastVector(frame, "_SourceSize"), glm::vec4(1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f));
    // A game camera on its own back buffer composites unflipped.
    EXPECT_EQ(LastVector(frame, "_ScaleBiasRt"), glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));

    // Every temporary is given back at clean-up.
    std::vector<int32_t> released;
    for (const auto& c : Commands(frame, RenderCommand::Type::ReleaseTemporaryRT)) released.push_back(c.nameId);
    // Asks that each created name turns up among the releases, in any order. Further releases by
    // others do no harm.
    for (const auto& [id, d] : made) EXPECT_NE(std::find(released.begin(), released.end(), id), released.end());
}

TEST_F(SsaoFixture, WithoutOneChannelTexturesTheFinalTextureIsRgba) {
    // Set before the first frame, and so before the feature and its pass are made. The other
    // textures are RGBA anyway, so only the fourth temporary can change.
    engine::SystemInfo::SetFormatSupport(engine::GraphicsFormat::R8_UNorm, false, false);
    MakeCamera();
    Volume();
    const auto made = Commands(Frame(), RenderCommand::Type::GetTemporaryRT);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[3].descriptor.colorFormat, engine::GraphicsFormat::R8G8B8A8_UNorm);
    EXPECT_FALSE(feature_->pass()->supportsR8RenderTextureFormat());
}

TEST_F(SsaoFixture, ACameraWithATargetTextureCompositesFlipped) {
    // The target texture has the same size as the screen, which leaves the target itself as the
    // difference from the full HD test. There the vector is (1, 0, 1, 1); here both scale signs
    // turn negative and the second component becomes 1.
    auto* camera = MakeCamera();
    engine::RenderTextureDescriptor d;
    d.width = 1920;
    d.height = 1080;
    camera->targetTexture = engine::Handle<engine::RenderTexture>(engine::RenderTexturePool::GetTemporary(d));
    Volume();
    EXPECT_EQ(LastVector(Frame(), "_ScaleBiasRt"), glm::vec4(-1.0f, 1.0f, -1.0f, 1.0f));
}

TEST_F(SsaoFixture, DynamicScaleShrinksTheSourceSize) {
    // Width is scaled by 0.5 and height by 0.25, so 800x400 becomes 400x100. The factors differ so
    // that swapping the axes would show.
    engine::ScalableBufferManager::ResizeBuffers(0.5f, 0.25f);
    ScreenSpaceAmbientOcclusionPass pass;
    engine::CommandBuffer cmd;
    engine::RenderTextureDescriptor d;
    d.width = 800;
    d.height = 400;
    d.useDynamicScale = true;
    pass.SetSourceSize(&cmd, d);
    // The scale factors stay in force; clearing the flag alone must bring back the unscaled
    // 800x400.
    d.useDynamicScale = false;
    pass.SetSourceSize(&cmd, d);
    // Each call records exactly one command, which makes the indices below match the calls. The
    // reciprocals come from the scaled size, not from the descriptor's.
    ASSERT_EQ(cmd.commands().size(), 2u);
    EXPECT_EQ(cmd.commands()[0].vector, glm::vec4(400.0f, 100.0f, 1.0f / 400.0f, 1.0f / 100.0f));
    EXPECT_EQ(cmd.commands()[1].vector, glm::vec4(800.0f, 400.0f, 1.0f / 800.0f, 1.0f / 400.0f));
}

TEST_F(SsaoFixture, CleanupWithoutACommandListIsAnArgumentError) {
    ScreenSpaceAmbientOcclusionPass pass;
    // Written as a try block because the message is checked too and must name the parameter.
    // FAIL() returns from the test without throwing, and an exception of another type escapes and
    // fails the test.
    try {
        pass.OnCameraCleanup(nullptr);
        FAIL() << "no error";
    } catch (const engine::ArgumentNullException& e) {
        EXPECT_NE(std::string(e.what()).find("cmd"), std::string::npos);
    }
}

// Camera set-up straight on the pass, with a view and projection chosen by hand.
class SsaoCameraFixture : public SsaoFixture {
protected:
    // Calls Setup and then OnCameraSetup with no frame around them. Feature() must have been
    // called before, since feature_ lends the material. A failed ASSERT in here ends only this
    // helper, so the caller would go on to check a pass that was never set up.
    void RunSetup(ScreenSpaceAmbientOcclusionPass& pass, EnvironmentSSAOParam& settings, engine::Camera* camera,
                  const glm::mat4& view, const glm::mat4& projection) {
        ASSERT_TRUE(feature_->GetMaterial());
        // Setup takes the settings by address. They belong to the caller and must live until
        // OnCameraSetup below has read them.
        ASSERT_TRUE(pass.Setup(&settings, nullptr, feature_->material()));
        engine::RenderingData data;
        data.cameraData.camera = camera;
        data.cameraData.cameraTargetDescriptor.width = 1920;
        data.cameraData.cameraTargetDescriptor.height = 1080;
        // The matrices are handed over directly and are not worked out from the camera, so a test
        // has to give the camera a matching near plane and orthographic flag itself.
        data.cameraData.viewMatrix = view;
        data.cameraData.projectionMatrix = projection;
        engine::CommandBuffer cmd;
        pass.OnCameraSetup(cmd, data);
    }
};

TEST_F(SsaoCameraFixture, CornerAndExtentsComeFromTheInverseOfTheTranslationFreeViewProjection) {
    Feature();
    auto* camera = MakeCamera();
    // Equal to the near plane of the projection below, and the source of the expected 2 in
    // _ProjectionParams2, which is 1 / 0.5.
    camera->nearClipPlane = 0.5f;
    // Off the origin and turned, so that a translation left in, or a rotation lost, gives visibly
    // different corners.
    const glm::mat4 view = glm::lookAt(glm::vec3(3, 2, -5), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 200.0f);
    ScreenSpaceAmbientOcclusionPass pass;
    EnvironmentSSAOParam settings;
    RunSetup(pass, settings, camera, view, projection);

    // By hand: the view's translation dropped, the clip corners taken back through the inverse.
    glm::mat4 v0 = view;
    // In glm the fourth column holds the translation. With it gone the corners are offsets from
    // the camera along the world axes, independent of where the camera stands.
    v0[3] = glm::vec4(0, 0, 0, 1);
    const glm::mat4 m = glm::inverse(projection * v0);
    // The division by w is needed because the inverse of a perspective projection gives points
    // whose w is not 1.
    auto back = [&](glm::vec3 p) {
        glm::vec4 h = m * glm::vec4(p, 1.0f);
        return glm::vec3(h) / h.w;
    };
    // Clip depth runs from -1 at the near plane to 1 at the far plane here, so three corners lie
    // on the near plane and the last point is the centre of the far one.
    const glm::vec3 tl = back({-1, 1, -1}), tr = back({1, 1, -1}), bl = back({-1, -1, -1}), far = back({0, 0, 1});
    // Allows a small distance in xyz for rounding, but wants w to be exactly 0.
    auto near = [](glm::vec4 a, glm::vec3 b) { return glm::length(glm::vec3(a) - b) < 1e-3f && a.w == 0.0f; };
    EXPECT_TRUE(near(pass.cameraTopLeftCorner(), tl));
    // The extents are edges starting at the top-left corner, one to the right and one down, so a
    // point u across and v down is corner + u * X + v * Y.
    EXPECT_TRUE(near(pass.cameraXExtent(), tr - tl));
    EXPECT_TRUE(near(pass.cameraYExtent(), bl - tl));
    EXPECT_TRUE(near(pass.cameraZExtent(), far));
    // Unlike the matrix behind the corners, the one kept and sent to the shader includes the
    // translation.
    EXPECT_EQ(pass.cameraViewProjection(), projection * view);

    const engine::Material* mat = feature_->material();
    EXPECT_EQ(mat->GetVector("_CameraViewTopLeftCorner"), pass.cameraTopLeftCorner());
    EXPECT_EQ(mat->GetVector("_CameraViewZExtent"), pass.cameraZExtent());
    EXPECT_EQ(mat->GetMatrix("_CameraViewProjections"), projection * view);
    EXPECT_EQ(mat->GetVector("_ProjectionParams2"), glm::vec4(2.0f, 0, 0, 0));
    EXPECT_EQ(mat->GetVector("_SSAOParams"), glm::vec4(settings.Intensity, settings.Radius, 0.5f, 6.0f));
    EXPECT_FALSE(mat->IsKeywordEnabled("_ORTHOGRAPHIC"));
}

// All three qualities write to the same material, the feature's. So when q is 1, the LOW keyword
// from the round before must have been switched off, which is why each round checks all three
// names.
TEST_F(SsaoCameraFixture, OneNormalKeywordPerQualityAndTheOrthographicBranch) {
    Feature();
    auto* camera = MakeCamera();
    camera->orthographic = true;
    // A box 16 wide and 9 high with the far plane at 100. Its top-left corner is (-8, 4.5), which
    // gives the extents checked below.
    const glm::mat4 projection = glm::ortho(-8.0f, 8.0f, -4.5f, 4.5f, 0.3f, 100.0f);
    const char* names[] = {"_RECONSTRUCT_NORMAL_LOW", "_RECONSTRUCT_NORMAL_MEDIUM", "_RECONSTRUCT_NORMAL_HIGH"};
    for (int32_t q = 0; q < 3; ++q) {
        SCOPED_TRACE(q);
        ScreenSpaceAmbientOcclusionPass pass;
        EnvironmentSSAOParam settings;
        settings.NormalSamples = static_cast<NormalQuality>(q);
        RunSetup(pass, settings, camera, glm::mat4(1.0f), projection);
        const engine::Material* mat = feature_->material();
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(mat->IsKeywordEnabled(names[k]), k == q) << names[k];
        EXPECT_TRUE(mat->IsKeywordEnabled("_ORTHOGRAPHIC"));
        EXPECT_TRUE(mat->IsKeywordEnabled("_SOURCE_DEPTH"));
        EXPECT_FALSE(mat->IsKeywordEnabled("_SOURCE_DEPTH_NORMALS"));
        // Orthographic: the far centre is straight ahead at the far plane, the corners span the box.
        EXPECT_NEAR(pass.cameraXExtent().x, 16.0f, 1e-3f);
        // From the top-left to the bottom-left corner, -4.5 - 4.5, hence negative.
        EXPECT_NEAR(pass.cameraYExtent().y, -9.0f, 1e-3f);
        // The view is the identity and looks down negative z. The tolerance is wider than above
        // because the value is larger.
        EXPECT_NEAR(pass.cameraZExtent().z, -100.0f, 1e-2f);
    }
    ScreenSpaceAmbientOcclusionPass pass;
    EnvironmentSSAOParam settings;
    // One past the last of the three qualities. It must be refused with an exception and not leave
    // the material without a normal keyword.
    settings.NormalSamples = static_cast<NormalQuality>(3);
    EXPECT_THROW(RunSetup(pass, settings, camera, glm::mat4(1.0f), projection), engine::ArgumentOutOfRangeException);
}

}  // namespace
