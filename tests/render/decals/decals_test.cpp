// Full-screen decal and scan materials over whole frames: when the pass runs, where, and what it draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/SystemInfo.h"
#include "engine/script/LuaState.h"
#include "render/decals/RenderingTool.h"
#include "render/decals/ScreenSpaceDecalFeature.h"
#include "tests/render/RenderFixture.h"

namespace {

using engine::RenderCommand;
using engine::RenderPipeline;
using YarvGame::EffectLevelCtrl;
using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;
using YarvGame::Rendering::ScreenSpaceDecalFeature;

// Starts each test with one renderer holding the decal feature, one camera, and effect level 2,
// the lowest level in the table below at which the pass runs.
class DecalTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        EffectLevelCtrl::curEffectLevel = 2;
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
        data->AddFeature<ScreenSpaceDecalFeature>()->name = "Decals";
        MakeCamera("Main", 0);
    }
    void TearDown() override {
        // The level is a static that outlives the test, so it is put back to 1 here.
        EffectLevelCtrl::curEffectLevel = 1;
        RenderFixture::TearDown();
    }

    // A decal material whose shader has `passes` passes.
    engine::Material* Decal(const std::string& name, size_t passes = 1) {
        // Only the number of entries matters: each empty string stands for one shader pass without
        // a light mode.
        shaders_.push_back(engine::Shader::Create(name, std::vector<std::string>(passes, "")));
        materials_.push_back(engine::Material::Create(name, shaders_.back().get()));
        return materials_.back().get();
    }

    // Renders a new frame on each call, so a test can change the list or a switch and ask again.
    static std::vector<std::string> Passes() {
        RenderPipeline::Render();
        return PassesRun();
    }

    // These vectors own what Decal() hands out as raw pointers. Growing them moves the owners and
    // not the objects, so earlier pointers stay valid. The materials are declared after the
    // shaders and so are destroyed before the shaders they were created from.
    std::vector<std::unique_ptr<engine::Shader>> shaders_;
    std::vector<std::unique_ptr<engine::Material>> materials_;
};

// The list holds a material at most once and keeps no count: two additions followed by one removal
// leave it empty, and the pass is no longer queued.
TEST_F(DecalTest, AMaterialAddedTwiceGoesWithOneRemoval) {
    engine::Material* scan = Decal("Scan");
    EXPECT_TRUE(Passes().empty()) << "nothing listed";
    ScreenSpaceDecalFeature::AddMaterial(scan);
    ScreenSpaceDecalFeature::AddMaterial(scan);
    EXPECT_EQ(ScreenSpaceDecalFeature::settings().materials.size(), 1u);
    EXPECT_EQ(Passes(), std::vector<std::string>{"450 Decals"});

    // Removing a material that was never listed and adding null both leave the list as it was.
    ScreenSpaceDecalFeature::RemoveMaterial(Decal("NeverListed"));
    ScreenSpaceDecalFeature::AddMaterial(nullptr);
    EXPECT_EQ(ScreenSpaceDecalFeature::settings().materials.size(), 1u);
    ScreenSpaceDecalFeature::RemoveMaterial(scan);
    EXPECT_TRUE(ScreenSpaceDecalFeature::settings().materials.empty());
    EXPECT_TRUE(Passes().empty());
    // A second removal finds nothing to remove and has to be harmless.
    ScreenSpaceDecalFeature::RemoveMaterial(scan);
}

TEST_F(DecalTest, PassFollowsTheEffectLevelAndTheRenderTime) {
    struct Case {
        int level;
        CustomRenderTime time;
        std::vector<std::string> passes;
    };
    // Level 1 keeps the pass out at either render time. From level 2 up, the render time only
    // moves the pass, from event 450 to 502.
    const Case cases[] = {
        {1, CustomRenderTime::Normal, {}},
        {1, CustomRenderTime::Last, {}},
        {2, CustomRenderTime::Normal, {"450 Decals"}},
        {3, CustomRenderTime::Normal, {"450 Decals"}},
        {2, CustomRenderTime::Last, {"502 Decals"}},
        {3, CustomRenderTime::Last, {"502 Decals"}},
    };
    ScreenSpaceDecalFeature::AddMaterial(Decal("Scan"));
    for (const Case& c : cases) {
        // Both statics change between frames without the feature being built again, so each frame
        // has to read them afresh.
        EffectLevelCtrl::curEffectLevel = c.level;
        CustomRenderFeature::renderTime = c.time;
        EXPECT_EQ(Passes(), c.passes) << "level " << c.level << " time " << int(c.time);
    }
}

TEST_F(DecalTest, EveryListedMaterialIsDrawnOnceFullScreenInListOrderInsideTheFeatureScope) {
    // Two shader passes still have to give a single draw command, the one with shader pass -1
    // checked below.
    engine::Material* sweep = Decal("Sweep", 2);
    engine::Material* decal = Decal("Decal");
    engine::Material* gone = Decal("Gone");
    ScreenSpaceDecalFeature::AddMaterial(sweep);
    RenderPipeline::Render();
    // Added after the pass was made: the pass reads the shared list.
    ScreenSpaceDecalFeature::AddMaterial(gone);
    ScreenSpaceDecalFeature::AddMaterial(decal);
    // The index follows the order of creation (Sweep 0, Decal 1, Gone 2), not the order of the
    // list, where Gone stands between the other two.
    materials_.erase(materials_.begin() + 2);  // a listed material destroyed elsewhere is skipped
    RenderPipeline::Render();

    std::vector<std::string> seen;
    for (const auto& entry : Frame().commands) {
        const RenderCommand& c = entry.command;
        if (c.type == RenderCommand::Type::BeginSample) seen.push_back("begin " + *c.name);
        if (c.type == RenderCommand::Type::EndSample) seen.push_back("end " + *c.name);
        if (c.type != RenderCommand::Type::DrawMesh) continue;
        seen.push_back("draw " + c.material->name());
        EXPECT_EQ(c.mesh, engine::RenderingUtils::fullscreenMesh());
        EXPECT_EQ(c.matrix, glm::mat4(1.0f));
        EXPECT_EQ(c.submesh, 0);
        EXPECT_EQ(c.shaderPass, -1) << "every pass of the material";
        // A negative index would turn into a huge one in the cast below, so the test stops here
        // first.
        ASSERT_GE(entry.pass, 0);
        EXPECT_EQ(*Frame().passes[size_t(entry.pass)].name, "Decals");
    }
    // One begin and end pair encloses all the draws, and Decal still follows Sweep once the
    // destroyed entry between them is skipped.
    EXPECT_EQ(seen, (std::vector<std::string>{"begin Decals", "draw Sweep", "draw Decal", "end Decals"}));
}

// The material list is static, so one AddMaterial call reaches the features of both renderers. The
// differing feature names show which renderer each camera used.
TEST_F(DecalTest, EveryRendererWithTheFeatureDrawsTheSameList) {
    auto* other = engine::RenderPipelineAsset::Current().AddRenderer("Other");
    other->AddFeature<ScreenSpaceDecalFeature>()->name = "OtherDecals";
    MakeCamera("Second", 1, 1.0f);
    ScreenSpaceDecalFeature::AddMaterial(Decal("Scan"));
    RenderPipeline::Render();
    EXPECT_EQ(PassesRun(0), std::vector<std::string>{"450 Decals"});
    EXPECT_EQ(PassesRun(1), std::vector<std::string>{"450 OtherDecals"});
}

TEST_F(DecalTest, ScriptsTellTheAntiAliasingThatACityActorMoves) {
    engine::LuaState lua;
    // The classes have to be published before a script can reach them by name.
    lua.PublishClasses();
    lua.DoString("YarvGame.Rendering.RenderingTool.SetCityActorIsMoving(true)", "moving");
    EXPECT_TRUE(engine::TemporalAntiAliasing::actorIsMoving);
    // The direct call checks the other value and also leaves the static at false for later tests.
    YarvGame::Rendering::RenderingTool::SetCityActorIsMoving(false);
    EXPECT_FALSE(engine::TemporalAntiAliasing::actorIsMoving);
}

}  // namespace
