// The planar reflection over whole frames of a 16:9 camera: which passes run, the reflection texture's
// size, the kernels each path dispatches with their group counts, the blur pyramid and the unsupported
// device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SystemInfo.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/sspr/ScreenSpacePlanarReflection.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace {

using namespace YarvGame::Rendering;
using engine::RenderCommand;
using Feature = ScreenSpacePlanarReflectionFeature;

// Sets up the complete scene once per test: feature, camera and a volume that turns the reflection
// on. Tests then change param_ or a static switch, render, and compare short text forms of the
// recorded commands. As in any such fixture on engine statics, the reset runs before and after.
class SsprFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::Screen::SetSize(1920, 1080);
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
        feature_ = data->AddFeature<Feature>();
        auto* go = engine::SceneObject::Create("Camera");
        go->AddComponent<engine::Camera>();
        go->AddComponent<engine::CameraRenderSettings>();
        auto* volume = engine::SceneObject::Create("SSPRVolume")->AddComponent<LightSettingVolume>();
        volume->useSSPR = true;
        volume->overrideSSPR = true;
        // Points into the volume component, so a change made through it applies from the next
        // frame on.
        param_ = &volume->ssprParam;
        param_->ShouldRenderSSPR = true;
        // The width asked for, chosen not to be a multiple of eight. It is rounded up to 504, and
        // the height 500 / (16/9) = 281.25 to 288.
        param_->RTSize = 500;
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        YarvVolumeManager<EnvironmentVolume>::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::ShaderGlobals::Reset();
        engine::GpuGlobals::Reset();
        // This and the next are static members that outlive a test and are changed along the way,
        // so they are put back by hand with the rest.
        Feature::renderReflection = true;
        ScreenSpacePlanarReflectionPass::isFirst = true;
    }

    // Returns a reference to the pipeline's last frame, so the tests finish reading one record
    // before they render the next.
    const engine::RenderRecord& Frame() {
        engine::RenderPipeline::Render();
        return engine::RenderPipeline::LastFrame();
    }

    // Keeps the pass events from 252 to 254 in the order they ran and leaves out the rest of the
    // pipeline.
    static std::vector<int32_t> Events(const engine::RenderRecord& frame) {
        std::vector<int32_t> out;
        for (const auto& p : frame.passes)
            if (p.event >= 252 && p.event <= 254) out.push_back(p.event);
        return out;
    }

    // Kernel names with their group counts, in dispatch order.
    static std::vector<std::string> Dispatches(const engine::RenderRecord& frame) {
        // Indexed directly by the kernel number in the command, so the order of the names must be
        // that of the kernels. A new kernel needs its name at the right place here.
        static const char* names[] = {"MobilePathSinglePassColorRTDirectResolve",
                                      "NonMobilePathClear",
                                      "NonMobilePathRenderHashRT",
                                      "NonMobilePathResolveColorRT",
                                      "FillHoles",
                                      "DualKawaseDownSample",
                                      "DualKawaseUpSample"};
        // Gives entries such as "FillHoles 32x18". The group count in z is left out.
        std::vector<std::string> out;
        for (const auto& c : frame.commands)
            if (c.command.type == RenderCommand::Type::DispatchCompute)
                out.push_back(std::string(names[c.command.kernel]) + " " + std::to_string(c.command.groups.x) + "x" +
                              std::to_string(c.command.groups.y));
        return out;
    }

    static std::vector<std::string> Temporaries(const engine::RenderRecord& frame) {
        std::vector<std::string> out;
        for (const auto& c : frame.commands)
            if (c.command.type == RenderCommand::Type::GetTemporaryRT)
                out.push_back(engine::ShaderIds::PropertyName(c.command.nameId) + " " +
                              std::to_string(c.command.descriptor.width) + "x" +
                              std::to_string(c.command.descriptor.height));
        return out;
    }

    // Keeps overwriting the id while it walks the commands, so the last write wins, which is the
    // texture in force when the frame ends. The starting value -2 comes back if the frame never
    // sets _SSPR_ColorRT.
    static int32_t LastGlobalColor(const engine::RenderRecord& frame) {
        int32_t id = -2;
        for (const auto& c : frame.commands)
            if (c.command.type == RenderCommand::Type::SetGlobalTexture &&
                c.command.nameId == engine::ShaderIds::PropertyToID("_SSPR_ColorRT"))
                id = c.command.color.nameId();
        return id;
    }

    // The fallback of -1 keeps a toggle that was never set apart from one set to 0.
    static float Toggle() { return engine::ShaderGlobals::GetGlobalFloat(Feature::REFLECTION_TOGGLE).value_or(-1.0f); }

    engine::ScopedLogCapture log;
    Feature* feature_ = nullptr;
    EnvironmentSSPRParam* param_ = nullptr;
};

TEST_F(SsprFixture, SizesAndKernelsOfBothPaths) {
    // The two switches and the textures and dispatches expected from them. The four combinations
    // are not all listed.
    struct Row {
        bool safeguard;
        bool removeFlicker;
        std::vector<std::string> temporaries;
        std::vector<std::string> dispatches;
    };
    // The three-kernel path runs only with the safeguard off and flicker removal on; the first row
    // shows the safeguard overruling flicker removal. Each path also takes its own second texture.
    // The groups follow from the size: 504 / 8 = 63 and 288 / 8 = 36, while the hole filling
    // covers sixteen pixels per group and rounds 31.5 up to 32.
    const Row rows[] = {
        {true,
         true,
         {"_SSPR_ColorRT 504x288", "_SSPR_PosWSyRT 504x288"},
         {"MobilePathSinglePassColorRTDirectResolve 63x36", "FillHoles 32x18"}},
        {false,
         false,
         {"_SSPR_ColorRT 504x288", "_SSPR_PosWSyRT 504x288"},
         {"MobilePathSinglePassColorRTDirectResolve 63x36", "FillHoles 32x18"}},
        {false,
         true,
         {"_SSPR_ColorRT 504x288", "_SSPR_PackedDataRT 504x288"},
         {"NonMobilePathClear 63x36", "NonMobilePathRenderHashRT 63x36", "NonMobilePathResolveColorRT 63x36",
          "FillHoles 32x18"}},
    };
    for (const Row& row : rows) {
        // The label is two digits, so "01" means safeguard off and flicker removal on.
        SCOPED_TRACE(std::to_string(row.safeguard) + std::to_string(row.removeFlicker));
        param_->EnablePerPlatformAutoSafeGuard = row.safeguard;
        param_->ShouldRemoveFlickerFinalControl = row.removeFlicker;
        const auto& frame = Frame();
        EXPECT_EQ(Temporaries(frame), row.temporaries);
        EXPECT_EQ(Dispatches(frame), row.dispatches);
        EXPECT_EQ(LastGlobalColor(frame), engine::ShaderIds::PropertyToID("_SSPR_ColorRT"));
    }
    param_->EnablePerPlatformAutoSafeGuard = true;
    // Without the fix the hole filling disappears and the rest of the path stays as it was.
    param_->ApplyFillHoleFix = false;
    EXPECT_EQ(Dispatches(Frame()), std::vector<std::string>{"MobilePathSinglePassColorRTDirectResolve 63x36"});
}

TEST_F(SsprFixture, BlurWithOneLevelWritesStraightIntoAFullSizeTextureAndWithNoneDoesNotBlur) {
    // Switched off so that the dispatch lists contain nothing but the main kernel and the blur.
    param_->ApplyFillHoleFix = false;
    param_->ApplyBlur = true;
    param_->Iteration = 1;
    const auto& frame = Frame();
    EXPECT_EQ(Temporaries(frame), (std::vector<std::string>{"_SSPR_ColorRT 504x288", "_SSPR_PosWSyRT 504x288",
                                                            "_BlurMipDown_0 252x144", "_BlurMipUp_0 504x288"}));
    // The half-size level is 252x144. 252 / 8 is 31.5 and counts as 31 groups, so here the
    // fraction is dropped, unlike in the hole filling. The way up writes 504x288, giving 63x36.
    EXPECT_EQ(Dispatches(frame), (std::vector<std::string>{"MobilePathSinglePassColorRTDirectResolve 63x36",
                                                           "DualKawaseDownSample 31x18", "DualKawaseUpSample 63x36"}));
    // The blurred texture takes over the global name, so shaders that sample _SSPR_ColorRT get the
    // blurred picture without knowing of the blur.
    EXPECT_EQ(LastGlobalColor(frame), engine::ShaderIds::PropertyToID("_BlurMipUp_0"));

    // Each level halves the one before: 252x144, 126x72, 63x36, which gives 31x18, 15x9 and 7x4
    // groups. The way up passes through the same sizes in reverse and ends at full size, so there
    // are as many steps up as down.
    param_->Iteration = 3;
    EXPECT_EQ(Dispatches(Frame()), (std::vector<std::string>{"MobilePathSinglePassColorRTDirectResolve 63x36",
                                                             "DualKawaseDownSample 31x18", "DualKawaseDownSample 15x9",
                                                             "DualKawaseDownSample 7x4", "DualKawaseUpSample 15x9",
                                                             "DualKawaseUpSample 31x18", "DualKawaseUpSample 63x36"}));

    // The blur is still switched on but has no levels. No blur kernel may run, and the global name
    // must go back to the unblurred texture and not keep the one from the frame before.
    param_->Iteration = 0;
    const auto& none = Frame();
    EXPECT_EQ(Dispatches(none), std::vector<std::string>{"MobilePathSinglePassColorRTDirectResolve 63x36"});
    EXPECT_EQ(LastGlobalColor(none), engine::ShaderIds::PropertyToID("_SSPR_ColorRT"));
}

TEST_F(SsprFixture, PassesByLayerAndSwitch) {
    // With no transparent layer chosen, the pass at 252 is left out.
    EXPECT_EQ(Events(Frame()), (std::vector<int32_t>{253, 254}));
    EXPECT_EQ(Toggle(), 1.0f);
    EXPECT_TRUE(engine::TemporalAntiAliasing::keepFrameForReflection);
    // Any layer in the mask would do; a mask that is not empty brings in the additional pass at
    // 252.
    param_->transparentLayer = 1 << 4;
    EXPECT_EQ(Events(Frame()), (std::vector<int32_t>{252, 253, 254}));

    // With the switch off, only the pass at 254 remains. The toggle must be written as 0, because
    // a global keeps its last value and would otherwise still say 1 from the frames above. The
    // request to the anti-aliasing to keep its frame is withdrawn as well.
    Feature::renderReflection = false;
    const auto& off = Frame();
    EXPECT_EQ(Events(off), std::vector<int32_t>{254});
    EXPECT_TRUE(Dispatches(off).empty());
    EXPECT_EQ(Toggle(), 0.0f);
    EXPECT_FALSE(engine::TemporalAntiAliasing::keepFrameForReflection);
}

TEST_F(SsprFixture, ASceneViewCameraDrawsTheSurfacesIntoTheColourTargetAlone) {
    Frame();
    Feature::renderReflection = false;
    // Adds the passes by hand for a given camera type and looks at what the draw pass binds. The
    // colour target must be the same for both types, so only the expected depth is a parameter.
    auto check = [&](engine::CameraType type, engine::RenderTargetIdentifier depth) {
        engine::RenderingData data;
        data.cameraData.cameraType = type;
        // Passes are queued by hand below, so whatever the queue still holds is removed first.
        engine::RenderPipelineAsset::Current().rendererDataList.front()->renderer().ClearQueue();
        feature_->AddRenderPasses(engine::RenderPipelineAsset::Current().rendererDataList.front()->renderer(), data);
        engine::CommandBuffer cmd;
        feature_->drawPass()->Configure(cmd, {});
        EXPECT_EQ(feature_->drawPass()->colorAttachment(), feature_->colorRT);
        EXPECT_EQ(feature_->drawPass()->depthAttachment(), depth);
    };
    // The game camera binds colour and depth together, which sets up the state that the scene view
    // call must then replace.
    check(engine::CameraType::Game, feature_->depthRT);
    // After a game camera, so that its depth binding would show.
    check(engine::CameraType::SceneView, engine::RenderTargetIdentifier::CameraTarget());
}

TEST_F(SsprFixture, WithoutComputeTheWarningComesOnceAndTheSurfacesStillDraw) {
    engine::SystemInfo::SetSupportsComputeShaders(false);
    // Two frames are rendered and the log must hold one warning in total, so the second frame has
    // to stay quiet.
    Frame();
    const auto& second = Frame();
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning), std::vector<std::string>{"【SSPR】该设备不支持Compute Shader!"});
    EXPECT_TRUE(Dispatches(second).empty());
    // The surfaces are still drawn and the toggle stays at 1, although no reflection is computed.
    // The passes are the same two as on a device with compute support.
    EXPECT_EQ(Toggle(), 1.0f);
    EXPECT_EQ(Events(second), (std::vector<int32_t>{253, 254}));
}

TEST_F(SsprFixture, WithoutRandomWriteToTheSecondFormatNothingIsDispatched) {
    // Compute shaders stay available here; it is the one texture format that fails the check.
    engine::SystemInfo::SetFormatSupport(engine::GraphicsFormat::R32_SFloat, true, false);
    const auto& frame = Frame();
    // The support check falls between the two textures: the colour texture already exists, the
    // second is never asked for.
    EXPECT_EQ(Temporaries(frame), std::vector<std::string>{"_SSPR_ColorRT 504x288"});
    EXPECT_TRUE(Dispatches(frame).empty());
    // The colour texture taken at set-up is given back all the same.
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning), std::vector<std::string>{"【SSPR】该设备不支持Compute Shader!"});
}

TEST(SsprSizes, RoundUpToMultiplesOfEight) {
    EXPECT_EQ(ScreenSpacePlanarReflectionPass::GetRTWidth(500.0f), 504);
    EXPECT_EQ(ScreenSpacePlanarReflectionPass::GetRTHeight(500.0f / (16.0f / 9.0f)), 288);
    EXPECT_EQ(ScreenSpacePlanarReflectionPass::GetRTWidth(512.0f), 512);
}

}  // namespace
