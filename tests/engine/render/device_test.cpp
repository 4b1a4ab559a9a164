// What the device says it can do, per format and for compute, and the dynamic-resolution factors: set by
// a device, restored by a world reset.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/SystemInfo.h"

namespace {

using namespace engine;

// Both hooks reset because the support table and the scale factors are static: a format switched
// off here would otherwise still be off for the next test in the same program.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

TEST_F(DeviceFixture, FormatSupportIsPerFormatAndAWorldResetRestoresIt) {
    const GraphicsFormat formats[] = {GraphicsFormat::R8_UNorm, GraphicsFormat::R32_SFloat, GraphicsFormat::R32_SInt,
                                      GraphicsFormat::R8G8B8A8_UNorm, GraphicsFormat::R16G16B16A16_SFloat};
    for (GraphicsFormat f : formats) {
        EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(f));
        EXPECT_TRUE(SystemInfo::SupportsRandomWrite(f));
    }
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(GraphicsFormat::None));

    // The first flag is render-target support, the second random write. R32_SInt keeps the first
    // and loses the second, so the two answers are shown to be stored apart; R8_UNorm loses both.
    SystemInfo::SetFormatSupport(GraphicsFormat::R32_SInt, true, false);
    SystemInfo::SetFormatSupport(GraphicsFormat::R8_UNorm, false, false);
    SystemInfo::SetSupportsComputeShaders(false);
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(GraphicsFormat::R32_SInt));
    EXPECT_FALSE(SystemInfo::SupportsRandomWrite(GraphicsFormat::R32_SInt));
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(GraphicsFormat::R8_UNorm));
    // The others are untouched.
    EXPECT_TRUE(SystemInfo::SupportsRandomWrite(GraphicsFormat::R32_SFloat));
    EXPECT_FALSE(SystemInfo::supportsComputeShaders());

    // The reset comes inside the test body, not just in TearDown, so that the return to full
    // support can be checked.
    World::Reset();
    EXPECT_TRUE(SystemInfo::SupportsRandomWrite(GraphicsFormat::R32_SInt));
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(GraphicsFormat::R8_UNorm));
    EXPECT_TRUE(SystemInfo::supportsComputeShaders());
}

TEST_F(DeviceFixture, ResolutionFactorsStayWithinZeroAndOne) {
    struct Row {
        float w, h, expectW, expectH;
    };
    // Requests above 1 are cut to 1, as 2.0 is in the second row. Zero and negative requests do
    // not become 0 but read 1, so the usable range excludes zero.
    const Row rows[] = {{0.5f, 0.75f, 0.5f, 0.75f}, {2.0f, 1.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 1.0f, 1.0f}};
    for (const Row& r : rows) {
        ScalableBufferManager::ResizeBuffers(r.w, r.h);
        // Exact comparison works here because 0.5, 0.75 and 1 have exact binary float values; a
        // row with 0.1 would depend on no arithmetic being done to it.
        EXPECT_EQ(ScalableBufferManager::widthScaleFactor(), r.expectW);
        EXPECT_EQ(ScalableBufferManager::heightScaleFactor(), r.expectH);
    }
}

TEST_F(DeviceFixture, TheBuiltinAmbientOcclusionShaderHasFivePassesUntilRemoved) {
    const Shader* shader = BuiltinShaders::Find(BuiltinShaders::kScreenSpaceAmbientOcclusion);
    // An assertion that ends the test, since the next lines dereference the pointer.
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->passes.size(), 5u);
    EXPECT_NE(shader->FindProperty("_SSAOParams"), nullptr);
    EXPECT_EQ(BuiltinShaders::Find("Hidden/Nothing"), nullptr);
    BuiltinShaders::Remove(BuiltinShaders::kScreenSpaceAmbientOcclusion);
    // Looks the shader up again instead of reading the old pointer, which is not used after the
    // removal.
    EXPECT_EQ(BuiltinShaders::Find(BuiltinShaders::kScreenSpaceAmbientOcclusion), nullptr);
}

TEST_F(DeviceFixture, TargetsKeepTheirLoadAndStoreActions) {
    CommandBuffer cmd;
    // Arguments come as target, load, store for colour and then the same three for depth. The four
    // actions are mixed so that swapping colour with depth, or load with store, would fail a check
    // below.
    cmd.SetRenderTarget(RenderTargetIdentifier("_A"), RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store,
                        RenderTargetIdentifier("_B"), RenderBufferLoadAction::Clear, RenderBufferStoreAction::DontCare);
    cmd.SetRenderTarget(RenderTargetIdentifier("_A"));
    // Taken once both commands are recorded, so no later append can move the element the reference
    // names.
    const RenderCommand& c = cmd.commands()[0];
    EXPECT_EQ(c.color, RenderTargetIdentifier("_A"));
    EXPECT_EQ(c.depth, RenderTargetIdentifier("_B"));
    EXPECT_EQ(c.colorLoad, RenderBufferLoadAction::DontCare);
    EXPECT_EQ(c.colorStore, RenderBufferStoreAction::Store);
    EXPECT_EQ(c.depthLoad, RenderBufferLoadAction::Clear);
    EXPECT_EQ(c.depthStore, RenderBufferStoreAction::DontCare);
    // Without actions a target keeps its contents.
    EXPECT_EQ(cmd.commands()[1].colorLoad, RenderBufferLoadAction::Load);
    EXPECT_EQ(cmd.commands()[1].colorStore, RenderBufferStoreAction::Store);
}

}  // namespace
