// Compute shaders, GPU buffers and the camera's visible lights as passes meet them.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/assets/ShaderIds.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Compute.h"
#include "engine/render/Lights.h"
#include "engine/render/RenderContext.h"
#include "engine/ui/ShaderGlobals.h"

namespace {

// Lights are collected from the shared World, so it is emptied on both sides of a test; otherwise
// lights left by one test would show up in the next one's list.
class ComputeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(ComputeTest, KernelsAreFoundByNameAndDispatchesRunTheirBody) {
    engine::ComputeShader cs("Culling", {"Clear", "CSMain"});
    // A kernel's index is its place in the list given to the constructor. Names are matched by
    // case, and a miss gives -1.
    EXPECT_EQ(cs.FindKernel("CSMain"), 1);
    EXPECT_EQ(cs.FindKernel("csmain"), -1);
    EXPECT_EQ(cs.FindKernel("Missing"), -1);
    glm::ivec3 ran{0};
    cs.SetKernelBody(1, [&](engine::ComputeShader&, glm::ivec3 groups) { ran = groups; });
    cs.Dispatch(1, 4, 3, 1);
    EXPECT_EQ(ran, glm::ivec3(4, 3, 1));
    EXPECT_EQ(cs.dispatchCount(), 1);
    // The index that a failed FindKernel returns is refused here, as is a group count of 0 below.
    // Neither call is counted, so the count stays at 1.
    EXPECT_THROW(cs.Dispatch(-1, 1, 1, 1), engine::ArgumentException);
    EXPECT_THROW(cs.Dispatch(1, 0, 1, 1), engine::ArgumentException);
    EXPECT_EQ(cs.dispatchCount(), 1);
}

TEST_F(ComputeTest, BuffersTakeWholeElementsWithinTheirSizeAndUnbindWhenReleased) {
    engine::ComputeBuffer buffer(4, 8);
    const uint32_t words[4] = {1, 2, 3, 4};
    // The buffer has 4 elements of 8 bytes. These 16 bytes fill elements 2 and 3, exactly up to
    // the end at byte 32; starting at element 3 they would need 40.
    buffer.SetBytes(words, sizeof(words), 2);
    // Two 32-bit words make up one element. On a little-endian machine the earlier word is the low
    // half, so element 2 reads as 2 above and 1 below.
    EXPECT_EQ(buffer.Get<uint64_t>(2), (uint64_t(2) << 32) | 1u);
    EXPECT_EQ(buffer.Get<uint64_t>(0), 0u);
    EXPECT_THROW(buffer.SetBytes(words, sizeof(words), 3), engine::ArgumentOutOfRangeException);  // past the end
    EXPECT_THROW(buffer.SetBytes(words, 4, 0), engine::ArgumentOutOfRangeException);              // half an element
    EXPECT_THROW(buffer.Get<uint32_t>(0), engine::ArgumentOutOfRangeException);                   // not the stride

    const int32_t id = engine::ShaderIds::PropertyToID("_TestBuffer");
    engine::GpuGlobals::SetGlobalBuffer(id, &buffer);
    // Offset 16 plus size 17 ends at byte 33 of 32. The next call ends exactly at 32 and is
    // accepted.
    EXPECT_THROW(engine::GpuGlobals::SetGlobalConstantBuffer(id, &buffer, 16, 17), engine::ArgumentOutOfRangeException);
    engine::GpuGlobals::SetGlobalConstantBuffer(id, &buffer, 16, 16);
    engine::ComputeShader cs("cs", {"CSMain"});
    cs.SetBuffer(0, "_Buffer", &buffer);
    EXPECT_EQ(cs.GetBuffer(0, "_Buffer"), &buffer);
    // Releasing removes the buffer from both kinds of global binding and from the kernel's slot,
    // so none of them is left pointing at it.
    buffer.Release();
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(engine::GpuGlobals::GetGlobalBuffer(id), nullptr);
    EXPECT_FALSE(engine::GpuGlobals::GetGlobalConstantBuffer(id).has_value());
    EXPECT_EQ(cs.GetBuffer(0, "_Buffer"), nullptr);
    EXPECT_THROW(buffer.SetBytes(words, 8, 0), engine::ArgumentOutOfRangeException);
}

TEST_F(ComputeTest, ACommandListAppliesComputeAndGlobalCommandsInOrder) {
    engine::ComputeShader cs("cs", {"CSMain"});
    engine::ComputeBuffer constants(4, 16, engine::ComputeBufferType::Constant);
    const glm::vec4 array[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int64_t dispatchesWhenRun = -1;
    cs.SetKernelBody(0, [&](engine::ComputeShader& self, glm::ivec3) {
        // The count already includes the running dispatch, so the body sees 1 rather than 0.
        dispatchesWhenRun = self.dispatchCount();
        // Values set before the dispatch are there when it runs.
        EXPECT_EQ(self.GetTextureTarget(0, "_DepthBuffer"), engine::RenderTargetIdentifier("_CameraDepthTexture"));
    });
    const auto id = [](const char* name) { return engine::ShaderIds::PropertyToID(name); };
    engine::CommandBuffer cmd("test");
    // The texture has to be recorded before the dispatch, because the kernel body looks it up
    // while it runs.
    cmd.SetComputeTextureParam(&cs, 0, id("_DepthBuffer"), engine::RenderTargetIdentifier("_CameraDepthTexture"));
    cmd.DispatchCompute(&cs, 0, 8, 5, 1);
    cmd.SetGlobalInt(id("_Count"), 7);
    cmd.SetGlobalFloat(id("_Scale"), 0.5f);
    cmd.SetGlobalVector(id("_Tile"), {1, 2, 0, 0});
    cmd.SetGlobalVectorArray(id("_Array"), array, 2);
    cmd.SetGlobalConstantBuffer(&constants, id("Tables"), 0, 32);
    engine::ScriptableRenderContext context;
    context.ExecuteCommandBuffer(cmd);
    EXPECT_EQ(dispatchesWhenRun, 1);
    EXPECT_EQ(cs.lastDispatch().groups, glm::ivec3(8, 5, 1));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalInt("_Count"), 7);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalFloat("_Scale"), 0.5f);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVector("_Tile"), glm::vec4(1, 2, 0, 0));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalVectorArray("_Array"), (std::vector<glm::vec4>{array[0], array[1]}));
    auto bound = engine::GpuGlobals::GetGlobalConstantBuffer(id("Tables"));
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->buffer, &constants);
    EXPECT_EQ(bound->size, 32);
}

TEST_F(ComputeTest, TheCameraSeesDirectionalLightsFirstWithTheBrightestAsMain) {
    const auto make = [](const char* name, engine::LightType type, float intensity, int layer = 0) {
        auto* go = engine::SceneObject::Create(name);
        go->SetLayer(layer);
        auto* light = go->AddComponent<engine::Light>();
        light->type = type;
        light->intensity = intensity;
        light->color = {1.0f, 0.5f, 0.25f, 1.0f};
        return light;
    };
    make("point", engine::LightType::Point, 1.0f);
    make("sun", engine::LightType::Directional, 1.0f);
    make("spot", engine::LightType::Spot, 1.0f);
    make("moon", engine::LightType::Directional, 2.0f);
    make("hidden", engine::LightType::Point, 1.0f, 5);
    make("off", engine::LightType::Point, 1.0f)->SetEnabled(false);

    std::vector<engine::VisibleLight> visible;
    std::vector<int32_t> map;
    // The mask leaves out layer 5, which hides one light. The result is an index into the visible
    // list, where the moon with intensity 2 sits at 1 although the sun comes first.
    const int32_t main = engine::CullLights(~(1u << 5), visible, map);
    std::vector<std::string> names;
    for (const auto& v : visible) names.push_back(v.light->name());
    EXPECT_EQ(names, (std::vector<std::string>{"sun", "moon", "point", "spot"}));
    EXPECT_EQ(main, 1);
    EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(visible[1].finalColor, glm::vec4(2.0f, 1.0f, 0.5f, 2.0f));
    // No directional light passes this mask, so there is no main light. The visible list is filled
    // afresh, not added to.
    EXPECT_EQ(engine::CullLights(1u << 5, visible, map), -1);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].light->name(), "hidden");
}

TEST_F(ComputeTest, StandardAttenuationFadesByRangeAndSpotsByTheirCone) {
    glm::mat4 m(1.0f);
    m[2] = {0, 0, 1, 0};
    glm::vec4 attenuation;
    glm::vec4 direction;
    engine::GetLightAttenuationAndSpotDirection(engine::LightType::Point, 4.0f, m, 0.0f, std::nullopt, attenuation,
                                                direction);
    // x is one over the range squared, 1 / 16. With z = 0 and w = 1 the cone term is 1 at any
    // angle, so a point light is not narrowed.
    EXPECT_EQ(attenuation, glm::vec4(1.0f / 16.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(direction, glm::vec4(0, 0, 1, 0));
    // The outer and inner angles are full cone widths, 90 and 60 degrees, so the edges lie at half
    // angles of 45 and 30.
    engine::GetLightAttenuationAndSpotDirection(engine::LightType::Spot, 2.0f, m, 90.0f, 60.0f, attenuation, direction);
    EXPECT_EQ(direction, glm::vec4(0, 0, -1, 0));
    // Full light inside the inner cone, none outside the outer one.
    const auto cone = [&](float halfAngleDegrees) {
        const float c = std::cos(glm::radians(halfAngleDegrees));
        return std::clamp(c * attenuation.z + attenuation.w, 0.0f, 1.0f);
    };
    EXPECT_NEAR(cone(30.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(cone(45.0f), 0.0f, 1e-5f);
    // The cosine of 38 degrees is about 0.788, between 0.707 for 45 and 0.866 for 30, so the light
    // is partly faded.
    EXPECT_GT(cone(38.0f), 0.0f);
    EXPECT_LT(cone(38.0f), 1.0f);
}

}  // namespace
