// The character shadow feature over whole frames and its fit: which characters the map is fitted
// around, which light index the shaders are told, which passes run under which switches, and what the
// passes publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "actor/core/ActorCtrl.h"
#include "actor/core/ActorServices.h"
#include "engine/assets/ShaderIds.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/common/ScopeGuard.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SystemInfo.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "platform/device/DeviceTool.h"
#include "render/install/Install.h"
#include "render/shadows/CustomShadowRenderFeature.h"
#include "render/shadows/CustomShadowUtils.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace {

using namespace YarvGame::Rendering;
using engine::ShaderGlobals;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Device::DeviceTool;

// Layer 8 gives the mask 1 << 8 = 256. Layer 9 would need 512, which shares no bit with it, so an
// object on kOtherLayer fails the mask test wherever it stands.
constexpr int kCharacterLayer = 8;
constexpr int kOtherLayer = 9;
constexpr int kCharacterMask = 1 << kCharacterLayer;

// glm matrices are column-major, so got[c][r] is column c, row r, and the translation sits in
// column 3. EXPECT_NEAR does not stop at the first miss, so one call reports each element that
// differs by more than eps.
void ExpectMat(const glm::mat4& got, const glm::mat4& want, float eps = 1e-4f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], eps) << "column " << c << " row " << r;
}

// Builds small scenes on engine state that is global. Helpers create cameras, lights, volumes,
// characters and casters, then a test either calls the fit directly with data from DataFor or
// renders through Frame and reads the record and the shader globals. Because that state outlives a
// test, ResetAll runs on both sides of each one.
class CharacterShadowTest : public ::testing::Test {
protected:
    // The reset has to come first, since it also clears the layer names and would wipe the one set
    // below. A test that calls ResetAll midway must name the layer again for the same reason.
    void SetUp() override {
        ResetAll();
        engine::Screen::SetSize(1280, 720);
        engine::LayerMask::SetLayerName(kCharacterLayer, "Character");
    }
    // Module providers are not part of ResetAll, so they are dropped here. GoogleTest runs this
    // before the fixture's members are destroyed, so the scene is reset while the material that
    // its casters point to still exists.
    void TearDown() override {
        LuaFramework::GameManager::ClearModuleProviders();
        ResetAll();
    }
    // Also called in the middle of tests that need a second scene. Treat pointers and references
    // to scene objects, volume blocks and the feature as dead afterwards. Being static, it cannot
    // clear feature_; Feature() copes with that by looking at the asset instead.
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::LayerMask::Reset();
        YarvVolumeManager<EnvironmentVolume>::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::RenderTemporaries::Reset();
        engine::ShaderGlobals::Reset();
        engine::SystemInfo::Reset();
        DeviceTool::Reset();
        YarvGame::Actor::ActorServices::ResetNotes();
        // These two are plain static flags that a frame or a test writes, so they would carry over
        // into the next scene unless put back by hand.
        CustomShadowUtils::useCharacterShadowToScene = false;
        CustomShadowRenderFeature::isOrthogonalMatrix = false;
    }

    // Creates the renderer and its feature on first use. The check is on the asset's renderer
    // list, not on feature_, because after ResetAll the list is empty while feature_ still holds
    // the old address. A test that fills the asset some other way should use Instance() instead,
    // as feature_ would never have been set.
    CustomShadowRenderFeature* Feature() {
        auto& asset = engine::RenderPipelineAsset::Current();
        if (asset.rendererDataList.empty()) {
            feature_ = asset.AddRenderer("SceneRenderer")->AddFeature<CustomShadowRenderFeature>();
            // Both masks cover just the character layer. The first limits which characters and
            // casters count for the map, the second belongs to the fill light pass that shows up
            // in the expected pass lists.
            feature_->layer = kCharacterMask;
            feature_->fillLightLayerMask = kCharacterMask;
        }
        return feature_;
    }

    // A game camera at (0, 0, -20) looking down +z.
    engine::Camera* MakeCamera(engine::CameraType type = engine::CameraType::Game) {
        auto* go = engine::SceneObject::Create("Camera");
        go->transform()->SetLocalPosition({0.0f, 0.0f, -20.0f});
        auto* camera = go->AddComponent<engine::Camera>();
        camera->cameraType = type;
        go->AddComponent<engine::CameraRenderSettings>();
        return camera;
    }

    // A light at the origin looking down +z, so that its space is the world's.
    static engine::Light* MakeLight(engine::LightType type, float intensity = 1.0f,
                                    engine::LightShadows shadows = engine::LightShadows::Hard) {
        auto* go = engine::SceneObject::Create("Light");
        auto* light = go->AddComponent<engine::Light>();
        light->type = type;
        light->intensity = intensity;
        light->shadows = shadows;
        return light;
    }

    // Each call adds another volume object with the custom shadow and its three switches on. The
    // block is returned by reference, so a test can change it between frames and the next frame
    // sees the new value, but the reference lasts only as long as the volume. A null light is
    // accepted, for the case that expects an error.
    EnvironmentCustomShadowParam& Volume(engine::Light* light) {
        auto* go = engine::SceneObject::Create("ShadowVolume");
        auto* volume = go->AddComponent<EnvironmentVolume>();
        volume->useCustomShadow = true;
        volume->overrideCustomShadow = true;
        auto& p = volume->selfCharSelfShadowParam;
        p.light = engine::Handle<engine::Light>(light);
        p.enableCharacterShadow = true;
        p.enableSceneShadow = true;
        p.enableMainLightShadow = true;
        return p;
    }

    // A character whose bound centre is its own position.
    ActorCtrl* MakeCharacter(const std::string& name, glm::vec3 position, float radius, int layer = kCharacterLayer) {
        // The character is registered directly, without waiting for a LateUpdate, and the call to
        // Feature() creates the renderer if there is none yet. With the bound centre tied to its
        // own transform, position and radius alone fix its box: z = 5 with radius 1 covers 4 to 6.
        auto* go = engine::SceneObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetLocalPosition(position);
        auto* actor = go->AddComponent<ActorCtrl>();
        actor->characterBoundRadius = radius;
        actor->useCustomShadowBoundCenter = true;
        actor->customCharacterBoundCenter = engine::Handle<engine::Transform>(go->transform());
        Feature()->AddCharIfNotExist(actor);
        return actor;
    }

    // Renders one frame and hands back a reference to the pipeline's latest record. Fetch it again
    // after rendering another frame instead of reading on from an older reference.
    static const engine::RenderRecord& Frame() {
        engine::RenderPipeline::Render();
        return engine::RenderPipeline::LastFrame();
    }
    // Each entry is the event number and the pass name, such as "200 CharacterSelfShadowPass". The
    // list keeps the recorded order, so comparing it checks when passes run as well as which ones.
    static std::vector<std::string> Passes() {
        std::vector<std::string> out;
        for (const auto& p : engine::RenderPipeline::LastFrame().passes)
            out.push_back(std::to_string(p.event) + " " + *p.name);
        return out;
    }

    // Rendering data of a camera by hand, with the lights in the order given.
    engine::RenderingData DataFor(engine::Camera* camera, std::vector<engine::Light*> lights, int32_t mainIndex) {
        // The returned data points into the fixture's culling_, so a second call overwrites what
        // an earlier result refers to; keep one in use at a time. A light's place in the argument
        // list becomes its visible-light slot, and mainIndex is a slot in that same list.
        lights_.clear();
        for (engine::Light* l : lights) {
            engine::VisibleLight v;
            v.lightType = l->type;
            v.light = l;
            v.range = l->range;
            v.spotAngle = l->spotAngle;
            // The matrix is copied now, so a light has to be moved or rotated before this call for
            // the data to show it.
            v.localToWorldMatrix = l->transform()->localToWorldMatrix();
            lights_.push_back(v);
        }
        culling_.visibleLights = lights_;
        engine::RenderingData data;
        data.cullResults = &culling_;
        data.cameraData.camera = camera;
        data.lightData.mainLightIndex = mainIndex;
        data.lightData.visibleLights = &culling_.visibleLights;
        return data;
    }

    // A renderer drawn by the caster pass of the character shaders.
    engine::Renderer* MakeCaster(const std::string& name, glm::vec3 position, int layer) {
        // One shader and material serve all casters of a test. The renderer receives a raw
        // pointer, so the fixture keeps ownership and must outlive the scene. The pass name is
        // what makes these objects count as casters for the map.
        if (!casterMaterial_) {
            casterShader_ = engine::Shader::Create("Character", {"SelfShadowCaster"});
            casterMaterial_ = engine::Material::Create("Character", casterShader_.get());
        }
        auto* go = engine::SceneObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetLocalPosition(position);
        auto* r = go->AddComponent<engine::Renderer>();
        r->sharedMaterials.emplace_back(casterMaterial_.get());
        return r;
    }

    // Captures from the fixture's construction to its end, and ResetAll does not empty it. An
    // expected count therefore covers the whole test, including scenes built before a reset.
    engine::ScopedLogCapture log;

private:
    // Declared before the material that uses it, so it is destroyed after the material.
    std::unique_ptr<engine::Shader> casterShader_;
    std::unique_ptr<engine::Material> casterMaterial_;
    // Null until Feature() is first called, and stale between a ResetAll and the next call. Go
    // through Feature() instead of reading it.
    CustomShadowRenderFeature* feature_ = nullptr;
    std::vector<engine::VisibleLight> lights_;
    engine::CullingResults culling_;
};

// The boxes of a, b and c span x 0 to 2, -4.5 to -3.5 and 0.5 to 3.5; y 1 to 3, 0 to 1 and -4.5 to
// -1.5; z 2 to 4, 5.5 to 6.5 and 6.5 to 9.5. Their union is the expected projection. Each left-out
// character would move a bound if it slipped in: "hidden" would push x to 6, "other" to -7, "far"
// z to 10.01 and "behind" y to 41.
TEST_F(CharacterShadowTest, FitsTheProjectionAroundTheVisibleCharactersWithinRange) {
    engine::Camera* camera = MakeCamera();
    engine::Light* sun = MakeLight(engine::LightType::Directional);
    EnvironmentCustomShadowParam& p = Volume(sun);
    p.shadowRange = 10.0f;
    MakeCharacter("a", {1.0f, 2.0f, 3.0f}, 1.0f);
    MakeCharacter("b", {-4.0f, 0.5f, 6.0f}, 0.5f);
    MakeCharacter("c", {2.0f, -3.0f, 8.0f}, 1.5f);  // c.z + r = 9.5, inside
    // Left out: just past the range, hidden, on another layer, behind the camera.
    MakeCharacter("far", {0.0f, 0.0f, 9.01f}, 1.0f);
    MakeCharacter("hidden", {5.0f, 0.0f, 1.0f}, 1.0f)->Show(false, true);
    MakeCharacter("other", {-6.0f, 0.0f, 1.0f}, 1.0f, kOtherLayer);
    MakeCharacter("behind", {0.0f, 40.0f, -40.0f}, 1.0f);

    glm::mat4 view, projection;
    int32_t index = 0, additional = 0;
    bool ortho = false;
    // ASSERT, not EXPECT, because the matrices start uninitialised and mean nothing unless the fit
    // succeeds.
    ASSERT_TRUE(CustomShadowUtils::CalculateShadowMatrices(p, DataFor(camera, {sun}, 0), kCharacterMask, view,
                                                           projection, index, additional, ortho));
    EXPECT_TRUE(ortho);
    // x from -4.5 to 3.5, y from -4.5 to 3, z from 2 to 9.5.
    ExpectMat(projection, glm::ortho(-4.5f, 3.5f, -4.5f, 3.0f, 2.0f, 9.5f));
    // The light sits at the origin unrotated, so its view only turns +z forward into the -z
    // forward that glm::ortho expects. A point at z = 2 becomes -2, which is the near distance 2.
    glm::mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    ExpectMat(view, flip);

    // None inside: no self shadow, no decal, and the actors keep their circle shadows.
    p.shadowRange = 1.0f;
    // With a range of 1 even the nearest character fails, since a reaches z = 3 + 1 = 4.
    EXPECT_FALSE(CustomShadowUtils::CalculateShadowMatrices(p, DataFor(camera, {sun}, 0), kCharacterMask, view,
                                                            projection, index, additional, ortho));
    // Set to the opposite of what is expected below, so the later true can only come from the
    // frame itself.
    CustomShadowUtils::useCharacterShadowToScene = false;
    Frame();
    EXPECT_EQ(Passes(), (std::vector<std::string>{"51 Fill Light Render Pass"}));
    EXPECT_TRUE(CustomShadowUtils::useCharacterShadowToScene);
}

// The index counts differently for the two kinds of light. The main light is told by its slot, 1,
// with the additional flag at 0. The others are numbered as if the main light were taken out: dirA
// in slot 0 stays 0, dirB goes from slot 2 to 1, and spotB from slot 4 to 3.
TEST_F(CharacterShadowTest, TellsTheShadersWhichLightCastsTheShadow) {
    engine::Camera* camera = MakeCamera();
    engine::Light* main = MakeLight(engine::LightType::Directional, 2.0f);
    engine::Light* dirA = MakeLight(engine::LightType::Directional);
    engine::Light* dirB = MakeLight(engine::LightType::Directional);
    engine::Light* spotA = MakeLight(engine::LightType::Spot);
    engine::Light* spotB = MakeLight(engine::LightType::Spot);
    // Moved away from spotA, so the two spot lights give different matrices and picking the wrong
    // one shows. The character at z = 5 is then 10 in front of spotB, within its range of 30.
    spotB->transform()->SetLocalPosition({0.0f, 0.0f, -5.0f});
    spotB->range = 30.0f;
    MakeCharacter("a", {0.0f, 0.0f, 5.0f}, 1.0f);
    const std::vector<engine::Light*> order{dirA, main, dirB, spotA, spotB};  // main light in slot 1

    struct Case {
        engine::Light* light;
        int32_t index;
        int32_t additional;
    };
    for (const Case& c : {Case{main, 1, 0}, Case{dirA, 0, 1}, Case{dirB, 1, 1}, Case{spotB, 3, 1}}) {
        EnvironmentCustomShadowParam& p = Volume(c.light);
        p.shadowRange = 50.0f;
        engine::RenderingData data = DataFor(camera, order, 1);
        glm::mat4 view, projection;
        // No case expects -2, so an output that is left unwritten fails. In the same way ortho
        // starts as true, which the spot light case must turn to false.
        int32_t index = -2, additional = -2;
        bool ortho = true;
        ASSERT_TRUE(CustomShadowUtils::CalculateShadowMatrices(p, data, kCharacterMask, view, projection, index,
                                                               additional, ortho))
            << c.index;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(additional, c.additional);
        if (c.light->type == engine::LightType::Spot) {
            EXPECT_FALSE(ortho);
            glm::mat4 spotView, spotProjection;
            // Culling results are addressed by the raw slot, so spotB is 4 here although the
            // shaders are told 3.
            ASSERT_TRUE(data.cullResults->ComputeSpotShadowMatricesAndCullingPrimitives(4, spotView, spotProjection));
            ExpectMat(view, spotView);
            ExpectMat(projection, spotProjection);
        }
    }

    // A point light casts no character shadow.
    engine::Light* point = MakeLight(engine::LightType::Point);
    EnvironmentCustomShadowParam& p = Volume(point);
    CharacterSelfShadowPass pass;
    // A point light is refused by the pass's Setup, which returns false and logs the reason, so
    // both are checked.
    EXPECT_FALSE(pass.Setup(p, DataFor(camera, {main, point}, 0), kCharacterMask));
    EXPECT_TRUE(log->Contains("【Volume扩展设置】自阴影的光源不是平行光或聚光灯。"));
}

// On x, the ortho gives scale 0.25 and offset -0.5, and halving it and adding 0.5 gives 0.125 and
// 0.25, so -2 lands on 0 and 6 on 1. On z, scale -0.2 and offset -1.2 become -0.1 and -0.1, so the
// near point at z = -1 gives 0 and the far one at -11 gives 1.
TEST_F(CharacterShadowTest, OrthographicMatricesBecomeTextureSpace) {
    const glm::mat4 m = glm::ortho(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 11.0f);
    // Hand-made: x' = (x + 1) / 2 over the ortho's mapping, and so on.
    glm::mat4 want(0.0f);
    want[0][0] = 0.5f * m[0][0];
    want[1][1] = 0.5f * m[1][1];
    want[2][2] = 0.5f * m[2][2];
    want[3] = glm::vec4(0.5f * m[3][0] + 0.5f, 0.5f * m[3][1] + 0.5f, 0.5f * m[3][2] + 0.5f, 1.0f);
    ExpectMat(CustomShadowUtils::ConvertToGPUOrthogonalMatrix(m), want);
    // The near plane maps to 0 and the far to 1, or the other way round on a reversed depth buffer.
    const glm::vec4 nearPoint(0.0f, 0.0f, -1.0f, 1.0f), farPoint(0.0f, 0.0f, -11.0f, 1.0f);
    EXPECT_NEAR((want * nearPoint).z, 0.0f, 1e-5f);
    EXPECT_NEAR((want * farPoint).z, 1.0f, 1e-5f);

    // Read at the time of the call, so the same matrix converts differently now. It stays on for
    // the rest of the test, the spot light part included.
    engine::SystemInfo::SetUsesReversedZBuffer(true);
    const glm::mat4 reversed = CustomShadowUtils::ConvertToGPUOrthogonalMatrix(m);
    glm::mat4 wantReversed = want;
    // Only the z row changes sign before the 0.5 is added: 0.1 and 1.1, which puts z = -1 at 1 and
    // z = -11 at 0.
    wantReversed[2][2] = -0.5f * m[2][2];
    wantReversed[3][2] = -0.5f * m[3][2] + 0.5f;
    ExpectMat(reversed, wantReversed);
    EXPECT_NEAR((reversed * nearPoint).z, 1.0f, 1e-5f);
    EXPECT_NEAR((reversed * farPoint).z, 0.0f, 1e-5f);

    // A spot light's decal takes the perspective projection as drawn into a texture instead.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0), glm::vec3(0, 0, 1));
    const glm::mat4 perspective = glm::perspective(glm::radians(40.0f), 1.0f, 0.1f, 30.0f);
    // Switched on beforehand so that finding it off afterwards proves Setup cleared it. The static
    // flag on the next line is what tells Setup which kind of matrix it has been given.
    engine::ShaderGlobals::SetKeyword("_ORTHOGONAL_MATRIX", true);
    CustomShadowRenderFeature::isOrthogonalMatrix = false;
    CharacterSceneShadowPass decal;
    decal.Setup(view, perspective);
    ExpectMat(decal.vpMatrix, engine::GpuProjectionMatrix(perspective, true) * view);
    EXPECT_FALSE(ShaderGlobals::IsKeywordEnabled("_ORTHOGONAL_MATRIX"));
}

// One full frame with a directional light, followed from the volume block to the passes, the map's
// allocation, the shader globals, the decal's material and the objects drawn. The settings are
// fixed before the frame so each published value can be traced back to its field.
TEST_F(CharacterShadowTest, AFramePublishesTheMapAndTheSelfShadowGlobals) {
    MakeCamera();
    engine::Light* sun = MakeLight(engine::LightType::Directional);
    // Turned about two axes, so the published direction has no component that is zero by chance
    // and a swapped axis or a missing sign is noticed.
    sun->transform()->SetLocalEulerAngles({50.0f, 30.0f, 0.0f});
    EnvironmentCustomShadowParam& p = Volume(sun);
    p.shadowRange = 100.0f;
    p.depthBias = 0.4f;
    p.shadowNormalBiasMultiplier = 0.75f;
    p.customSelfShadowIntensity = 0.6f;
    p.useNdotLFix = true;
    // Shifts the decal pass: its event is 450 without an offset and 450 + 3 = 453 here.
    p.renderOffset = 3;
    DeviceTool::CharacterShadowMapSize = 512;
    MakeCharacter("a", {0.0f, 0.0f, 5.0f}, 1.0f);
    MakeCaster("inside", {0.0f, 0.0f, 5.0f}, kCharacterLayer);
    MakeCaster("outside", {30.0f, 0.0f, 5.0f}, kCharacterLayer);  // seen by the camera, not by the light
    MakeCaster("scenery", {0.0f, 0.0f, 5.0f}, kOtherLayer);
    p.sceneShadowIntensity = 0.3f;
    p.zLimit = 20.0f;
    p.fogMode = 2;
    // Has to be registered under this name before the frame, as the decal pass builds its material
    // from it. The properties declared here are the ones the pass writes and the checks below read
    // back.
    auto decal = engine::Shader::Create("Hidden/YarvGame/ShadowDecal", {""});
    decal->AddColor("_Color").AddFloat("_Instensity").AddFloat("_AttenuationClip").AddMatrix("_SceneShadowWorldToClip");
    decal->AddFloat("_ZLimit").AddInt("_FogMode").AddFloat("_FogIntensity");
    engine::ShaderLibrary::Register(decal.get());
    // Runs on an early return from a failed ASSERT too. Declared after decal, it is destroyed
    // first, so the library drops its raw pointer while the shader still exists.
    const engine::ScopeExit unregister([&decal] { engine::ShaderLibrary::Unregister(decal.get()); });
    CustomShadowUtils::useCharacterShadowToScene = true;

    const engine::RenderRecord& frame = Frame();
    // The positions in this list matter below: passes[0] is the fill light, 1 the self shadow and
    // 2 the decal, and draws and commands refer to passes by the same numbers.
    EXPECT_EQ(Passes(), (std::vector<std::string>{"51 Fill Light Render Pass", "200 CharacterSelfShadowPass",
                                                  "453 CharacterSceneShadowPass"}));
    const auto& selfPass = frame.passes[1];
    const int32_t mapId = engine::ShaderIds::PropertyToID("_CustomShadowMapRT");
    EXPECT_EQ(selfPass.color.nameId(), mapId);
    EXPECT_EQ(selfPass.depth.nameId(), mapId);
    EXPECT_EQ(selfPass.clearColor, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(frame.passes[0].color.nameId(), engine::ShaderIds::PropertyToID("_MainLightShadowmapTexture"));
    EXPECT_EQ(frame.passes[2].input, engine::ScriptableRenderPassInput::Depth);
    // The map: the device's size, the shadow-map format with 16-bit depth, given back with its camera.
    const engine::RenderCommand* allocation = nullptr;
    for (const auto& c : frame.commands)
        if (c.command.type == engine::RenderCommand::Type::GetTemporaryRT && c.command.nameId == mapId)
            allocation = &c.command;
    ASSERT_NE(allocation, nullptr);
    EXPECT_EQ(allocation->descriptor.width, 512);
    EXPECT_EQ(allocation->descriptor.height, 512);
    EXPECT_EQ(allocation->descriptor.colorFormat, engine::GraphicsFormat::ShadowMap);
    EXPECT_EQ(allocation->descriptor.depthBufferBits, 16);
    EXPECT_EQ(allocation->filter, engine::FilterMode::Bilinear);
    // Equal counts mean that the frame gave back as many temporary targets as it took, the shadow
    // map among them.
    EXPECT_EQ(engine::RenderTemporaries::Allocations(), engine::RenderTemporaries::Releases());
    EXPECT_EQ(engine::RenderTemporaries::Reclaimed(), 0u);
    EXPECT_EQ(ShaderGlobals::GetGlobalTexture(mapId), mapId);

    // The map's texel size followed by its size in texels, taken from the 512 set on the device.
    EXPECT_EQ(ShaderGlobals::GetGlobalVector("_SelfShadowParam"), glm::vec4(1.0f / 512, 1.0f / 512, 512, 512));
    // The block's bias is scaled by 0.005 before it is published, so 0.4 reaches the shaders as
    // 0.002.
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_GlobalSelfShadowDepthBias"), 0.4f * 0.005f);
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_GlobalShaderNormalBiasMultiplier"), 0.75f);
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_SelfShadowRange"), 100.0f);
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_SelfShadowUseNdotLFix"), 1.0f);
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_CustomSelfShadowIntensity"), 0.6f);
    // The sun is the scene's only light and so the main one: no additional light, and index 0.
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_CustomShadowUseAdditionalLight"), 0.0f);
    EXPECT_FLOAT_EQ(*ShaderGlobals::GetGlobalFloat("_CustomShadowAdditionalLightIndex"), 0.0f);
    // The shaders get the direction towards the light, which is its forward axis negated. The w of
    // 0 marks it as a direction, not a position.
    const glm::vec3 back = -sun->transform()->forward();
    const glm::vec4 direction = *ShaderGlobals::GetGlobalVector("_SelfShadowLightDirection");
    EXPECT_NEAR(direction.x, back.x, 1e-4f);
    EXPECT_NEAR(direction.y, back.y, 1e-4f);
    EXPECT_NEAR(direction.z, back.z, 1e-4f);
    EXPECT_EQ(direction.w, 0.0f);
    EXPECT_TRUE(ShaderGlobals::IsKeywordEnabled("_RECEIVE_SELF_SHADOW"));
    // A directional light's decal takes the texture-space orthographic matrix.
    EXPECT_TRUE(ShaderGlobals::IsKeywordEnabled("_ORTHOGONAL_MATRIX"));
    auto* self = Feature()->CharSelfShadowMapRTRenderPass.get();
    // The decal and the self shadow start from the same projection and view but publish different
    // products: texture space from 0 to 1 for the decal, the GPU's clip space for
    // _SelfShadowWorldToClip.
    ExpectMat(Feature()->sceneShadowPass->vpMatrix,
              CustomShadowUtils::ConvertToGPUOrthogonalMatrix(self->GetPMatrix() * self->GetVMatrix()));
    ExpectMat(*ShaderGlobals::GetGlobalMatrix("_SelfShadowWorldToClip"),
              engine::GpuProjectionMatrix(self->GetPMatrix(), true) * self->GetVMatrix());
    // The caster draw saw the light's view and the depth bias, and the camera's are back afterwards.
    bool sawBias = false;
    // Just the bias commands whose value is 1 are looked at, so one with another value does not
    // disturb the result. The flag is assigned each time, so the last match decides.
    for (const auto& c : frame.commands)
        if (c.command.type == engine::RenderCommand::Type::SetGlobalDepthBias && c.command.value == 1.0f)
            sawBias = c.command.vector.x == 2.5f;
    EXPECT_TRUE(sawBias);
    // It was true before the frame; a frame that draws the decal sets it to false.
    EXPECT_FALSE(CustomShadowUtils::useCharacterShadowToScene);
    // The decal: one full-screen draw with the block's values on its material.
    const engine::Material* material = Feature()->sceneShadowPass->shadowMaterial.get();
    ASSERT_NE(material, nullptr);
    // The colour, like the attenuation clip below, is left at the block's own value, so it is
    // compared with the block instead of a literal.
    EXPECT_EQ(material->GetColor("_Color"), glm::vec4(p.sceneShadowColor));
    EXPECT_FLOAT_EQ(material->GetFloat("_Instensity"), 0.3f);
    EXPECT_FLOAT_EQ(material->GetFloat("_AttenuationClip"), p.attenuationClip);
    EXPECT_FLOAT_EQ(material->GetFloat("_ZLimit"), 20.0f);
    EXPECT_EQ(material->GetInt("_FogMode"), 2);
    ExpectMat(material->GetMatrix("_SceneShadowWorldToClip"), Feature()->sceneShadowPass->vpMatrix);
    int fullScreenDraws = 0;
    for (const auto& c : frame.commands)
        if (c.pass == 2 && c.command.type == engine::RenderCommand::Type::DrawMesh &&
            c.command.mesh == engine::RenderingUtils::fullscreenMesh() && c.command.material == material)
            ++fullScreenDraws;
    EXPECT_EQ(fullScreenDraws, 1);
    // Only the casters on the character layers inside the light's frustum are drawn into the map.
    std::vector<std::string> drawn;
    // Pass 1 is the self shadow. The light's box is fitted to character a and reaches about 1
    // around it, so "outside", 30 away, is culled, while "scenery" stands in the right place but
    // on the wrong layer.
    for (const auto& d : frame.draws)
        if (d.pass == 1)
            for (const std::string& n : frame.DrawnNames(d)) drawn.push_back(n);
    EXPECT_EQ(drawn, (std::vector<std::string>{"inside"}));
    // Without exact culling the camera's own results are drawn from.
    p.perfectCullingForShadowCasters = false;
    Frame();
    drawn.clear();
    for (const auto& d : engine::RenderPipeline::LastFrame().draws)
        if (d.pass == 1)
            for (const std::string& n : engine::RenderPipeline::LastFrame().DrawnNames(d)) drawn.push_back(n);
    // Draw order is not what is being checked here, so the names are sorted before comparing.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"inside", "outside"}));
}

// The fill light pass appears only where the character shadow is enabled and the main light has
// shadows. The map is still drawn when just the scene decal needs it. With the device switch off,
// no pass runs, whatever the volume asks for.
TEST_F(CharacterShadowTest, SwitchesDecideWhichPassesRun) {
    struct Case {
        const char* what;
        bool useCharacterShadow;
        bool character;
        bool scene;
        engine::LightShadows mainShadows;
        std::vector<std::string> passes;
        // The value the flag must have after the frame: false in the cases where the decal is
        // drawn, true in those without it.
        bool toScene;
    };
    const std::vector<Case> cases{
        {"device switch off", false, true, true, engine::LightShadows::Hard, {}, true},
        {"scene shadow only",
         true,
         false,
         true,
         engine::LightShadows::Hard,
         {"200 CharacterSelfShadowPass", "450 CharacterSceneShadowPass"},
         false},
        {"main light without shadows",
         true,
         true,
         true,
         engine::LightShadows::None,
         {"200 CharacterSelfShadowPass", "450 CharacterSceneShadowPass"},
         false},
        {"self shadow only",
         true,
         true,
         false,
         engine::LightShadows::Soft,
         {"51 Fill Light Render Pass", "200 CharacterSelfShadowPass"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one test, so each starts from a clean scene. The device switch is set
        // further down because this reset would undo it.
        ResetAll();
        engine::LayerMask::SetLayerName(kCharacterLayer, "Character");
        MakeCamera();
        engine::Light* sun = MakeLight(engine::LightType::Directional, 1.0f, c.mainShadows);
        EnvironmentCustomShadowParam& p = Volume(sun);
        p.enableCharacterShadow = c.character;
        p.enableSceneShadow = c.scene;
        DeviceTool::UseCharacterShadow = c.useCharacterShadow;
        MakeCharacter("a", {0.0f, 0.0f, 5.0f}, 1.0f);
        // Starts as the opposite of the expected value, so a frame that leaves the flag alone
        // fails.
        CustomShadowUtils::useCharacterShadowToScene = !c.toScene;
        Frame();
        EXPECT_EQ(Passes(), c.passes);
        EXPECT_EQ(CustomShadowUtils::useCharacterShadowToScene, c.toScene);
        if (!c.character) {
            // The map and decal are drawn, but the characters do not sample their own shadow.
            EXPECT_FALSE(ShaderGlobals::IsKeywordEnabled("_RECEIVE_SELF_SHADOW"));
            // An empty value shows that nothing was published, which holds only because the reset
            // at the top of the loop cleared what earlier cases had set.
            EXPECT_FALSE(ShaderGlobals::GetGlobalFloat("_SelfShadowRange").has_value());
            EXPECT_FALSE(ShaderGlobals::GetGlobalVector("_SelfShadowParam").has_value());
            EXPECT_TRUE(ShaderGlobals::GetGlobalTexture(engine::ShaderIds::PropertyToID("_CustomShadowMapRT")));
        }
    }
}

// Two scenes in one test. The first has everything a shadow needs except a suitable camera; the
// second has a suitable camera and an enabled volume but no light in it.
TEST_F(CharacterShadowTest, NothingForAPreviewCameraAndAnErrorEveryFrameWithoutALight) {
    MakeCamera(engine::CameraType::Preview);
    engine::Light* sun = MakeLight(engine::LightType::Directional);
    EnvironmentCustomShadowParam& p = Volume(sun);
    MakeCharacter("a", {0.0f, 0.0f, 5.0f}, 1.0f);
    Frame();
    EXPECT_TRUE(Passes().empty());

    // From here on the first scene's objects are gone, so p must not be used again.
    ResetAll();
    engine::LayerMask::SetLayerName(kCharacterLayer, "Character");
    MakeCamera();
    MakeLight(engine::LightType::Directional);
    Volume(nullptr);
    // There is no character in this scene to create the renderer through MakeCharacter, so it is
    // created directly.
    Feature();
    (void)p;
    Frame();
    Frame();
    EXPECT_TRUE(Passes().empty());
    // One error for each of the two frames, with none held back as a repeat. As the capture spans
    // the test, this also shows that the preview camera's frame logged no error.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log->Contains("【Volume扩展设置】阴影已开启光源不能为空，请添加光源。"));
}

// Here the feature comes from the installation and is fetched through Instance(), not through
// Feature(). Registration is tried by direct calls first, then by the actor's own LateUpdate.
TEST_F(CharacterShadowTest, ActorsJoinAndLeaveTheRegistryThroughTheirSlots) {
    render::Install();
    // Saved scene trees name the projector-shadow components too.
    for (const char* type : {"ShadowProjector", "ShadowProjectorModule"})
        EXPECT_NE(engine::ComponentRegistry::Default().Find(type), nullptr) << type;
    auto* feature = CustomShadowRenderFeature::Instance();
    ASSERT_NE(feature, nullptr);
    // The installed feature carries the mask 256 without the fixture having set it.
    EXPECT_EQ(feature->layer, kCharacterMask);

    auto* go = engine::SceneObject::Create("hero");
    auto* actor = go->AddComponent<ActorCtrl>();
    feature->AddCharIfNotExist(actor);
    // Adding the same actor again changes nothing, which is what lets LateUpdate register it each
    // frame without the list growing.
    feature->AddCharIfNotExist(actor);
    EXPECT_EQ(feature->characterList.size(), 1u);
    feature->Remove(actor);
    EXPECT_TRUE(feature->characterList.empty());

    actor->LateUpdate();
    actor->LateUpdate();
    ASSERT_EQ(feature->characterList.size(), 1u);
    EXPECT_EQ(feature->characterList[0].Get(), actor);
    // Clearing the switch takes effect at the actor's next LateUpdate, which removes it from the
    // list.
    actor->useCustomShadow = false;
    actor->LateUpdate();
    EXPECT_TRUE(feature->characterList.empty());
    actor->useCustomShadow = true;
    actor->LateUpdate();
    // Deactivating the object removes the actor at once; no LateUpdate is needed in between.
    go->SetActive(false);
    EXPECT_TRUE(feature->characterList.empty());
    EXPECT_EQ(YarvGame::Actor::ActorServices::UseCharacterShadowToScene(),
              CustomShadowUtils::useCharacterShadowToScene);

    // Without the feature the actor says what is missing.
    engine::RenderPipelineAsset::Reset();
    EXPECT_EQ(CustomShadowRenderFeature::Instance(), nullptr);
    // The object was left inactive above, so it is switched on again before the actor looks for
    // the feature. Each of the two updates then logs its own error.
    go->SetActive(true);
    actor->LateUpdate();
    actor->LateUpdate();
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log->Contains("You need to add CustomShadowRenderFeature to your Scene_Render.asset!"));
}

}  // namespace
