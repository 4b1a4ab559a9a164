// The depth-bin variant: grid and bin parameters, depth ranges and their order, the arrays, the keyword,
// and the job-built tables against a single-threaded reference on seeded scenes.

#include <atomic>
#include <bit>
#include <cstring>
#include <random>
#include <thread>

#include "engine/render/RenderContext.h"
#include "render/forward_plus/ForwardPlusWithZBining.h"
#include "tests/render/forward_plus/ForwardPlusFixture.h"
#include "tests/render/forward_plus/ZBinReference.h"

namespace forwardplustest {
namespace {

using YarvGame::Rendering::ForwardPlusWithZBiningRenderFeature;
using YarvGame::Rendering::ForwardPlusWithZBinRenderPass;
using YarvGame::Rendering::LightDepthRange;

// Copies the first `count` 32-bit words out of the buffer's bytes. The copy is unchecked, so the
// buffer must hold at least count * 4 bytes; it may be larger, as only the part in use is
// compared.
std::vector<uint32_t> Words(const engine::ComputeBuffer& buffer, size_t count) {
    std::vector<uint32_t> out(count);
    std::memcpy(out.data(), buffer.bytes().data(), count * 4);
    return out;
}

// Base of the depth-bin tests: runs one pass directly, without a pipeline frame, so a test can
// read the pass's members and the shader globals straight afterwards.
class ZBinTest : public ForwardPlusFixture {
protected:
    // One execution of the pass over the lights, as the pipeline would run it.
    void Run(ForwardPlusWithZBinRenderPass& pass, engine::Camera* camera, std::vector<engine::VisibleLight>& lights,
             int32_t mainLight, int width = 1920, int height = 1080) {
        // The frame data works on the caller's `lights` and on `map_`: the pass reorders both in
        // place, and the sorting test reads them back after the run. A caller that needs the
        // culled order must copy the lights first.
        engine::RenderingData rd = DataFor(camera, lights, map_, mainLight, width, height);
        engine::ScriptableRenderContext context;
        pass.Execute(context, rd);
    }
    // Light index map of the latest run. After sorting, the entry at a light's new place holds its
    // old index.
    std::vector<int32_t> map_;
};

// The expected bin values follow from bin = int(sqrt(z) * factor) - offset with factor = bins /
// (sqrt(far) - sqrt(near)). For planes 1 and 100 that is 4096 / (10 - 1) = 455.1111, and the
// offset int(1 * 455.1111) = 455 puts the near plane in bin 0.
TEST_F(ZBinTest, TheGridAndTheBinsFollowTheCameraSizeAndClipPlanes) {
    struct Case {
        int width, height;
        float nearPlane, farPlane;
        int tileWidth, tilesX, tilesY;
        float factor;
        int offset, bins;
    };
    // Tile counts round up: 1080 / 32 = 33.75 gives 34 rows. At 3840 x 2160 a 32-pixel tile would
    // need 120 x 68 tiles; the width of 64 brings the grid back to 60 x 34.
    const Case cases[] = {
        {1920, 1080, 0.3f, 1000.0f, 32, 60, 34, 131.8099f, 72, 4096},
        {3840, 2160, 0.3f, 1000.0f, 64, 60, 34, 131.8099f, 72, 4096},
        {2400, 1080, 0.3f, 1000.0f, 32, 75, 34, 131.8099f, 72, 4096},
        {1920, 1080, 1.0f, 100.0f, 32, 60, 34, 455.1111f, 455, 4096},
        {640, 360, 0.3f, 1000.0f, 32, 20, 12, 131.8099f, 72, 4096},
    };
    engine::Camera* camera = MakeCamera();
    // One pass serves all the cases, so the parameters must be worked out anew on each run; the
    // third case needs the tile width to return from 64 to 32.
    ForwardPlusWithZBinRenderPass pass;
    pass.m_Enable = true;
    std::vector<engine::VisibleLight> lights{MakeVisible(engine::LightType::Point, {0, 0, 10}, 3.0f)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.nearPlane << "-" << c.farPlane);
        camera->nearClipPlane = c.nearPlane;
        camera->farClipPlane = c.farPlane;
        Run(pass, camera, lights, -1, c.width, c.height);
        EXPECT_EQ(pass.m_ActualTileWidth, c.tileWidth);
        EXPECT_EQ(pass.m_TileResolution, glm::ivec2(c.tilesX, c.tilesY));
        EXPECT_NEAR(pass.m_ZBinFactor, c.factor, 1e-3f);
        EXPECT_EQ(pass.m_ZBinOffset, c.offset);
        EXPECT_EQ(pass.m_BinCount, c.bins);
        // The scale is the unrounded size in tiles, so for 1080 rows it is 33.75 and not the 34 of
        // the tile resolution.
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_AdditionalLightsTileScale"),
                  glm::vec4(float(c.width) / float(c.tileWidth), float(c.height) / float(c.tileWidth), 0, 0));
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_AdditionalLightsTileCountX"), c.tilesX);
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_AdditionalLightsZBinOffset"), c.offset);
        const auto tiles =
            engine::GpuGlobals::GetGlobalConstantBuffer(engine::ShaderIds::PropertyToID("AdditionalLightsTiles"));
        ASSERT_TRUE(tiles.has_value());
        // Each tile has four 32-bit mask words, one bit for each of 128 lights: 60 x 34 tiles take
        // 32640 bytes. The bound size must follow the grid of the current case.
        EXPECT_EQ(tiles->size, c.tilesX * c.tilesY * 16);
        // One 32-bit word per bin, so 4096 bins bind 16384 bytes.
        EXPECT_EQ(
            engine::GpuGlobals::GetGlobalConstantBuffer(engine::ShaderIds::PropertyToID("AdditionalLightsZBins"))->size,
            c.bins * 4);
    }
}

TEST_F(ZBinTest, DepthRangesCoverTheSphereOrTheConeInFrontOfTheCamera) {
    engine::Camera* camera = MakeCamera();
    std::vector<engine::VisibleLight> none;
    // Takes the view matrix from the same helper the reference check uses, in which depth grows
    // ahead of the camera.
    const glm::mat4 view = YarvGame::Rendering::ZBinCamera::Of(DataFor(camera, none, map_, -1).cameraData).worldToView;
    struct Case {
        const char* what;
        engine::VisibleLight light;
        glm::vec2 range;
    };
    // A sphere covers its centre depth plus and minus its range, cut off at 0: depth 1 with range
    // 3 gives 0 to 4, and a light wholly behind collapses to 0, 0. A spot covers only its cone:
    // facing away from 10 with range 5 it spans 10 to 15, and facing sideways with range 4 and a
    // half angle of 30 degrees it reaches 4 * sin(30) = 2 to either side.
    const Case cases[] = {
        {"point 10 ahead", MakeVisible(engine::LightType::Point, {0, 0, 10}, 3.0f), {7, 13}},
        {"reaching behind", MakeVisible(engine::LightType::Point, {2, 0, 1}, 3.0f), {0, 4}},
        {"wholly behind", MakeVisible(engine::LightType::Point, {0, 0, -10}, 3.0f), {0, 0}},
        {"spot facing away", MakeVisible(engine::LightType::Spot, {0, 0, 10}, 5.0f, {0, 0, 1}, 60.0f), {10, 15}},
        {"spot across", MakeVisible(engine::LightType::Spot, {0, 0, 10}, 4.0f, {1, 0, 0}, 60.0f), {8, 12}},
    };
    for (const Case& c : cases) {
        const glm::vec2 r = LightDepthRange(c.light, view);
        EXPECT_NEAR(r.x, c.range.x, 1e-4f) << c.what;
        EXPECT_NEAR(r.y, c.range.y, 1e-4f) << c.what;
    }
}

TEST_F(ZBinTest, LightsAreSortedByDepthStablyAndTheFrameSeesTheNewOrder) {
    engine::Camera* camera = MakeCamera();
    ForwardPlusWithZBinRenderPass pass;
    pass.m_Enable = true;
    std::vector<engine::VisibleLight> lights{
        MakeVisible(engine::LightType::Directional, {}, 0, {0, -1, 0}),
        MakeVisible(engine::LightType::Directional, {}, 0, {1, 0, 0}),
        MakeVisible(engine::LightType::Point, {0, 0, 30}, 2.0f),
        MakeVisible(engine::LightType::Point, {1, 0, 10}, 2.0f),
        MakeVisible(engine::LightType::Point, {2, 0, 10}, 2.0f),
        MakeVisible(engine::LightType::Point, {3, 0, 20}, 2.0f),
    };
    Run(pass, camera, lights, 0);
    std::vector<float> order;
    // Each punctual light has its own x, which serves as its tag. Reading starts at 2 because the
    // two directional lights stay in front, unsorted.
    for (size_t i = 2; i < lights.size(); ++i) order.push_back(lights[i].localToWorldMatrix[3].x);
    EXPECT_EQ(order, (std::vector<float>{1, 2, 3, 0}));
    // The lights at depth 10 were at 3 and 4 and keep that order, then comes 5 at depth 20 and 2
    // at depth 30.
    EXPECT_EQ(map_, (std::vector<int32_t>{0, 1, 3, 4, 5, 2}));
    // Two directional lights less the main one, which has its own globals and is left out of the
    // additional lights.
    EXPECT_EQ(pass.m_DirectionalLightCount, 1);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_AdditionalLightsDirectionalCount"), 1);
    // The arrays: the other directional light, then the punctual ones sorted.
    const auto positions = engine::ShaderGlobals::GetGlobalVectorArray("_LightsPosZBin");
    // A directional light is stored as its negated direction with w = 0, a punctual one as its
    // position with w = 1.
    EXPECT_EQ(positions[0], glm::vec4(-1, 0, 0, 0));
    EXPECT_EQ(positions[1], glm::vec4(1, 0, 10, 1));
    EXPECT_EQ(positions[4], glm::vec4(0, 0, 30, 1));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_MainLightPosition"), glm::vec4(0, 1, 0, 0));
}

TEST_F(ZBinTest, EntriesAFrameNoLongerFillsAreZeroed) {
    engine::Camera* camera = MakeCamera();
    ForwardPlusWithZBinRenderPass pass;
    pass.m_Enable = true;
    std::vector<engine::VisibleLight> lights;
    for (int i = 0; i < 9; ++i) lights.push_back(MakeVisible(engine::LightType::Point, {float(i), 0, 10}, 2.0f));
    Run(pass, camera, lights, -1);
    EXPECT_EQ(pass.m_currentLightCount, 9);
    // The same pass runs again with fewer lights, so places 5 to 8 still hold the first run's
    // values unless the pass clears them.
    lights.resize(5);
    Run(pass, camera, lights, -1);
    EXPECT_EQ(pass.m_currentLightCount, 5);
    for (const char* name : {"_LightsPosZBin", "_LightsColorLayerZBin", "_LightsAttenuationZBin"}) {
        const auto values = engine::ShaderGlobals::GetGlobalVectorArray(name);
        ASSERT_EQ(values.size(), 128u);
        for (size_t i = 0; i < 5; ++i) EXPECT_NE(values[i], glm::vec4(0.0f)) << name << i;
        for (size_t i = 5; i < 9; ++i) EXPECT_EQ(values[i], glm::vec4(0.0f)) << name << i;
    }
    for (size_t i = 5; i < 9; ++i) EXPECT_EQ(pass.m_AdditionalLightSpotDirections[i], glm::vec4(0.0f));
}

TEST_F(ZBinTest, WithoutPunctualLightsTheTablesGoUpEmpty) {
    engine::Camera* camera = MakeCamera();
    ForwardPlusWithZBinRenderPass pass;
    pass.m_Enable = true;
    std::vector<engine::VisibleLight> lights{MakeVisible(engine::LightType::Point, {0, 0, 10}, 3.0f)};
    Run(pass, camera, lights, -1);
    // Both tables must hold something first; otherwise the zero checks after the second run would
    // pass without the tables having been cleared.
    ASSERT_NE(Words(*pass.m_ZBinBuffer, 4096), std::vector<uint32_t>(4096, 0u));
    ASSERT_NE(Words(*pass.m_TileBuffer, 60 * 34 * 4), std::vector<uint32_t>(60 * 34 * 4, 0u));
    std::vector<engine::VisibleLight> directional{MakeVisible(engine::LightType::Directional, {}, 0, {0, -1, 0}),
                                                  MakeVisible(engine::LightType::Directional, {}, 0, {0, 0, 1})};
    Run(pass, camera, directional, 0);
    // With no punctual light at all the bins are plain zero, not the 0xFFFFFFFF that marks an
    // empty bin in a frame that has some.
    EXPECT_EQ(Words(*pass.m_ZBinBuffer, 4096), std::vector<uint32_t>(4096, 0u));
    EXPECT_EQ(Words(*pass.m_TileBuffer, 60 * 34 * 4), std::vector<uint32_t>(60 * 34 * 4, 0u));
    EXPECT_EQ(pass.m_currentLightCount, 1);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsPosZBin")[0], glm::vec4(0, 0, -1, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsPosZBin")[1], glm::vec4(0.0f));
}

TEST_F(ZBinTest, TheFeatureRunsForEveryCameraAndWhenOffOnlySwitchesTheKeywordOff) {
    auto* feature = Renderer().AddFeature<ForwardPlusWithZBiningRenderFeature>();
    // The probe has to run after the feature's pass, whose event is 0, to record the keyword state
    // that pass leaves behind.
    KeywordProbe probe(300, "_FORWARD_PLUS_Z_BINING");
    Renderer().AddFeature<ProbeFeature>(std::vector<engine::ScriptableRenderPass*>{&probe});
    MakeCamera();
    MakeLight(engine::LightType::Point, {0, 0, 10}, 3.0f);
    engine::RenderPipeline::Render();
    ASSERT_NE(feature->pass(), nullptr);
    EXPECT_EQ(feature->pass()->renderPassEvent, 0);
    EXPECT_EQ(probe.seen, std::vector<bool>{true});
    // Not reset at camera clean-up.
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_FORWARD_PLUS_Z_BINING"));
    // Upload count and positions are kept from the enabled frame, to show below that the disabled
    // one touches neither.
    const int32_t uploads = feature->pass()->m_ZBinBuffer->uploads();
    const auto positions = engine::ShaderGlobals::GetGlobalVectorArray("_LightsPosZBin");
    EXPECT_EQ(positions[0], glm::vec4(0, 0, 10, 1));

    feature->enable = false;
    // This light is nearer than the first and would take the front place in the array if the
    // disabled feature still gathered lights.
    MakeLight(engine::LightType::Point, {0, 0, 5}, 3.0f);
    engine::RenderPipeline::Render();
    // The feature's pass is still queued beside the probe when disabled, since it is what switches
    // the keyword off.
    EXPECT_EQ(engine::RenderPipeline::LastFrame().passes.size(), 2u);
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(feature->pass()->m_ZBinBuffer->uploads(), uploads);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_LightsPosZBin"), positions);
}

// Seeded scenes of point and spot lights around a turned camera, built with one worker and with eight.
class ZBinOracleTest : public ZBinTest {
protected:
    // Light 0 is directional and the punctual ones follow from 1, which Check relies on. The
    // numbers drawn may differ between standard libraries; that does no harm, because the
    // reference is built from the same scene and no result is written down here.
    std::vector<engine::VisibleLight> Scene(uint32_t seed, int punctual) {
        std::mt19937 random(seed);
        const auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
        std::vector<engine::VisibleLight> lights{MakeVisible(engine::LightType::Directional, {}, 0, {0, -1, 0.2f})};
        for (int i = 0; i < punctual; ++i) {
            const bool spot = random() % 2 == 0;
            const glm::vec3 position(uniform(-40, 40), uniform(-25, 25), uniform(-10, 90));
            const glm::vec3 forward(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 0.01f);
            lights.push_back(MakeVisible(spot ? engine::LightType::Spot : engine::LightType::Point, position,
                                         uniform(0.5f, 12.0f), forward, uniform(10.0f, 150.0f)));
        }
        // Equal depths too, which must keep their order.
        if (punctual > 3) lights[3].localToWorldMatrix[3] = lights[2].localToWorldMatrix[3];
        return lights;
    }

    // Runs the pass on a seeded scene and compares its uploaded tables and light order with the
    // reference. A failed ASSERT leaves only this function, so the calling test goes on to its
    // next scene.
    void Check(engine::JobSystem& jobs, uint32_t seed, int punctual, int width = 1920, int height = 1080) {
        SCOPED_TRACE(testing::Message() << "workers " << jobs.WorkerCount() << " seed " << seed << " lights "
                                        << punctual << " at " << width << "x" << height);
        engine::Camera* camera = MakeCamera();
        camera->transform()->SetLocalPosition({1, 2, -3});
        camera->transform()->SetLocalRotation(glm::angleAxis(glm::radians(float(seed % 40)), glm::vec3(0.3f, 1, 0.1f)));
        camera->farClipPlane = 120.0f;
        ForwardPlusWithZBinRenderPass pass(jobs);
        pass.m_Enable = true;
        std::vector<engine::VisibleLight> lights = Scene(seed, punctual);
        // Must be copied before the run, which sorts `lights` in place; the reference starts from
        // the unsorted order.
        const std::vector<engine::VisibleLight> culled = lights;
        Run(pass, camera, lights, 0, width, height);

        ZBinReferenceTables reference;
        engine::RenderingData rd = DataFor(camera, lights, map_, 0, width, height);
        // Factor, offset, bin count and grid are taken from the pass, so a mistake in choosing
        // them would not show here; the grid test above covers those.
        BuildZBinReference(culled, YarvGame::Rendering::ZBinCamera::Of(rd.cameraData), pass.m_ZBinFactor,
                           pass.m_ZBinOffset, pass.m_BinCount, pass.m_ActualTileWidth, pass.m_TileResolution.x,
                           pass.m_TileResolution.y, reference);
        ASSERT_EQ(Words(*pass.m_ZBinBuffer, size_t(pass.m_BinCount)), reference.bins);
        ASSERT_EQ(Words(*pass.m_TileBuffer, reference.masks.size()), reference.masks);
        if (punctual >= 32) {
            // A scene that tells tables apart: some tiles see some lights, none sees all.
            size_t bits = 0;
            // Each set bit is one light seen by one tile. With 32 lights on 60 x 34 tiles the sum
            // must lie between 0 and 2040 * 32 = 65280, both ends excluded.
            for (uint32_t w : reference.masks) bits += size_t(std::popcount(w));
            EXPECT_GT(bits, 0u);
            EXPECT_LT(bits, reference.masks.size() / 4 * size_t(std::min(punctual, 128)));
        }
        // The order counts from 0 after the one directional light, hence the 1 on both sides. It
        // covers every punctual light, those past the 128 binned ones too.
        for (size_t i = 0; i < reference.order.size(); ++i)
            ASSERT_EQ(lights[1 + i].localToWorldMatrix, culled[1 + size_t(reference.order[i])].localToWorldMatrix);
        // Removes this scene's camera before the next one is made, so a camera pointer obtained
        // before a Check must not be used after it.
        engine::World::Reset();
    }
};

TEST_F(ZBinOracleTest, JobBuiltTablesEqualTheReferenceOnOneWorkerAndOnEight) {
    for (unsigned workers : {1u, 8u}) {
        engine::JobSystem jobs(workers);
        uint32_t seed = 1;
        // Seeds restart for each worker count, so both build the same scenes. The counts straddle
        // the mask words: sorted light 31 is the last bit of word 0, light 32 the first of word 1.
        for (int punctual : {0, 1, 2, 5, 31, 32, 33, 64, 100, 127, 128}) Check(jobs, seed++, punctual);
    }
}

// The tables are cut into work items by tile column and row, by block of bins and by group of lights:
// grids whose rows do not fill the last item, a single tile, and light counts that leave a light group
// or a mask word part-filled.
TEST_F(ZBinOracleTest, GridsAndLightCountsThatSplitUnevenlyGiveTheReferenceTables) {
    struct Size {
        int width, height;
    };
    // With 32-pixel tiles, 257 pixel rows need nine tile rows, the last only one pixel high, and 7
    // x 5 is a single tile. The 129 lights below are one more than the masks can hold.
    const Size sizes[] = {{1000, 700}, {333, 257}, {4000, 1000}, {7, 5}};
    for (unsigned workers : {1u, 8u}) {
        engine::JobSystem jobs(workers);
        uint32_t seed = 100;
        for (const Size& size : sizes)
            for (int punctual : {3, 17, 129}) Check(jobs, seed++, punctual, size.width, size.height);
    }
}

// The frame is one job whose items wait for earlier stages: with some or all of the workers held by other
// work, the threads that take part still finish it, the caller alone included.
TEST_F(ZBinOracleTest, TablesComeOutTheSameWhileWorkersAreHeldElsewhere) {
    struct Case {
        unsigned workers, held;
    };
    // Holding 1 of 1 or 8 of 8 leaves the calling thread to build the tables alone; holding 2 of 3
    // leaves it one helper.
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{8, 8}}) {
        engine::JobSystem jobs(c.workers);
        std::atomic<unsigned> holding{0};
        std::atomic<bool> release{false};
        // One item per held worker, each spinning until released. The items use `holding` and
        // `release` by reference, so the job must be completed before those go out of scope.
        engine::JobHandle blocker = jobs.ScheduleParallelFor(int32_t(c.held), 1, [&](int32_t) {
            holding++;
            while (!release.load()) std::this_thread::yield();
        });
        while (holding.load() < c.held) std::this_thread::yield();
        uint32_t seed = 300;
        for (int punctual : {17, 128, 300}) Check(jobs, seed++, punctual);
        // Has to come before Complete, which would otherwise wait for items that never end. A
        // failed check does not skip it, as its ASSERT returns from Check alone.
        release = true;
        blocker.Complete();
    }
}

TEST_F(ZBinOracleTest, BeyondTheMaskLimitOnlyTheFirst128SortedLightsAreBinned) {
    engine::JobSystem jobs(8);
    // Both ways of ordering the lights: each light finding its place, and one sort for many lights.
    Check(jobs, 77, 200);
    Check(jobs, 79, 600);
    ForwardPlusWithZBinRenderPass pass(jobs);
    pass.m_Enable = true;
    engine::Camera* camera = MakeCamera();
    std::vector<engine::VisibleLight> lights = Scene(78, 200);
    Run(pass, camera, lights, 0);
    // min(200, 128): the remaining 72 lights are sorted but enter neither table.
    EXPECT_EQ(pass.binnedLightCount(), 128);
    for (size_t b = 0; b < size_t(pass.m_BinCount); ++b) {
        // The low half holds the first sorted light in the bin and the high half the last, so
        // lights 3 to 7 give 0x00070003. Both halves are 0xFFFF in an empty bin, which is skipped;
        // in others the high half is the larger, so testing it bounds both.
        const uint32_t entry = pass.m_ZBins[b];
        if (entry != 0xFFFFFFFFu) {
            ASSERT_LT(entry >> 16, 128u) << b;
        }
    }
}

}  // namespace
}  // namespace forwardplustest
