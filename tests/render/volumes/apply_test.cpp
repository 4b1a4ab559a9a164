/*
 * Renders whole frames with volumes in the world and checks what each camera's set-up writes to
 * the shader globals, RenderSettings and QualitySettings. Those stores are global, so a later
 * camera overwrites an earlier one's values; a recording pass therefore copies some of them while
 * its camera renders. Tests with one camera mostly read the stores after Render returns. The
 * fixture must reset first, then add the recording renderer and install the pipeline, before a
 * test makes cameras and volumes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "engine/render/CameraRig.h"
#include "tests/render/volumes/VolumeFixture.h"

namespace volumetest {
namespace {

// What a pass of a camera saw of the globals the camera's set-up wrote.
struct Seen {
    // -1 is also the fallback used when a global was never written, so a missing fog density or
    // ambient colour cannot pass for a real 0.
    float fogDensity = -1;
    float shadowDistance = -1;
    glm::vec4 ambientColor{-1};
};

class RecordingPass : public engine::ScriptableRenderPass {
public:
    explicit RecordingPass(std::vector<Seen>& seen) : seen_(seen) {}
    void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {
        Seen s;
        s.fogDensity = engine::ShaderGlobals::GetGlobalFloat("_FogDensity").value_or(-1);
        s.shadowDistance = engine::QualitySettings::CurrentShadowDistance();
        s.ambientColor = engine::ShaderGlobals::GetGlobalColor("_CharacterAmbientColor").value_or(glm::vec4(-1));
        seen_.push_back(s);
    }

private:
    // Refers to the fixture's vector, which must outlive the renderer's use of this pass.
    std::vector<Seen>& seen_;
};

class RecordingFeature : public engine::ScriptableRendererFeature {
public:
    explicit RecordingFeature(std::vector<Seen>& seen) : seen_(seen) {}
    void Create() override { pass_ = std::make_unique<RecordingPass>(seen_); }
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
        // The renderer gets a bare pointer while the feature keeps ownership, so the pass has to
        // stay alive until the frame is done. Create must have run before this.
        renderer.EnqueuePass(pass_.get());
    }

private:
    std::vector<Seen>& seen_;
    std::unique_ptr<RecordingPass> pass_;
};

class ApplyFixture : public VolumeFixture {
protected:
    void SetUp() override {
        // Goes first because it resets the pipeline asset and the managers; run later, it would
        // throw away the recording renderer added below.
        VolumeFixture::SetUp();
        engine::RenderPipelineAsset::Current().AddRenderer("recording")->AddFeature<RecordingFeature>(seen);
        engine::RenderPipeline::Install();
        EnvManager::Instance();
        LightManager::Instance();
    }

    static engine::Camera* MakeCamera(const char* name, float depth, int32_t volumeMask) {
        auto* go = engine::SceneObject::Create(name);
        auto* camera = go->AddComponent<engine::Camera>();
        camera->depth = depth;
        // A mask of 0 does not mean a camera that selects no layers: the component is left out
        // altogether, which gives the bare camera of one test.
        if (volumeMask != 0) go->AddComponent<engine::CameraRenderSettings>()->volumeLayerMask = volumeMask;
        return camera;
    }

    // openFog switches the volume's fog block on, while useFog is a setting inside that block.
    // With useFog false the volume still takes part, but asks for no fog.
    static LightSettingVolume* FogVolume(float density, int layer, bool useFog = true) {
        auto* go = engine::SceneObject::Create("fog");
        go->SetLayer(layer);
        auto* v = go->AddComponent<LightSettingVolume>();
        v->openFog = true;
        v->fogParameter.fogParam.useFog = useFog;
        v->fogParameter.fogParam.fogDensity = density;
        v->fogParameter.fogParam.fogTopColor = {0.5f, 0.5f, 0.5f, 0.3f};
        return v;
    }

    std::vector<Seen> seen;
};

TEST_F(ApplyFixture, EachCameraRendersWithWhatItsOwnMaskSelected) {
    // 1 << 0 selects layer 0 and 1 << 4 layer 4, the layers of the two volumes below. Depth 0
    // renders before depth 1, so seen[0] belongs to the first camera.
    MakeCamera("first", 0, 1 << 0);
    MakeCamera("second", 1, 1 << 4);
    for (auto [density, distance, layer] : {std::tuple{0.2f, 30.0f, 0}, std::tuple{0.6f, 80.0f, 4}}) {
        LightSettingVolume* v = FogVolume(density, layer);
        v->useShadow = true;
        v->shadowParameter.shadowDistance = distance;
    }
    engine::RenderPipeline::Render();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].fogDensity, 0.2f);
    EXPECT_FLOAT_EQ(seen[0].shadowDistance, 30.0f);
    EXPECT_FLOAT_EQ(seen[1].fogDensity, 0.6f);
    EXPECT_FLOAT_EQ(seen[1].shadowDistance, 80.0f);
    EXPECT_EQ(seen[1].ambientColor, glm::vec4(1.0f));  // no character colour volume: back to white
}

TEST_F(ApplyFixture, ACameraWithoutPipelineDataChangesNothing) {
    MakeCamera("bare", 0, 0);
    FogVolume(0.2f, 0);
    // A marker no volume here would produce. If the set-up ran for this camera, it would become
    // 0.2 from the volume or 0 from the clearing.
    engine::ShaderGlobals::SetGlobalFloat("_FogDensity", 9.0f);
    engine::RenderPipeline::Render();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].fogDensity, 9.0f);
    // An empty optional means never written, which differs from the white that a camera with
    // settings falls back to.
    EXPECT_FALSE(engine::ShaderGlobals::GetGlobalColor("_CharacterAmbientColor"));
}

TEST_F(ApplyFixture, FogOffOrMissingClearsTheFogGlobals) {
    for (bool haveVolume : {false, true}) {
        SCOPED_TRACE(haveVolume ? "useFog off" : "no fog volume");
        // The loop body needs the state of a fresh test, and the reset also removes the recording
        // renderer, so SetUp has to run again.
        ResetAll();
        SetUp();
        MakeCamera("cam", 0, 1);
        if (haveVolume) FogVolume(0.5f, 0, false);
        // A stale value, so the 0 expected for it must have been written. The other names start
        // unset, and an empty optional does not equal 0 either.
        engine::ShaderGlobals::SetGlobalFloat("_GradientTop", 3.0f);
        engine::RenderPipeline::Render();
        for (const char* name : {"_FogDensity", "_FogOpacity", "_FogHeight", "_HeightFalloff", "_FogStartDistance",
                                 "_GradientTop", "_GradientBottom"})
            EXPECT_EQ(engine::ShaderGlobals::GetGlobalFloat(name), 0.0f) << name;
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_FogTopColor"), glm::vec4(0, 0, 0, 1));
        EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_FogBottomColor"), glm::vec4(0, 0, 0, 1));
    }
}

TEST_F(ApplyFixture, FogFadesWithItsVolumeAndColoursAreLinearised) {
    MakeCamera("cam", 0, 1);
    LightSettingVolume* fog = FogVolume(0.8f, 0);
    std::vector<float> densities;
    for (float w : {0.0f, 0.5f, 1.0f}) {
        // The weight changes between frames on the same volume, so the blend must be worked out
        // anew for each one: 0.8 * 0.5 gives 0.4. At weight 0 the density must still be written,
        // since an empty optional is dereferenced below.
        fog->set_weight(w);
        engine::RenderPipeline::Render();
        densities.push_back(*engine::ShaderGlobals::GetGlobalFloat("_FogDensity"));
    }
    EXPECT_THAT(densities, ::testing::ElementsAre(0.0f, 0.4f, 0.8f));
    const glm::vec4 top = *engine::ShaderGlobals::GetGlobalColor("_FogTopColor");
    EXPECT_NEAR(top.r, GammaToLinear(0.5f), 1e-5f);
    // Alpha is passed on as it was set; the gamma conversion touches the colour channels alone.
    EXPECT_FLOAT_EQ(top.a, 0.3f);
}

TEST_F(ApplyFixture, CharacterColoursApplyOwnNamesAndDefaultOnlyTheAmbient) {
    engine::Camera* cam = MakeCamera("cam", 0, 1);
    auto* env = engine::SceneObject::Create("env")->AddComponent<EnvironmentVolume>();
    env->useCharacterColor = true;
    env->characterColorParameter.colorSettings = {{"_RimColor", {1, 1, 1, 1}},
                                                  {"_CharacterAmbientColor", {0, 0, 0, 1}}};
    engine::RenderPipeline::Render();
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_RimColor"), glm::vec4(1.0f));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_CharacterAmbientColor"), glm::vec4(0, 0, 0, 1));

    // The volume stays on layer 0 while the camera now selects layer 5, so nothing matches. The
    // ambient goes back to white, but other names have no default and keep the last value written.
    cam->sceneObject()->GetComponent<engine::CameraRenderSettings>()->volumeLayerMask = 1 << 5;
    engine::RenderPipeline::Render();
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_CharacterAmbientColor"), glm::vec4(1.0f));
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_RimColor"), glm::vec4(1.0f));  // kept
}

TEST_F(ApplyFixture, LightingTakesModesFromTheTopAndValuesFromTheBlend) {
    MakeCamera("cam", 0, 1);
    auto* v = engine::SceneObject::Create("light")->AddComponent<LightSettingVolume>();
    v->openLight = true;
    // A reference into the volume, so setting l.source in the loop below changes what the next
    // frame blends.
    LightSetting& l = v->lightingParameter.lightParam;
    l.useEnvironmentLight = true;
    l.useReflections = true;
    l.skyColor = {1, 0, 0, 1};
    l.ambientColor = {0, 1, 0, 1};
    l.groundColor = {0, 0, 1, 1};
    l.intensityMultiplier = 2.0f;
    l.reflectIntensityMultiplier = 0.5f;
    l.bounces = 1;
    l.resolution = EditorResolution::_1024;
    l.reflectionSource = 1;
    v->set_weight(0.5f);

    struct ModeCase {
        EditorAmbientMode source;
        glm::vec4 sky;
    };
    // The mode decides which colour feeds the sky: Color takes ambientColor, Gradient takes
    // skyColor. At weight 0.5 the green {0, 1, 0, 1} becomes {0, 0.5, 0, 0.5}, alpha included.
    for (const ModeCase& c : {ModeCase{EditorAmbientMode::Color, {0, 0.5f, 0, 0.5f}},
                              ModeCase{EditorAmbientMode::Gradient, {0.5f, 0, 0, 0.5f}}}) {
        l.source = c.source;
        engine::RenderPipeline::Render();
        EXPECT_EQ(engine::RenderSettings::ambientSkyColor, c.sky);
        // The mode arrives whole at half weight; it is chosen, not blended.
        EXPECT_EQ(int(engine::RenderSettings::ambientMode), int(c.source));
    }
    EXPECT_EQ(engine::RenderSettings::ambientGroundColor, glm::vec4(0, 0, 0.5f, 0.5f));
    // Both intensities are scaled by the weight: 2.0 * 0.5 = 1.0 here and 0.5 * 0.5 = 0.25 for
    // reflections.
    EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity, 1.0f);
    EXPECT_FLOAT_EQ(engine::RenderSettings::reflectionIntensity, 0.25f);
    EXPECT_EQ(engine::RenderSettings::defaultReflectionResolution, 1204);
    EXPECT_EQ(engine::RenderSettings::defaultReflectionMode, engine::DefaultReflectionMode::Custom);
    EXPECT_EQ(engine::RenderSettings::reflectionBounces, 0);  // 1 at 0.5, truncated

    v->set_weight(1.0f);
    engine::RenderPipeline::Render();
    EXPECT_EQ(engine::RenderSettings::reflectionBounces, 1);  // the blend alone, not the top's added again
}

TEST_F(ApplyFixture, NoLightingOrShadowVolumeKeepsTheSettings) {
    MakeCamera("cam", 0, 1);
    // The camera has render settings, so its set-up does run; with no volume to blend it must
    // leave these two values as they are, unlike fog, which is cleared.
    engine::RenderSettings::ambientIntensity = 0.7f;
    engine::QualitySettings::SetCurrentShadowDistance(12.0f);
    engine::RenderPipeline::Render();
    EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity, 0.7f);
    EXPECT_FLOAT_EQ(engine::QualitySettings::CurrentShadowDistance(), 12.0f);
    EXPECT_FLOAT_EQ(engine::QualitySettings::ShadowDistance(0), 50.0f);  // other levels untouched
}

}  // namespace
}  // namespace volumetest
