/*
 * Checks how the skip mark of a material drives its three stencil values. Enabling writes 0 to
 * _SkipTAA and 16, 16, 2 to the stencils; disabling writes 1 and zeros.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/AssetTypes.h"
#include "render/utils/YarvRenderingUtils.h"

using YarvGame::Runtime::Rendering::YarvRenderingUtils;

namespace {

std::unique_ptr<engine::Shader> TaaShader(bool withSkip) {
    auto shader = engine::Shader::Create("Actor", {"UniversalForward"});
    if (withSkip) shader->AddFloat("_SkipTAA", 1.0f);
    // 5 is a value that neither marking nor unmarking writes, so reading 5 afterwards proves that
    // the stencil was left alone.
    shader->AddInt("_TAAStencil", 5).AddInt("_TAAStencilMask", 5).AddInt("_TAAStencilPassOperate", 5);
    return shader;
}

struct Stencils {
    int ref, mask, op;
    bool operator==(const Stencils&) const = default;
};

Stencils Read(const engine::Material& m) {
    return {m.GetInt("_TAAStencil"), m.GetInt("_TAAStencilMask"), m.GetInt("_TAAStencilPassOperate")};
}

TEST(RenderingUtilsTest, EnableSkipTaaMarksAndUnmarks) {
    auto shader = TaaShader(true);
    auto material = engine::Material::Create("m", shader.get());
    YarvRenderingUtils::EnableSkipTAA(material.get(), true);
    // The float runs against the argument: true gives 0, false gives 1.
    EXPECT_EQ(material->GetFloat("_SkipTAA"), 0.0f);
    EXPECT_EQ(Read(*material), (Stencils{16, 16, 2}));
    YarvRenderingUtils::EnableSkipTAA(material.get(), false);
    EXPECT_EQ(material->GetFloat("_SkipTAA"), 1.0f);
    EXPECT_EQ(Read(*material), (Stencils{0, 0, 0}));
}

TEST(RenderingUtilsTest, MaterialsWithoutTheMarkOrValueAreLeftAlone) {
    auto plain = TaaShader(false);
    auto material = engine::Material::Create("m", plain.get());
    YarvRenderingUtils::EnableSkipTAA(material.get(), false);
    EXPECT_EQ(Read(*material), (Stencils{5, 5, 5}));
    // Null is accepted by both functions; these calls pass by returning.
    YarvRenderingUtils::EnableSkipTAA(nullptr, true);
    YarvRenderingUtils::SetupSkipTAAProperties(nullptr);

    auto shader = TaaShader(true);
    auto custom = engine::Material::Create("c", shader.get());
    // 3 is neither of the two values EnableSkipTAA writes, so the set-up has no state to derive
    // the stencil from and keeps the 5s.
    custom->SetFloat("_SkipTAA", 3.0f);
    YarvRenderingUtils::SetupSkipTAAProperties(custom.get());
    EXPECT_EQ(Read(*custom), (Stencils{5, 5, 5}));
}

}  // namespace
