// Overdraw measurement: which passes the mask builds, how the measuring pass rotates, what a measuring pass
// binds and dispatches, and where read-back results go.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/render/AsyncReadback.h"
#include "engine/render/Compute.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/Lights.h"
#include "engine/render/RenderContext.h"
#include "engine/render/SystemInfo.h"
#include "engine/time/Time.h"
#include "engine/ui/ShaderGlobals.h"
#include "platform/diag/OverdrawFeature.h"
#include "platform/profiler/DMProfiler.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/ManualClock.h"

using YarvGame::Device::CameraProfileData;
using YarvGame::Device::DMProfiler;
using YarvGame::Device::OverdrawFeature;
using YarvGame::Device::OverdrawPass;
using Type = OverdrawFeature::OverdrawType;

namespace {

class OverdrawTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        DMProfiler::Reset();
        // The overdraw shaders as the client expects them: both floats are theirs.
        for (const char* name : {"Hidden/Overdraw/OverdrawDrawShader", "Hidden/Overdraw/OverdrawCountShader",
                                 "Hidden/Overdraw/OverdrawOverLightShader"}) {
            auto shader = engine::Shader::Create(name, {""});
            shader->AddFloat("_IsDraw", -1).AddFloat("_OverdrawCountType", -1);
            engine::ShaderLibrary::Register(shader.get());
            shaders.push_back(std::move(shader));
        }
        engine::Screen::SetSize(1920, 1080);
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
        feature = data->AddFeature<OverdrawFeature>();
        feature->name = "OverdrawFeature";
        camera = MakeCamera("Main", 0);
        MakeRenderer("UniversalForward", false, "Default");
    }
    void TearDown() override {
        engine::AsyncGPUReadback::Reset();
        DMProfiler::Reset();
        RenderFixture::TearDown();
        for (const auto& shader : shaders) engine::ShaderLibrary::Unregister(shader.get());
    }

    // One frame on the virtual clock: the feature adds its passes as the pipeline draws.
    void Draw(float dt = 0.1f) {
        clock->Advance(dt);
        engine::Time::BeginFrame(dt);
        engine::RenderPipeline::Render();
    }
    // Steps the frame systems until pending read-backs complete.
    void CompleteReadbacks() {
        for (int i = 0; i < engine::AsyncGPUReadback::kFramesLater; ++i) engine::Player::Step(0.0f);
    }
    std::vector<std::string> PassNames() { return PassesRun(); }
    // The kernel stand-in: each dispatch writes `values` at the start of the bound result buffer.
    void FeedSums(std::vector<int32_t> values) {
        engine::ComputeShader* cs = engine::BuiltinShaders::FindCompute(engine::BuiltinShaders::kOverdrawCompute);
        const int32_t kernel = cs->FindKernel("Overdraw");
        cs->SetKernelBody(kernel, [values, kernel](engine::ComputeShader& shader, glm::ivec3) {
            shader.GetBuffer(kernel, "outPut")->SetData(values.data(), 0, static_cast<int32_t>(values.size()));
        });
    }
    // Measures `type` alone on the next frame (the draw pass is not in the mask, so index 0 measures).
    void MeasureOnce(Type type) {
        feature->enable = true;
        feature->overdrawType = static_cast<int32_t>(type);
        feature->Create();
        Draw();
    }

    testsupport::ScopedManualClock clock;
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    OverdrawFeature* feature = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(OverdrawTest, TheMaskBuildsOnePassPerTypeInAscendingOrder) {
    struct Expected {
        std::string name;
        int32_t event;
        bool draw;
        int32_t queue;
        size_t shaderPasses;
    };
    struct Case {
        int32_t mask;
        std::vector<Expected> passes;
    };
    const std::vector<Case> cases{
        {13,
         {{"OverdrawDrawPass", 501, true, 1, 4},
          {"OverdrawOverLightPass", 401, false, 0, 3},
          {"OverdrawOverLightPass", 401, false, 0, 3}}},
        {268,
         {{"OverdrawOverLightPass", 401, false, 0, 3},
          {"OverdrawOverLightPass", 401, false, 0, 3},
          {"OverdrawOverLightPass", 401, true, 0, 3}}},
        {2, {{"OverdrawCountPass", 400, false, 0, 4}}},
    };
    for (const Case& c : cases) {
        feature->overdrawType = c.mask;
        feature->Create();
        ASSERT_EQ(feature->overDrawPassList.size(), c.passes.size()) << c.mask;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const OverdrawPass& pass = *feature->overDrawPassList[i];
            EXPECT_EQ(pass.name(), c.passes[i].name) << c.mask << " #" << i;
            EXPECT_EQ(pass.renderPassEvent, c.passes[i].event) << c.mask << " #" << i;
            EXPECT_EQ(pass.isDrawPass(), c.passes[i].draw) << c.mask << " #" << i;
            EXPECT_EQ(pass.setting().filterSetting.renderQueueType, c.passes[i].queue) << c.mask << " #" << i;
            EXPECT_EQ(pass.setting().filterSetting.passNames.size(), c.passes[i].shaderPasses);
            EXPECT_EQ(pass.setting().filterSetting.layerMask, -1);
        }
    }
    EXPECT_EQ(feature->overDrawPassList[0]->setting().material->name(), "Hidden/Overdraw/OverdrawCountShader");
}

TEST_F(OverdrawTest, TheDebugViewChoosesTheMaskAndOtherCamerasAreLeftAlone) {
    DMProfiler::enableOverFeature = true;
    DMProfiler::checkViewType = 0;
    Draw();
    EXPECT_TRUE(PassNames().empty());
    EXPECT_EQ(feature->overdrawType, 1);

    DMProfiler::checkViewType = 1;
    Draw();
    EXPECT_EQ(feature->overdrawType, 13);
    ASSERT_EQ(feature->overDrawPassList.size(), 3u);
    const OverdrawPass* first = feature->overDrawPassList[0].get();
    Draw();
    EXPECT_EQ(feature->overDrawPassList[0].get(), first) << "the same view must not rebuild the passes";

    // The visible-light count is the game camera's; other kinds of camera neither add passes nor change it.
    for (engine::CameraType type : {engine::CameraType::SceneView, engine::CameraType::Preview}) {
        camera->cameraType = type;
        DMProfiler::visibleLightNum = 42;
        Draw();
        EXPECT_TRUE(PassNames().empty());
        EXPECT_EQ(DMProfiler::visibleLightNum, 42);
    }
    camera->cameraType = engine::CameraType::Game;
    Draw();
    EXPECT_EQ(DMProfiler::visibleLightNum, 0);
}

TEST_F(OverdrawTest, TheMeasuringPassRotatesOnceASecondWithASecondOfNeither) {
    feature->enable = true;
    feature->overdrawType = 13;
    feature->Create();
    // Per frame, the places in the pass list of the passes that ran: 0 is the draw pass, 1 and 2 the wasted-
    // and all-lights passes. Frames of 0.26 s move the index on every fourth frame.
    std::vector<std::string> ran;
    for (int frame = 0; frame < 16; ++frame) {
        Draw(0.26f);
        std::string places;
        for (const auto& p : RenderFixture::Frame().passes)
            for (size_t i = 0; i < feature->overDrawPassList.size(); ++i)
                if (p.pass == feature->overDrawPassList[i].get()) places += std::to_string(i);
        ran.push_back(places);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "0", "0", "10", "10", "10", "10", "20", "20", "20", "20", "0", "0",
                                             "0", "0", "10"}));
}

TEST_F(OverdrawTest, AMeasuringPassCountsIntoAFloatTextureAndDispatchesOverIt) {
    for (Type type : {Type::PipelineLight, Type::CSUnuse, Type::ZBinLight, Type::OverdrawCount}) {
        MeasureOnce(type);
        const auto& frame = RenderFixture::Frame();
        ASSERT_EQ(PassNames().size(), 1u);
        const auto& pass = frame.passes[0];
        EXPECT_EQ(pass.color, engine::RenderTargetIdentifier(std::string_view("_OverdrawCountRT")));
        EXPECT_EQ(pass.clear, engine::ClearFlag::All);
        EXPECT_EQ(pass.clearColor, glm::vec4(0, 0, 0, 1));
        const engine::RenderCommand* take = nullptr;
        const engine::RenderCommand* dispatch = nullptr;
        for (const auto& c : frame.commands) {
            if (c.command.type == engine::RenderCommand::Type::GetTemporaryRT) take = &c.command;
            if (c.command.type == engine::RenderCommand::Type::DispatchCompute) dispatch = &c.command;
        }
        ASSERT_NE(take, nullptr);
        EXPECT_EQ(take->descriptor.width, 1920);
        EXPECT_EQ(take->descriptor.height, 1080);
        EXPECT_EQ(take->descriptor.colorFormat, engine::GraphicsFormat::R32_SFloat);
        EXPECT_TRUE(take->descriptor.enableRandomWrite);
        ASSERT_NE(dispatch, nullptr);
        EXPECT_EQ(dispatch->groups, glm::ivec3(120, 135, 1));
        EXPECT_TRUE(engine::RenderTemporaries::Live().empty()) << "released at camera clean-up";

        const auto& material = *feature->overDrawPassList[0]->setting().material;
        EXPECT_EQ(material.GetFloat("_IsDraw"), 0.0f);
        EXPECT_EQ(material.GetFloat("_OverdrawCountType"), static_cast<float>(static_cast<int32_t>(type)));
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalFloat("_OverdrawFragmentWeight"), 0.0078125f);
        const bool forwardPlus = type == Type::CSUnuse || type == Type::ZBinLight;
        EXPECT_EQ(engine::ShaderGlobals::IsKeywordEnabled("_FORWARD_PLUS"), forwardPlus)
            << OverdrawFeature::TypeName(type);
    }
}

TEST_F(OverdrawTest, WithoutReadBackEveryRunSaysSoAndNothingIsStored) {
    engine::SystemInfo::SetSupportsAsyncGPUReadback(false);
    DMProfiler::enableOverFeature = false;
    MeasureOnce(Type::PipelineLight);
    Draw();
    CompleteReadbacks();
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error, "该平台不支持RequestAsyncReadback异步处理，切换到DirectX / Vulkan"));
    EXPECT_EQ(engine::AsyncGPUReadback::pending(), 0u);
}

TEST_F(OverdrawTest, ReadBackResultsGoToTheCameraEntryOrTheErrorLog) {
    DMProfiler::enableOverFeature = true;
    DMProfiler::checkViewType = 1;
    Draw();  // builds mask 13; the draw pass stands at the index
    // 2073600 fragments on 1920 x 1080 is one per pixel.
    FeedSums({2000000, 73600});
    feature->overdrawType = static_cast<int32_t>(Type::PipelineLight) | 1 | 4;
    feature->index = 2;
    Draw(0.01f);
    CompleteReadbacks();
    const CameraProfileData& entry = DMProfiler::cameraProfileDatas[0];
    EXPECT_EQ(entry.fragmentsCount, 2073600);
    EXPECT_EQ(entry.urpLightRatio, 1.0f);
    EXPECT_EQ(entry.unUseFragmentCount, 0);

    FeedSums({1000});
    feature->index = 1;
    Draw(0.01f);
    CompleteReadbacks();
    EXPECT_EQ(entry.unUseFragmentCount, 1000);
    EXPECT_EQ(entry.unUseLightRatio, 0.0f);

    // A read-back with an error stores nothing.
    engine::AsyncGPUReadback::SetFailRequests(true);
    FeedSums({5});
    Draw(0.01f);
    CompleteReadbacks();
    EXPECT_EQ(entry.unUseFragmentCount, 1000);
    engine::AsyncGPUReadback::SetFailRequests(false);

    // Without an entry for the camera's type the result is dropped.
    DMProfiler::cameraProfileDatas[0].cameraType = engine::CameraType::VR;
    Draw(0.01f);
    CompleteReadbacks();
    EXPECT_EQ(DMProfiler::cameraProfileDatas[0].unUseFragmentCount, 1000);

    // With the profiler off the result is logged instead.
    DMProfiler::enableOverFeature = false;
    log->Clear();
    FeedSums({3110400});
    MeasureOnce(Type::PipelineLight);
    CompleteReadbacks();
    EXPECT_EQ(
        log->Texts(engine::LogLevel::Error),
        std::vector<std::string>{"overType: PipelineLight, Material name:Hidden/Overdraw/OverdrawOverLightShader, "
                                 "Fragment count：3110400 , Overdraw ratio:1.5"});
}

TEST_F(OverdrawTest, EveryResultBufferIsReleasedExactlyOnce) {
    const uint64_t made = engine::ComputeBuffer::Created();
    const uint64_t released = engine::ComputeBuffer::Released();
    MeasureOnce(Type::PipelineLight);
    Draw(0.01f);
    Draw(0.01f);
    EXPECT_EQ(engine::AsyncGPUReadback::pending(), 3u);
    CompleteReadbacks();
    EXPECT_EQ(engine::AsyncGPUReadback::pending(), 0u);
    // The pass still holds the buffer of a frame without read-back (none here: every frame requested one).
    engine::SystemInfo::SetSupportsAsyncGPUReadback(false);
    Draw(0.01f);  // a fresh buffer stays with the pass
    Draw(0.01f);  // ... and is released by the next set-up
    feature->overdrawType = 1;
    feature->Create();  // the rebuild drops the measuring pass with its buffer
    EXPECT_EQ(engine::ComputeBuffer::Created() - made, 5u);
    EXPECT_EQ(engine::ComputeBuffer::Released() - released, 5u);
}

}  // namespace
