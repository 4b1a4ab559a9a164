// The tiled compute variant: the tile grid and its GPU resources, the frustum kernel's dispatches, the
// light records and globals, and when "_FORWARD_PLUS" is on.

#include <bit>
#include <cstring>

#include "engine/render/RenderContext.h"
#include "render/forward_plus/ForwardPlusRenderFeature.h"
#include "tests/render/forward_plus/ForwardPlusFixture.h"

namespace forwardplustest {
namespace {

using YarvGame::Rendering::ForwardPlusRenderFeature;
using YarvGame::Rendering::LightData;

// Adds the two compute shaders the tiled feature dispatches. The fixture owns them and the feature
// gets bare pointers, so a test can read back what was bound to each kernel and how often it was
// dispatched.
class TiledTest : public ForwardPlusFixture {
protected:
    void SetUp() override {
        ForwardPlusFixture::SetUp();
        // New shaders for each set-up mean that dispatch counts and bindings do not carry over
        // from an earlier one.
        frustums_ = std::make_unique<engine::ComputeShader>("PrecomputeFrustums", std::vector<std::string>{"CSMain"});
        culling_ = std::make_unique<engine::ComputeShader>("LightCulling", std::vector<std::string>{"CSMain"});
    }
    void TearDown() override {
        // The engine state goes first, because features in it were given the raw addresses of the
        // shaders freed below.
        ForwardPlusFixture::TearDown();
        frustums_.reset();
        culling_.reset();
    }
    // Either flag can leave its shader unset, which is how a half-configured feature is made.
    ForwardPlusRenderFeature* AddFeature(bool frustums = true, bool culling = true) {
        auto* f = Renderer().AddFeature<ForwardPlusRenderFeature>();
        f->name = "ForwardPlus";
        if (frustums) f->m_targetPrecomputeFrustumsCS = frustums_.get();
        if (culling) f->m_targetForwardPlusLightCullingCS = culling_.get();
        return f;
    }
    // Lists the passes of the last frame in the order they are recorded there, as pointers, so a
    // test can compare them by identity.
    std::vector<const engine::ScriptableRenderPass*> PassesDrawn() const {
        std::vector<const engine::ScriptableRenderPass*> out;
        for (const auto& p : engine::RenderPipeline::LastFrame().passes) out.push_back(p.pass);
        return out;
    }

    std::unique_ptr<engine::ComputeShader> frustums_;
    std::unique_ptr<engine::ComputeShader> culling_;
};

// The tile counts are the scaled size divided by 16 and rounded up. At full scale 1920 / 16 = 120
// and 1080 / 16 = 67.5, which gives 68; at 0.7 the target is 1344 x 756, which gives 84 and 47.25,
// so 48.
TEST_F(TiledTest, TheGridFollowsTheScaledTargetAndEachKernelGetsItsGroups) {
    struct Case {
        float scale;
        int tilesX, tilesY;
    };
    for (const Case c : {Case{1.0f, 120, 68}, Case{0.5f, 60, 34}, Case{0.7f, 84, 48}}) {
        // Each scale starts from a fresh pipeline and fresh shaders, so the last dispatch read
        // below belongs to this case. The scale has to be set after this, since the set-up resets
        // the pipeline asset.
        TearDown();
        SetUp();
        engine::RenderPipelineAsset::Current().renderScale = c.scale;
        ForwardPlusRenderFeature* f = AddFeature();
        MakeCamera();
        engine::RenderPipeline::Render();
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(f->m_tilesX, c.tilesX);
        EXPECT_EQ(f->m_tilesY, c.tilesY);
        EXPECT_EQ(f->m_frustumTileSize, glm::vec4(float(c.tilesX), float(c.tilesY), 0, 0));
        // The scaled size is cut to whole pixels before its reciprocal is taken, so the ratio
        // matches the real target and not the unrounded product.
        const auto width = static_cast<int>(1920 * c.scale);
        const auto height = static_cast<int>(1080 * c.scale);
        EXPECT_EQ(f->m_screenSizeRatio, glm::vec4(1.0f / float(width), 1.0f / float(height), 0, 0));
        EXPECT_EQ(frustums_->GetVector("_FrustumTileSize"), f->m_frustumTileSize);
        EXPECT_EQ(culling_->GetVector("_ScreenSizeRatio"), f->m_screenSizeRatio);

        auto* frustumBuffer = f->precomputeFrustumsPass()->GetFrustumsBuffer();
        ASSERT_NE(frustumBuffer, nullptr);
        EXPECT_EQ(frustumBuffer->count(), c.tilesX * c.tilesY);
        EXPECT_EQ(frustumBuffer->stride(), 64);
        // Both kernels must be bound to the same buffer, as the culling works from the frustums
        // computed for the same grid.
        EXPECT_EQ(frustums_->GetBuffer(0, "_Frustums"), frustumBuffer);
        EXPECT_EQ(culling_->GetBuffer(0, "_Frustums"), frustumBuffer);
        // Each tile has room for 32 light indices: 120 x 68 tiles make 261120 entries.
        EXPECT_EQ(f->tileLightCullingPass()->lightsIndexBuffer()->count(), c.tilesX * c.tilesY * 32);
        EXPECT_EQ(f->tileLightCullingPass()->lightsGrid()->width, c.tilesX);
        EXPECT_EQ(f->tileLightCullingPass()->lightsGrid()->height, c.tilesY);
        // The frustum kernel is dispatched with one group for 16 x 16 tiles, rounded up so that
        // the edge tiles are covered: 120 x 68 gives 8 x 5 groups. The culling kernel gets one
        // group per tile.
        EXPECT_EQ(frustums_->lastDispatch().groups, glm::ivec3((c.tilesX + 15) / 16, (c.tilesY + 15) / 16, 1));
        EXPECT_EQ(culling_->lastDispatch().groups, glm::ivec3(c.tilesX, c.tilesY, 1));
        EXPECT_EQ(culling_->GetTextureTarget(0, "_DepthBuffer"), engine::RenderTargetIdentifier("_CameraDepthTexture"));
        EXPECT_TRUE(engine::RenderPipeline::LastFrame().cameras[0].depthInputRequested);
    }
}

// Works with the global creation counters and the dispatch counts, so that a needless rebuild
// shows up even when the new resource looks just like the old one.
TEST_F(TiledTest, ResourcesAreMadeAgainOnlyWhenTheGridOrTheProjectionChanges) {
    ForwardPlusRenderFeature* f = AddFeature();
    engine::Camera* camera = MakeCamera();
    engine::RenderPipeline::Render();
    ASSERT_EQ(f->m_tilesX, 120);
    auto* pass = f->tileLightCullingPass();
    const auto* grid = pass->lightsGrid();
    const auto* indices = pass->lightsIndexBuffer();
    EXPECT_EQ(frustums_->dispatchCount(), 1);

    // Unchanged frames dispatch no frustum kernel and make nothing.
    const uint64_t buffers = engine::ComputeBuffer::Created();
    // Both counters are read after the first frame, so the checks below count only what later
    // frames create.
    const uint64_t textures = engine::ComputeTexture::Created();
    engine::RenderPipeline::Render();
    engine::RenderPipeline::Render();
    EXPECT_EQ(frustums_->dispatchCount(), 1);
    // Culling depends on the lights and runs in each of the three frames, unlike the frustum
    // kernel.
    EXPECT_EQ(culling_->dispatchCount(), 3);
    EXPECT_EQ(engine::ComputeBuffer::Created(), buffers);
    EXPECT_EQ(engine::ComputeTexture::Created(), textures);

    // A field-of-view change rebuilds the frustums alone.
    camera->fieldOfView = 45.0f;
    engine::RenderPipeline::Render();
    EXPECT_EQ(frustums_->dispatchCount(), 2);
    // The one new buffer is the frustum buffer, since the grid and the index buffer keep their
    // addresses below.
    EXPECT_EQ(engine::ComputeBuffer::Created(), buffers + 1);
    EXPECT_EQ(engine::ComputeTexture::Created(), textures);
    EXPECT_EQ(pass->lightsGrid(), grid);
    EXPECT_EQ(pass->lightsIndexBuffer(), indices);
    // The kernel must have received the new inverse before its second dispatch, or the frustums
    // would still be those of the old field of view.
    EXPECT_EQ(frustums_->GetFloats("_InverseProjection"), f->m_inverseProjectionMatrixFloats);

    // Half the render scale: frustums, indices and grid once each, then nothing more.
    engine::RenderPipelineAsset::Current().renderScale = 0.5f;
    engine::RenderPipeline::Render();
    engine::RenderPipeline::Render();
    EXPECT_EQ(f->m_tilesX, 60);
    EXPECT_EQ(f->m_tilesY, 34);
    // One of the three came from the field-of-view change; the other two are the frustum and index
    // buffers for the new grid. The second of the two frames adds nothing.
    EXPECT_EQ(engine::ComputeBuffer::Created(), buffers + 3);
    EXPECT_EQ(engine::ComputeTexture::Created(), textures + 1);
    EXPECT_EQ(frustums_->dispatchCount(), 3);
    EXPECT_EQ(pass->lightsIndexBuffer()->count(), 60 * 34 * 32);
    // A resource made again has a new address, so it has to be bound again to the kernel here and
    // to the globals below; an old binding would point at the released one.
    EXPECT_EQ(culling_->GetBuffer(0, "_LightsIndexBuffer"), pass->lightsIndexBuffer());
    EXPECT_EQ(culling_->GetTexture(0, "_LightsGridRT"), pass->lightsGrid());
    EXPECT_EQ(pass->lightsGrid()->hideFlags(), engine::HideFlags::HideAndDontSave);
    // Random write is what lets a compute kernel write into the texture.
    EXPECT_TRUE(pass->lightsGrid()->enableRandomWrite);
    EXPECT_EQ(engine::GpuGlobals::GetGlobalBuffer(engine::ShaderIds::PropertyToID("_LightsIndexBuffer")),
              pass->lightsIndexBuffer());
    EXPECT_EQ(engine::GpuGlobals::GetGlobalTexture(engine::ShaderIds::PropertyToID("_LightsGridRT")),
              pass->lightsGrid());
}

TEST_F(TiledTest, TheInverseProjectionIsWrittenColumnMajor) {
    ForwardPlusRenderFeature* f = AddFeature();
    engine::Camera* camera = MakeCamera();
    engine::RenderPipeline::Render();
    const glm::mat4 inverse = glm::inverse(camera->projectionMatrix());
    // glm indexes a matrix by column and then row, so k / 4 picks the column and k % 4 the row:
    // element 14 is inverse[3][2].
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(f->m_inverseProjectionMatrixFloats[size_t(k)], inverse[k / 4][k % 4]);
}

TEST_F(TiledTest, RecordsCarryEachLightInTheLayoutTheKernelsRead) {
    ForwardPlusRenderFeature* f = AddFeature();
    MakeCamera();
    // A quarter turn about x takes the forward axis from +z to -y, so the sun shines straight down
    // and the direction towards it, checked at the end, is +y.
    engine::Light* sun = MakeLight(engine::LightType::Directional, {0, 10, 0}, 1.0f,
                                   glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    sun->intensity = 3.0f;
    engine::Light* fill = MakeLight(engine::LightType::Directional, {0, 0, 0});
    // The top bit is set on purpose for the check: the mask must reach the signed field with its
    // bits unchanged.
    fill->cullingMask = 0x80000001;
    engine::Light* lamp = MakeLight(engine::LightType::Point, {1, 2, 3}, 4.0f);
    lamp->color = {0.5f, 0.25f, 1.0f, 1.0f};
    lamp->cullingMask = 1 << 5;
    engine::Light* spot = MakeLight(engine::LightType::Spot, {-1, 0, 8}, 10.0f);
    spot->spotAngle = 60.0f;
    engine::RenderPipeline::Render();

    auto* pass = f->tileLightCullingPass();
    // Four lights are placed, but the sun is the main light and takes no slot, so the records are
    // fill, lamp and spot at 0, 1 and 2.
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_TotalLightCount"), 3);
    const auto& records = pass->lightsDatas();
    // The fill light: -forward, type 2, its mask.
    EXPECT_EQ(records[0].m_worldSpacePosition, glm::vec4(0, 0, -1, 0));
    // The records use their own type numbers: 1 for spot, 2 for directional and 3 for point.
    EXPECT_EQ(records[0].m_lightType, 2);
    EXPECT_EQ(records[0].m_lightLayer, int32_t(0x80000001));
    EXPECT_EQ(records[0].m_spotLightR, 0.0f);
    EXPECT_EQ(records[1].m_worldSpacePosition, glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(records[1].m_lightType, 3);
    EXPECT_EQ(records[1].m_color, glm::vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(records[1].m_range, 4.0f);
    // The x component is one over the squared range, 1 / (4 * 4) here.
    EXPECT_FLOAT_EQ(records[1].m_attenuation.x, 1.0f / 16.0f);
    EXPECT_EQ(records[2].m_lightType, 1);
    EXPECT_EQ(records[2].m_spotLightAngle, 60.0f);
    // The angle is that of the full cone, so the radius at the far end uses half of it: tan(30
    // degrees) * 10, about 5.77.
    EXPECT_FLOAT_EQ(records[2].m_spotLightR, std::tan(glm::radians(30.0f)) * 10.0f);
    EXPECT_EQ(records[2].m_spotDirection, glm::vec4(0, 0, -1, 0));

    // The buffer holds the records byte for byte, at the offsets the kernels read.
    const auto& bytes = pass->lightsBuffer()->bytes();
    // The buffer has its full size of 128 records of 80 bytes whatever the light count is.
    ASSERT_EQ(bytes.size(), 128u * 80u);
    // Copies the bytes out instead of casting the pointer, which keeps the read valid for any
    // alignment. The value argument only names the type; the layer of record 1, for instance, is
    // read at 80 + 76 = 156.
    const auto at = [&](size_t record, size_t offset, auto value) {
        decltype(value) read;
        std::memcpy(&read, bytes.data() + record * 80 + offset, sizeof(read));
        return read;
    };
    EXPECT_EQ(at(1, 0, glm::vec4()), glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(at(1, 16, int32_t()), 3);
    EXPECT_EQ(at(1, 20, glm::vec3()), glm::vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(at(1, 64, float()), 4.0f);
    EXPECT_EQ(at(2, 68, float()), 60.0f);
    EXPECT_EQ(at(1, 76, int32_t()), 1 << 5);

    // The arrays: colour with the mask's bits in w.
    const auto colors = engine::ShaderGlobals::GetGlobalVectorArray("_LightsColorLayer");
    ASSERT_EQ(colors.size(), 128u);
    // The mask sits in the float as raw bits and not as a converted number, so it has to be
    // compared as an integer; 32 stored this way reads as a tiny float.
    EXPECT_EQ(std::bit_cast<int32_t>(colors[1].w), 1 << 5);
    EXPECT_EQ(glm::vec3(colors[1]), glm::vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsPos")[1], glm::vec4(1, 2, 3, 1));
    // The arrays share their index with the records, so slot 2 is the spot here too.
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsSpotDirection")[2], glm::vec4(0, 0, -1, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsAttenuation")[1], records[1].m_attenuation);

    // The sun is the main light: its colour and its normalised direction, and no record.
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_MainLightColor"), glm::vec4(3, 3, 3, 3));
    const glm::vec4 main = *engine::ShaderGlobals::GetGlobalVector("_MainLightPosition");
    // The direction comes out of a rotation, so it is compared with a tolerance.
    EXPECT_NEAR(main.y, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(main), 1.0f, 1e-5f);
}

// Drives the pass directly, without the pipeline, so that the light list and the main light index
// can be set freely, including cases a placed scene would hardly give.
TEST_F(TiledTest, TheUploadCountsOnlyAdditionalLightsUpToTheLimit) {
    YarvGame::Rendering::TileLightCullingPass pass(culling_.get());
    engine::Camera* camera = MakeCamera();
    std::vector<int32_t> map;
    // The x position serves as a label that tells which light landed in which slot.
    const auto point = [](float x) { return MakeVisible(engine::LightType::Point, {x, 0, 5}, 2.0f); };

    // No main light: every light, directional ones too, takes a slot.
    std::vector<engine::VisibleLight> lights{MakeVisible(engine::LightType::Directional, {}, 0), point(1), point(2)};
    pass.SetupLightDatas(DataFor(camera, lights, map, -1));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_TotalLightCount"), 3);
    EXPECT_EQ(pass.lightsDatas()[0].m_lightType, 2);
    EXPECT_EQ(pass.lightsDatas()[2].m_worldSpacePosition.x, 2.0f);

    // Only the main light: no record, the globals, and the buffer uploaded again with the old records.
    const int32_t uploads = pass.lightsBuffer()->uploads();
    engine::VisibleLight main = MakeVisible(engine::LightType::Directional, {}, 0, {0, 0, 2});
    std::vector<engine::VisibleLight> onlyMain{main};
    pass.SetupLightDatas(DataFor(camera, onlyMain, map, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_TotalLightCount"), 0);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_MainLightPosition"), glm::vec4(0, 0, -1, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_MainLightColor"), main.finalColor);
    EXPECT_EQ(pass.lightsBuffer()->uploads(), uploads + 1);
    // The stale record stays in the buffer; the total count of 0 is what tells readers to ignore
    // it.
    EXPECT_EQ(pass.lightsBuffer()->Get<LightData>(2).m_worldSpacePosition.x, 2.0f);

    // A main light whose direction has no length gives an all-zero position.
    onlyMain[0].localToWorldMatrix[2] = glm::vec4(0.0f, 0.0f, 0.000001f, 0.0f);
    // The vector is tiny but not zero, so plain normalising would turn it into a unit direction;
    // the pass has to treat such a length as none.
    pass.SetupLightDatas(DataFor(camera, onlyMain, map, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_MainLightPosition"), glm::vec4(0.0f));

    // 129 additional lights beside the main one: the first 128 are written, the last is dropped.
    std::vector<engine::VisibleLight> many{main};
    for (int i = 0; i < 129; ++i) many.push_back(point(float(i)));
    pass.SetupLightDatas(DataFor(camera, many, map, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_TotalLightCount"), 128);
    // Lights were given x = 0 to 128 in order, so slot 127 holding 127 shows that nothing was
    // skipped and that the light at 128 was the one left out.
    EXPECT_EQ(pass.lightsDatas()[127].m_worldSpacePosition.x, 127.0f);
    EXPECT_EQ(pass.lightsBuffer()->Get<LightData>(127).m_worldSpacePosition.x, 127.0f);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsPos").size(), 128u);
}

TEST_F(TiledTest, GameCamerasCanBeLeftOutAndTheKeywordLastsFromCullingToCleanUp) {
    ForwardPlusRenderFeature* f = AddFeature();
    // The two probes run on either side of the culling pass: the first must see the keyword off
    // and the second must see it on.
    KeywordProbe before(200, "_FORWARD_PLUS");
    KeywordProbe after(300, "_FORWARD_PLUS");
    Renderer().AddFeature<ProbeFeature>(std::vector<engine::ScriptableRenderPass*>{&before, &after});
    engine::Camera* camera = MakeCamera();
    engine::RenderPipeline::Render();
    EXPECT_EQ(before.seen, std::vector<bool>{false});
    EXPECT_EQ(after.seen, std::vector<bool>{true});
    EXPECT_FALSE(engine::ShaderGlobals::IsKeywordEnabled("_FORWARD_PLUS"));

    f->m_OnlyUseOnSceneView = true;
    // A keyword switched on and off again within a frame would end up looking untouched, so the
    // number of changes is compared as well.
    const int32_t changes = engine::ShaderGlobals::KeywordChanges("_FORWARD_PLUS");
    engine::RenderPipeline::Render();
    EXPECT_EQ(PassesDrawn(), (std::vector<const engine::ScriptableRenderPass*>{&before, &after}));
    EXPECT_EQ(after.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(engine::ShaderGlobals::KeywordChanges("_FORWARD_PLUS"), changes);

    // A scene-view camera still gets both passes.
    camera->cameraType = engine::CameraType::SceneView;
    engine::RenderPipeline::Render();
    // The two probes and the two passes of the feature.
    EXPECT_EQ(PassesDrawn().size(), 4u);
    EXPECT_EQ(after.seen.back(), true);
}

// The culling pass object is still created, but without frustums it must not be queued, and since
// it does not run the keyword stays off as well.
TEST_F(TiledTest, WithoutTheFrustumShaderNoCullingPassRuns) {
    ForwardPlusRenderFeature* f = AddFeature(false, true);
    MakeCamera();
    engine::RenderPipeline::Render();
    EXPECT_NE(f->tileLightCullingPass(), nullptr);
    EXPECT_TRUE(PassesDrawn().empty());
    EXPECT_EQ(culling_->dispatchCount(), 0);
    EXPECT_FALSE(engine::ShaderGlobals::IsKeywordEnabled("_FORWARD_PLUS"));
}

TEST_F(TiledTest, DisablingAndCreatingAgainLetGoOfTheGpuResources) {
    ForwardPlusRenderFeature* f = AddFeature();
    MakeCamera();
    engine::RenderPipeline::Render();
    engine::ComputeBuffer* lights = f->tileLightCullingPass()->lightsBuffer();
    const int32_t lightsId = engine::ShaderIds::PropertyToID("_Lights");
    EXPECT_EQ(engine::GpuGlobals::GetGlobalBuffer(lightsId), lights);
    // Marking the renderer dirty makes the next frame create the feature's passes again. The old
    // buffer pointer must not be used from here on.
    Renderer().SetDirty();
    engine::RenderPipeline::Render();
    EXPECT_NE(f->tileLightCullingPass()->lightsBuffer(), nullptr);
    // The global has to follow the new buffer. The new address is not compared with the old one,
    // because an allocator may hand out the same address again.
    EXPECT_EQ(engine::GpuGlobals::GetGlobalBuffer(lightsId), f->tileLightCullingPass()->lightsBuffer());
    f->OnDisable();
    // Disabling keeps the pass objects and drops only their buffers, so the passes can still be
    // asked.
    EXPECT_EQ(f->precomputeFrustumsPass()->GetFrustumsBuffer(), nullptr);
    EXPECT_EQ(f->tileLightCullingPass()->lightsIndexBuffer(), nullptr);
    EXPECT_EQ(engine::GpuGlobals::GetGlobalBuffer(lightsId), nullptr);
}

TEST_F(TiledTest, TheDebugGridPassDrawsIntoItsTargetAndTheSamplingMaterialIsMadeOnce) {
    auto shader = engine::Shader::Create("Hidden/LightGridSampling", {"Sample"}, 2000);
    ForwardPlusRenderFeature* f = AddFeature();
    // Without a sampling shader there is nothing to build from, and the getter gives null; once
    // the shader is set, the first call makes the material and the next one returns it again.
    EXPECT_EQ(f->GetSamplingMaterial(), nullptr);
    EXPECT_EQ(f->m_tileLightGridColor, glm::vec4(1.0f));
    f->m_samplingShader = shader.get();
    engine::Material* material = f->GetSamplingMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(f->GetSamplingMaterial(), material);
    EXPECT_EQ(material->shader.Get(), shader.get());

    YarvGame::Rendering::ShowLightGridsPass grid(material);
    EXPECT_EQ(grid.renderPassEvent, 550);
    grid.Setup(engine::RenderTargetIdentifier("_GridView"));
    Renderer().AddFeature<ProbeFeature>(std::vector<engine::ScriptableRenderPass*>{&grid});
    MakeCamera();
    engine::RenderPipeline::Render();
    const auto& frame = engine::RenderPipeline::LastFrame();
    // The two passes of the feature come first and the grid pass last, so its index in the command
    // list below is 2.
    ASSERT_EQ(frame.passes.size(), 3u);
    EXPECT_EQ(*frame.passes.back().name, "DrawLightGridPass");
    bool scoped = false;
    bool targeted = false;
    // The flags gather over all commands, so the test asks for a sample scope and a matching blit
    // in the grid pass but not for a certain order between them.
    for (const auto& c : frame.commands) {
        if (c.pass != 2) continue;
        scoped |= c.command.type == engine::RenderCommand::Type::BeginSample && *c.command.name == "DrawLightGridPass";
        targeted |= c.command.type == engine::RenderCommand::Type::Blit && c.command.source.IsNone() &&
                    c.command.color == engine::RenderTargetIdentifier("_GridView") && c.command.material == material &&
                    c.command.shaderPass == 0;
    }
    EXPECT_TRUE(scoped);
    EXPECT_TRUE(targeted);
}

}  // namespace
}  // namespace forwardplustest
