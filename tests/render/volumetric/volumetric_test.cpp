// The volumetric light shafts over whole frames: when the pass is queued, the sizes and format of its
// two textures, what it draws with which material values, and that every camera gives back what it took.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SystemInfo.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/device/DeviceTool.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"
#include "render/volumetric/VolumetricLightingRenderFeature.h"
#include "tests/render/FrameCommands.h"

namespace {

using namespace YarvGame::Rendering;
using engine::RenderCommand;
using engine::RenderTargetIdentifier;
using YarvGame::Device::DeviceTool;

using rendertest::Commands;
using rendertest::Id;
using rendertest::LastVector;

// Renders whole frames through the pipeline and reads the recorded commands. Nearly everything
// involved is static, so the state is cleared on both sides of a test, and the tests that loop
// over rows clear it again for each row.
class VolumetricTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        // Screen is not among the things ResetAll clears. Setting the size here keeps a size
        // chosen by one test from reaching the next.
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override { ResetAll(); }
    // Objects, pipeline asset, shader globals, device support and the sun all go back to their
    // defaults, so a test has to set its flags and formats after this call and not before.
    static void ResetAll() {
        engine::World::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::RenderTemporaries::Reset();
        engine::ShaderGlobals::Reset();
        engine::SystemInfo::Reset();
        engine::RenderSettings::Reset();
        DeviceTool::Reset();
    }

    // Builds the renderer and its feature the first time and hands out the same feature until the
    // asset is reset. An empty renderer list is the sign that a reset has happened and a new
    // feature is due.
    VolumetricLightingRenderFeature* Feature() {
        auto& asset = engine::RenderPipelineAsset::Current();
        if (asset.rendererDataList.empty())
            feature_ = asset.AddRenderer("SceneRenderer")->AddFeature<VolumetricLightingRenderFeature>();
        return feature_;
    }

    static engine::Camera* MakeCamera(const std::string& name = "Main") {
        auto* go = engine::SceneObject::Create(name);
        go->AddComponent<engine::CameraRenderSettings>();
        return go->AddComponent<engine::Camera>();
    }

    // Sets both flags because a block takes part in the blend only when it is in use and
    // overriding. The returned reference points into the component, so it is good until the world
    // is reset.
    static EnvironmentVolumetricLightingParam& Volume() {
        auto* volume = engine::SceneObject::Create("Shafts")->AddComponent<LightSettingVolume>();
        volume->useVolumetricLighting = true;
        volume->overrideVolumetricLight = true;
        return volume->volumetricLightingParameter;
    }

    // The pass finds the light through RenderSettings::sun, so a light that is merely in the scene
    // would not do. The three colour channels differ, so a swapped or default colour shows up when
    // the ray colour is compared.
    static engine::Light* Sun() {
        auto* go = engine::SceneObject::Create("Sun");
        go->transform()->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
        auto* light = go->AddComponent<engine::Light>();
        light->color = glm::vec4(1.0f, 0.8f, 0.5f, 1.0f);
        engine::RenderSettings::sun = engine::Handle<engine::Light>(light);
        return light;
    }

    // Makes sure the feature exists before rendering, which also means that it is built during the
    // first frame and not during setup. The result refers to the pipeline's record of the last
    // frame, so read it before rendering again.
    const engine::RenderRecord& Frame() {
        Feature();
        engine::RenderPipeline::Render();
        return engine::RenderPipeline::LastFrame();
    }

    // Joins the event number and the pass name, so one comparison fixes both where the pass is
    // queued and what it is called.
    static std::vector<std::string> PassesRun(const engine::RenderRecord& frame) {
        std::vector<std::string> out;
        for (const auto& p : frame.passes) out.push_back(std::to_string(p.event) + " " + *p.name);
        return out;
    }

    // Returns the first request for a texture of that name in the frame, or null when there was
    // none. The pointer leads into the frame's own command list and must not outlive it. With two
    // cameras it would be the first one's texture.
    static const RenderCommand* Temporary(const engine::RenderRecord& frame, const char* name) {
        for (const auto& c : frame.commands)
            if (c.command.type == RenderCommand::Type::GetTemporaryRT && c.command.nameId == Id(name))
                return &c.command;
        return nullptr;
    }

    // Lives as long as the test and is not cleared by ResetAll, so messages from the rows of a
    // loop add up.
    engine::ScopedLogCapture log;
    // Points at the feature held by the pipeline asset. The row loops set it to null after
    // ResetAll because the old feature went with the asset; the next Feature call fills it again.
    VolumetricLightingRenderFeature* feature_ = nullptr;
};

// Needs the device flag, a volume in use, a lit sun and a camera that draws something; one of them
// missing is enough to keep the pass out of the queue.
TEST_F(VolumetricTest, RunsOnlyForACameraThatDrawsWithAVolumeAndALitSun) {
    struct Row {
        const char* what;
        // Of the values tried, only -2 switches the effect off; -1, 0 and 4 leave it on.
        int32_t flag;
        bool volume;
        bool sun;
        bool sunEnabled;
        bool sunActive;
        int32_t cullingMask;
        bool runs;
    };
    // Every row that must not run differs from the first one in a single input, so a failure
    // points at one condition.
    const Row rows[] = {
        {"everything there", -1, true, true, true, true, -1, true},
        {"another flag", 0, true, true, true, true, -1, true},
        {"a high flag", 4, true, true, true, true, -1, true},
        {"switched off", -2, true, true, true, true, -1, false},
        {"no volume", -1, false, true, true, true, -1, false},
        {"no sun", -1, true, false, true, true, -1, false},
        {"sun disabled", -1, true, true, false, true, -1, false},
        {"sun object inactive", -1, true, true, true, false, -1, false},
        {"camera draws nothing", -1, true, true, true, true, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetAll();
        feature_ = nullptr;
        // Has to follow ResetAll, which puts the device settings back.
        DeviceTool::VolumetricLightingFlag = row.flag;
        MakeCamera()->cullingMask = row.cullingMask;
        if (row.volume) Volume();
        if (row.sun) {
            engine::Light* sun = Sun();
            // A disabled light and a light on an inactive object are different states, and
            // RenderSettings::sun still refers to the light in both. The pass therefore has to
            // look at the light's state and not just at whether a sun is set.
            sun->SetEnabled(row.sunEnabled);
            sun->sceneObject()->SetActive(row.sunActive);
        }
        const auto& frame = Frame();
        if (row.runs) {
            EXPECT_EQ(PassesRun(frame), (std::vector<std::string>{"501 Volumetric Lighting"}));
            // Depth is asked for along with the pass; the other branch checks that a camera
            // without shafts does not request it for nothing.
            EXPECT_TRUE(frame.cameras.at(0).depthInputRequested);
        } else {
            EXPECT_TRUE(PassesRun(frame).empty());
            EXPECT_FALSE(frame.cameras.at(0).depthInputRequested);
        }
        EXPECT_TRUE(log->Texts(engine::LogLevel::Error).empty());
    }
}

TEST_F(VolumetricTest, MissingMaterialsAreReportedEveryFrameAndNothingIsQueued) {
    // Comes before the first Frame call, which builds the feature, so the material finds no shader
    // from the start. Taking away one of the two shaders is enough to stop the whole effect.
    engine::ShaderLibrary::Strip(VolumetricSampleMapPass::kAdditiveShader);
    MakeCamera();
    Volume();
    Sun();
    const std::string error =
        "VolumetricSampleMapPass.AddRenderPasses(): Missing material. Volumetric Lighting render pass will not be "
        "added. Check for missing reference in the renderer resources.";
    EXPECT_TRUE(PassesRun(Frame()).empty());
    EXPECT_TRUE(PassesRun(Frame()).empty());
    // Two frames give two equal messages: the report is repeated for as long as the material is
    // missing and is not held back after the first time.
    EXPECT_EQ(log->Texts(engine::LogLevel::Error), (std::vector<std::string>{error, error}));
}

// With 1283x721 and a downscale of 4, whole division gives a map of 320x180. _ScreenSize is that
// map size times the downscale, 1280x720, and so not quite the camera's own size. A downscale of 0
// or -3 counts as 1.
TEST_F(VolumetricTest, TheSampleMapIsTheCameraSizeDividedByTheDownscale) {
    struct Row {
        int32_t width, height, downscale;
        int32_t mapWidth, mapHeight;
        float screenWidth, screenHeight;
    };
    const Row rows[] = {
        {1280, 720, 1, 1280, 720, 1280.0f, 720.0f},  {1280, 720, 2, 640, 360, 1280.0f, 720.0f},
        {1283, 721, 4, 320, 180, 1280.0f, 720.0f},   // rounded down to whole map texels
        {1283, 721, 0, 1283, 721, 1283.0f, 721.0f},  // below 1: full size
        {1283, 721, -3, 1283, 721, 1283.0f, 721.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " / " +
                     std::to_string(row.downscale));
        ResetAll();
        feature_ = nullptr;
        // The camera has no size of its own here and takes the screen's, so this replaces the
        // 1280x720 from SetUp.
        engine::Screen::SetSize(row.width, row.height);
        MakeCamera();
        Volume().textureDownscale = row.downscale;
        Sun();
        const auto& frame = Frame();
        const RenderCommand* temp = Temporary(frame, "Temp RT");
        const RenderCommand* map = Temporary(frame, "_SampleMap");
        ASSERT_TRUE(temp && map);
        // The copy of the picture keeps the full camera size whatever the downscale is; only the
        // sample map shrinks.
        EXPECT_EQ(std::pair(temp->descriptor.width, temp->descriptor.height), std::pair(row.width, row.height));
        // The copy needs neither depth nor multisampling, as it is only read back as a colour
        // texture.
        EXPECT_EQ(std::pair(temp->descriptor.depthBufferBits, temp->descriptor.msaaSamples), std::pair(0, 1));
        EXPECT_EQ(std::pair(map->descriptor.width, map->descriptor.height), std::pair(row.mapWidth, row.mapHeight));
        EXPECT_EQ(map->descriptor.depthBufferBits, 0);
        // The map may be smaller than the picture it is added to, so it is filtered when
        // stretched; point sampling would show its texels as blocks.
        EXPECT_EQ(map->filter, engine::FilterMode::Bilinear);
        // The last two components are the reciprocals of the first two, so they follow the rounded
        // size as well.
        EXPECT_EQ(LastVector(frame, "_ScreenSize"),
                  glm::vec4(row.screenWidth, row.screenHeight, 1.0f / row.screenWidth, 1.0f / row.screenHeight));
    }
}

// R16 is taken only if the device supports it as a render texture format and can also render to
// R16_UNorm; if either is missing, RFloat is next. The last resort is R8G8B8A8, which has four
// channels.
TEST_F(VolumetricTest, TheSampleMapTakesTheBestSingleChannelFormatTheDeviceRenders) {
    using engine::GraphicsFormat;
    using engine::RenderTextureFormat;
    struct Row {
        bool r16, r16Render, rFloat;
        GraphicsFormat expected;
    };
    // The second and third rows each take away one half of the R16 condition, so checking just one
    // of them would fail a row.
    const Row rows[] = {
        {true, true, true, GraphicsFormat::R16_UNorm},
        {true, false, true, GraphicsFormat::R32_SFloat},
        {false, true, true, GraphicsFormat::R32_SFloat},
        {false, true, false, GraphicsFormat::R8G8B8A8_UNorm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.r16) + std::to_string(row.r16Render) + std::to_string(row.rFloat));
        ResetAll();
        feature_ = nullptr;
        engine::SystemInfo::SetRenderTextureFormatSupport(RenderTextureFormat::R16, row.r16);
        engine::SystemInfo::SetFormatSupport(GraphicsFormat::R16_UNorm, row.r16Render, true);
        engine::SystemInfo::SetRenderTextureFormatSupport(RenderTextureFormat::RFloat, row.rFloat);
        MakeCamera();
        Volume();
        Sun();
        // Frame returns a reference to the pipeline's record, so the command found in it is still
        // there after this statement.
        const RenderCommand* map = Temporary(Frame(), "_SampleMap");
        ASSERT_TRUE(map);
        EXPECT_EQ(map->descriptor.colorFormat, row.expected);
    }
}

TEST_F(VolumetricTest, DrawsTheScatteringIntoTheMapThenAddsItOverThePicture) {
    // Both shaders are created under the names the pass looks up, with the properties this test
    // reads back. They are registered before the first Frame, because that is when the feature is
    // built.
    auto post = engine::Shader::Create(VolumetricSampleMapPass::kPostProcessShader, {""});
    post->AddVector("_VolumetricLight")
        .AddFloat("_Anisotropy")
        .AddVector("_DirLightDir")
        .AddInt("samples")
        .AddFloat("inverseSamples")
        .AddVector("dithering")
        .AddTexture("_BlueNoise");
    auto additive = engine::Shader::Create(VolumetricSampleMapPass::kAdditiveShader, {""});
    additive->AddColor("_RayColor", glm::vec4(0.0f));
    engine::ShaderLibrary::Register(post.get());
    engine::ShaderLibrary::Register(additive.get());
    MakeCamera();
    EnvironmentVolumetricLightingParam& p = Volume();
    // The values all differ from one another, so two fields packed in the wrong order would be
    // noticed.
    p.pixelSamples = 16;
    p.scattering = 0.3f;
    p.extinction = 0.4f;
    p.skyboxExtinction = 0.6f;
    p.anisotropyScalar = 0.25f;
    p.ditherScale = 2.0f;
    p.ditherStrength = 0.75f;
    engine::Light* sun = Sun();
    const auto& frame = Frame();

    // What the pass did in order: copy, map, publish, add.
    std::vector<std::string> steps;
    // One camera with one pass, so the commands of interest carry index 0; the rest belong to the
    // frame around it.
    const int32_t passIndex = 0;
    for (const auto& c : frame.commands) {
        if (c.pass != passIndex) continue;
        const RenderCommand& k = c.command;
        // The camera's own target has no shader property name to look up, so it gets a plain word.
        const auto name = [](RenderTargetIdentifier t) {
            return t.kind() == RenderTargetIdentifier::Kind::CameraTarget ? std::string("camera")
                                                                          : engine::ShaderIds::PropertyName(t.nameId());
        };
        if (k.type == RenderCommand::Type::Blit) steps.push_back("copy " + name(k.source) + " -> " + name(k.color));
        if (k.type == RenderCommand::Type::SetRenderTarget) steps.push_back("bind " + name(k.color));
        // For this command nameId is the shader property being set, while color holds the texture
        // it is set to.
        if (k.type == RenderCommand::Type::SetGlobalTexture)
            steps.push_back("publish " + engine::ShaderIds::PropertyName(k.nameId) + " = " + name(k.color));
        if (k.type == RenderCommand::Type::DrawProcedural)
            steps.push_back("triangle " + (k.material ? k.material->shader->name() : std::string("?")) + " pass " +
                            std::to_string(k.shaderPass) + " x" + std::to_string(k.vertexCount));
    }
    // The picture is copied first because a shader cannot reliably read the target it is drawing
    // into; the additive draw reads the copy as _MainTex. The map has to be finished before it is
    // published. Three vertices make one triangle that covers the screen, so no mesh is needed.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "copy camera -> Temp RT",
                         "bind _SampleMap",
                         "triangle Hidden/Custom/VolumetricPostProcess pass 0 x3",
                         "publish _MainTex = Temp RT",
                         "publish _SampleMap = _SampleMap",
                         "bind camera",
                         "triangle Hidden/Custom/VolumetricAdditivePass pass 0 x3",
                     }));

    // The pointer is kept for the checks after later frames, so the test also depends on the pass
    // using the same material from frame to frame.
    const engine::Material* postMaterial = feature_->pass()->m_VolumetricPostProcess.get();
    ASSERT_TRUE(postMaterial);
    // Holds scattering, extinction, an unused zero and the skybox extinction, in that order.
    EXPECT_EQ(postMaterial->GetVector("_VolumetricLight"), glm::vec4(0.3f, 0.4f, 0.0f, 0.6f));
    EXPECT_TRUE(postMaterial->IsKeywordEnabled("ANISOTROPY"));
    EXPECT_FLOAT_EQ(postMaterial->GetFloat("_Anisotropy"), 0.25f);
    const glm::vec4 dir = postMaterial->GetVector("_DirLightDir");
    // The shader gets the direction towards the light, the opposite of where the sun's forward
    // points, with w at 0 as for any direction.
    const glm::vec3 expected = -sun->transform()->forward();
    EXPECT_NEAR(dir.x, expected.x, 1e-5f);
    EXPECT_NEAR(dir.z, expected.z, 1e-5f);
    EXPECT_EQ(dir.w, 0.0f);
    EXPECT_EQ(postMaterial->GetInt("samples"), 16);
    // The reciprocal is worked out once on the CPU, here 1 / 16 = 0.0625.
    EXPECT_FLOAT_EQ(postMaterial->GetFloat("inverseSamples"), 1.0f / 16.0f);
    EXPECT_EQ(postMaterial->GetVector("dithering"), glm::vec4(2.0f, 0.75f, 0.0f, 0.0f));
    EXPECT_EQ(feature_->pass()->m_VolumetricAdditivePass->GetColor("_RayColor"), sun->color);

    // Anisotropy is switched on and never off again; its last value stays.
    p.anisotropy = false;
    // Differs from the earlier 0.25, so a write made despite the switched-off flag would show
    // below.
    p.anisotropyScalar = 0.9f;
    Frame();
    EXPECT_TRUE(postMaterial->IsKeywordEnabled("ANISOTROPY"));
    EXPECT_FLOAT_EQ(postMaterial->GetFloat("_Anisotropy"), 0.25f);

    // No samples would divide by zero, and an unsigned count past the shader's integer would turn negative.
    struct Samples {
        uint32_t authored;
        int32_t used;
    };
    // An authored 0 is used as 1, and 0x80000000 as the largest signed value; 1 and 64 pass
    // unchanged. The inverse has to come from the count in use, not the authored one, or the first
    // row would give infinity. Since p refers to the volume's block, a new value counts from the
    // next Frame.
    for (const Samples& row : {Samples{0, 1}, Samples{1, 1}, Samples{64, 64}, Samples{0x80000000u, 0x7fffffff}}) {
        p.pixelSamples = row.authored;
        Frame();
        EXPECT_EQ(postMaterial->GetInt("samples"), row.used) << row.authored;
        EXPECT_FLOAT_EQ(postMaterial->GetFloat("inverseSamples"), 1.0f / float(row.used)) << row.authored;
    }
    // The library was given raw pointers, so the shaders are taken out before their owners go at
    // the end of the test.
    engine::ShaderLibrary::Unregister(post.get());
    engine::ShaderLibrary::Unregister(additive.get());
}

TEST_F(VolumetricTest, TwoCamerasGiveBackTheirTexturesAtTheirOwnEnd) {
    auto* first = MakeCamera("First");
    // A higher depth makes this camera draw after the first one.
    MakeCamera("Second")->depth = 1.0f;
    (void)first;
    Volume();
    Sun();
    // Two frames, so that textures kept from the first would still be counted after the second.
    Frame();
    Frame();
    EXPECT_EQ(engine::RenderPipeline::LastFrame().passes.size(), 2u);
    // Two textures for each of two cameras over two frames make 8, and as many releases have to
    // follow. Reclaimed staying at 0 means that the passes gave them back themselves and the
    // pipeline had none left to collect.
    EXPECT_EQ(engine::RenderTemporaries::Allocations(), 8u);
    EXPECT_EQ(engine::RenderTemporaries::Releases(), 8u);
    EXPECT_EQ(engine::RenderTemporaries::Reclaimed(), 0u);
    EXPECT_TRUE(engine::RenderTemporaries::Live().empty());
    EXPECT_TRUE(log->Texts(engine::LogLevel::Warning).empty());
}

}  // namespace
