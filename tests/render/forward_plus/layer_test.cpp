// The Forward+ layer component: renderers' rendering-layer masks from their object's layer, and what the
// scripts reach of it.

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "render/forward_plus/ForwardPlusLayer.h"
#include "tests/render/forward_plus/ForwardPlusFixture.h"
#include "tests/support/ScriptSurface.h"

namespace forwardplustest {
namespace {

using YarvGame::Rendering::ForwardPlusLayer;
using YarvGame::Rendering::RenderExtensions;

struct Captured : engine::ILogSink {
    std::vector<std::string> errors;
    void Write(engine::LogLevel level, std::string_view message) override {
        // The message is a view, so it is copied into a string that outlives the call.
        if (level == engine::LogLevel::Error) errors.emplace_back(message);
    }
};

class LayerTest : public ForwardPlusFixture {};

// The expected mask is 1 shifted left by the layer: 5 gives 32, and 31 gives the top bit, which is
// why the table holds unsigned values.
TEST_F(LayerTest, TheMaskIsOneBitForTheObjectsLayer) {
    for (const auto& [layer, mask] : std::vector<std::pair<int, uint32_t>>{{0, 1u}, {5, 32u}, {31, 0x80000000u}}) {
        auto* go = engine::SceneObject::Create("Rock");
        go->SetLayer(layer);
        auto* renderer = go->AddComponent<engine::Renderer>();
        // A starting mask with many bits set shows that the call replaces the mask and does not
        // add to it.
        renderer->renderingLayerMask = 0xF0F0u;
        ForwardPlusLayer* fp = RenderExtensions::GetForwardPlusLayer(renderer);
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(RenderExtensions::GetForwardPlusLayer(renderer), fp);  // found, not added again
        EXPECT_EQ(fp->GetRender(), renderer);
        fp->ForwardPlusSetlayer();
        EXPECT_EQ(renderer->renderingLayerMask, mask) << layer;
        // After a layer change the static helper brings the object's own mark in line.
        go->SetLayer(2);
        // Moving the object to another layer leaves the mask alone until a helper is called.
        EXPECT_EQ(renderer->renderingLayerMask, mask);
        ForwardPlusLayer::SetRenderForwardPlusLayer(go);
        EXPECT_EQ(renderer->renderingLayerMask, 4u) << layer;
    }
    EXPECT_EQ(RenderExtensions::GetForwardPlusLayer(nullptr), nullptr);
}

TEST_F(LayerTest, WithoutARendererItSaysSoAndChangesNothing) {
    auto sink = std::make_shared<Captured>();
    engine::Log::AddSink(sink);
    auto* go = engine::SceneObject::Create("Bare");
    go->SetLayer(5);
    auto* fp = go->AddComponent<ForwardPlusLayer>();
    fp->ForwardPlusSetlayer();
    ASSERT_EQ(sink->errors.size(), 1u);
    EXPECT_NE(sink->errors[0].find("Bare"), std::string::npos);
    // A renderer added later is not seen: the lookup is made once.
    auto* renderer = go->AddComponent<engine::Renderer>();
    fp->ForwardPlusSetlayer();
    // The mask is still the one the renderer began with; a write for layer 5 would have made it
    // 32.
    EXPECT_EQ(renderer->renderingLayerMask, 1u);
    // Handing over the renderer directly goes round the remembered lookup.
    fp->SetRendererLayer(renderer);
    EXPECT_EQ(renderer->renderingLayerMask, 32u);
    EXPECT_NE(fp->GetMaterialPropertyBlock(), nullptr);
    EXPECT_EQ(fp->GetMaterialPropertyBlock(), fp->GetMaterialPropertyBlock());
    // ResetAll does not touch the log, so the sink is taken out here.
    engine::Log::ClearSinks();
}

TEST_F(LayerTest, ScriptsCallIt) {
    EXPECT_EQ(testsupport::CheckSurface(R"({ ["YarvGame.Rendering.ForwardPlusLayer"] = {
        "ForwardPlusSetlayer", "SetRendererLayer", "SetRenderForwardPlusLayer", "GetRender" } })"),
              "");
    auto* go = engine::SceneObject::Create("Tree");
    go->SetLayer(3);
    auto* renderer = go->AddComponent<engine::Renderer>();
    auto* fp = go->AddComponent<ForwardPlusLayer>();
    engine::LuaState lua;
    // The classes have to be published before the chunk runs, since it reaches the static helper
    // through YarvGame.Rendering.
    lua.PublishClasses();
    lua.SetGlobal("fp", engine::LuaObject(fp));
    // The nil call must return without raising an error; the mask of 8 checked below, which is 1
    // << 3, comes from the first call.
    lua.DoString(R"lua(
        fp:ForwardPlusSetlayer()
        assert(fp:GetRender() ~= nil)
        YarvGame.Rendering.ForwardPlusLayer.SetRenderForwardPlusLayer(nil)
    )lua");
    EXPECT_EQ(renderer->renderingLayerMask, 8u);
}

}  // namespace
}  // namespace forwardplustest
