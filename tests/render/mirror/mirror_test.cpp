// The planar mirror in a drawn frame: the reflection camera drawn by hand inside the main camera, the
// texture it draws into, the blur and the lifecycle of both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Screen.h"
#include "platform/device/DeviceTool.h"
#include "render/mirror/Mirror.h"

namespace {

using YarvGame::Rendering::Mirror;
using namespace engine;

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-4f; }
// A quaternion and its negation stand for the same rotation, so the absolute value of the dot
// product is compared with 1 and either sign passes.
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f; }
// Compares the four columns as vectors, each allowed a distance of 1e-4, so the translation column
// is held to the same tolerance as the rotation.
bool Near(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        if (glm::length(a[c] - b[c]) > 1e-4f) return false;
    return true;
}

// Each test starts from one main camera and one mirrored surface, then draws whole frames with
// RenderPipeline::Render and reads three things: the mirror's own fields, the frame record, and
// the material the reflection is bound to. The pipeline, the texture pool and the resources are
// process-wide, so they are reset on both sides of a test.
class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Screen::SetSize(1280, 720);
        auto& asset = RenderPipelineAsset::Current();
        // The order matters: "Reflection" is the fourth name and so gets index 3, which the first
        // test expects as the reflection's rendererIndex.
        for (const char* name : {"Scene", "UI", "Overlay", "Reflection"}) asset.AddRenderer(name);

        auto* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0.0f, 2.0f, -5.0f});
        // Pitch and yaw are both non-zero so that a reflection in a horizontal plane shows: it
        // must turn the pitch to -30 and leave the yaw at 45.
        eye->transform()->SetEulerAngles({30.0f, 45.0f, 0.0f});
        main = eye->AddComponent<Camera>();
        eye->AddComponent<CameraRenderSettings>();

        // Facing +Y at the origin.
        auto* surface = SceneObject::Create("Water");
        // The quarter turn takes the local +Z axis to world +Y, which gives the plane normal (0,
        // 1, 0) used in the expected matrices.
        surface->transform()->SetEulerAngles({-90.0f, 0.0f, 0.0f});
        renderer = surface->AddComponent<MeshRenderer>();
        // The renderer gets the fixture's own material, so whatever texture the mirror binds can
        // be read back through Reflection().
        renderer->sharedMaterials.emplace_back(material.get());
        mirror = surface->AddComponent<Mirror>();
    }
    // Runs before the fixture's members are destroyed, so the world and the resource registry let
    // go while the shaders and the material they point to still exist.
    void TearDown() override { Reset(); }
    static void Reset() {
        World::Reset();
        RenderPipeline::Reset();
        RenderPipelineAsset::Reset();
        RenderTemporaries::Reset();
        YarvGame::Device::DeviceTool::Reset();
        YarvGame::LocalResources::Clear();
    }
    // Returns the first camera of the last frame that was drawn by hand, or null when there was
    // none. The pointer leads into the frame record, so look it up again after another Render.
    static const RenderRecord::CameraEntry* HandDrawn() {
        for (const auto& c : RenderPipeline::LastFrame().cameras)
            if (c.byHand) return &c;
        return nullptr;
    }
    Texture* Reflection() const { return material->GetTexture("_ReflectionTex"); }
    // Kept out of SetUp because the blur test needs a frame without the shader first. The float
    // property is declared so that the spread set for each pass can be read back from the recorded
    // blits.
    void InstallBlurShader() {
        blurShader->AddFloat("_DownSampleValue");
        YarvGame::LocalResources::Register("Shader/RapidBlurEffect", blurShader.get());
    }

    // Must stay declared before the material: the material's initialiser takes this pointer, and
    // members are destroyed in reverse order, so the material goes first.
    std::unique_ptr<Shader> shader = [] {
        auto s = Shader::Create("Mirror", {"UniversalForward"});
        s->AddTexture("_ReflectionTex");
        return s;
    }();
    std::unique_ptr<Material> material = Material::Create("Water", shader.get());
    // Three passes, numbered 0 to 2, which are the pass numbers the blur test expects in the
    // blits.
    std::unique_ptr<Shader> blurShader = Shader::Create("RapidBlurEffect", {"", "", ""});
    Camera* main = nullptr;
    MeshRenderer* renderer = nullptr;
    Mirror* mirror = nullptr;
    ScopedLogCapture log;
};

TEST_F(MirrorTest, ReflectsTheMainCameraInThePlaneAndDrawsItByHandIntoItsTexture) {
    glm::mat4 r(1.0f);
    // The plane is normal plus distance, with n·p + d = 0, so d = -0.07 puts it at y = 0.07,
    // slightly above the surface at the origin. A height of 2 goes to 2 * 0.07 - 2 = -1.86, and x
    // and z stay.
    Mirror::CalculateReflectionMatrix(r, {0.0f, 1.0f, 0.0f, -0.07f});
    EXPECT_TRUE(Near(glm::vec3(r * glm::vec4(0.0f, 2.0f, -5.0f, 1.0f)), {0.0f, -1.86f, -5.0f}));
    // A tilted plane through the origin: its normal turns round, a point in it stays.
    const glm::vec3 n = glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f));
    // The matrix still holds the previous plane here, so the checks below also need the call to
    // overwrite the old translation.
    Mirror::CalculateReflectionMatrix(r, {n, 0.0f});
    // With w = 0 the normal is a direction, so only the linear part of the matrix acts on it.
    EXPECT_TRUE(Near(glm::vec3(r * glm::vec4(n, 0.0f)), -n));
    EXPECT_TRUE(Near(glm::vec3(r * glm::vec4(0.0f, 0.0f, 3.0f, 1.0f)), {0.0f, 0.0f, 3.0f}));

    // Taken before the frame so that the expected values come from the main camera alone and not
    // from anything the mirror does while drawing.
    const glm::mat4 view = main->worldToCameraMatrix();
    const glm::mat4 projection = main->projectionMatrix();
    RenderPipeline::Render();

    Camera* reflection = mirror->m_reflectionCamera.Get();
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(mirror->targetCamera.Get(), main);
    EXPECT_TRUE(Near(reflection->transform()->position(), {0.0f, -1.86f, -5.0f}));
    EXPECT_TRUE(Near(reflection->transform()->rotation(), glm::quat(glm::radians(glm::vec3(-30.0f, 45.0f, 0.0f)))));
    Mirror::CalculateReflectionMatrix(r, {0.0f, 1.0f, 0.0f, -0.07f});
    // View times reflection: a world point is mirrored first and then seen through the main
    // camera's view.
    EXPECT_TRUE(Near(reflection->worldToCameraMatrix(), view * r));

    const RenderRecord::CameraEntry* drawn = HandDrawn();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->camera.Get(), reflection);
    EXPECT_EQ(drawn->rendererIndex, 3);
    // A reflection reverses the winding of triangles, so without inverted culling the front faces
    // would be the ones dropped.
    EXPECT_TRUE(drawn->invertCulling);
    // Culling uses the main camera's unreflected projection and view, not the mirrored view matrix
    // that the camera draws with.
    EXPECT_TRUE(Near(drawn->cullingMatrix, projection * view));
    EXPECT_TRUE(Near(drawn->projectionMatrix, projection));
    EXPECT_FALSE(drawn->depthTextureMade);
    EXPECT_FALSE(drawn->opaqueTextureMade);
    EXPECT_EQ(reflection->renderCount(), 1);
    // The culling flag is global. It has to be back to normal after the reflection, or whatever is
    // drawn next would lose its front faces.
    EXPECT_FALSE(GL::invertCulling());

    auto* texture = mirror->m_ReflectionTexture.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Reflection(), texture);
    EXPECT_EQ(texture->name(), "__MirrorReflection" + std::to_string(mirror->GetInstanceID()));
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    EXPECT_EQ(texture->depthBuffer, 16);
    EXPECT_TRUE(texture->isPowerOfTwo);
    EXPECT_TRUE(texture->useMipMap);
    EXPECT_TRUE(HasFlag(texture->hideFlags(), HideFlags::DontSave));

    // Drawn by hand only, hidden, and made once for the component.
    EXPECT_FALSE(reflection->enabled());
    EXPECT_EQ(reflection->targetTexture.Get(), texture);
    SceneObject* object = reflection->sceneObject();
    EXPECT_EQ(object->name(), "Mirror Refl Camera id" + std::to_string(mirror->GetInstanceID()) + " for " +
                                  std::to_string(main->GetInstanceID()));
    EXPECT_EQ(object->hideFlags(), HideFlags::HideAndDontSave);
    const auto* settings = object->GetComponent<CameraRenderSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->renderShadows);
    EXPECT_EQ(settings->requiresDepthOption, CameraRenderSettings::DepthTextureOption::Off);
    EXPECT_EQ(settings->requiresColorOption, CameraRenderSettings::OpaqueTextureOption::Off);
    // A second frame must reuse the same camera and texture; a count of one active temporary shows
    // that none was taken per frame.
    RenderPipeline::Render();
    EXPECT_EQ(mirror->m_reflectionCamera.Get(), reflection);
    EXPECT_EQ(mirror->m_ReflectionTexture.Get(), texture);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);
}

TEST_F(MirrorTest, DoesNoWorkForAnotherCameraALowDetailLevelOrADisabledRenderer) {
    auto* other = SceneObject::Create("UI Camera")->AddComponent<Camera>();
    other->depth = 5;
    RenderPipeline::Render();
    // Kept so that each case below can show the material still holds this same texture when no new
    // reflection is drawn.
    Texture* first = Reflection();
    ASSERT_NE(first, nullptr);
    // Only the target is mirrored: the second camera of the frame drew no reflection.
    size_t handDrawn = 0;
    // Counted over all cameras because HandDrawn stops at the first match and would miss a second
    // reflection.
    for (const auto& c : RenderPipeline::LastFrame().cameras) handDrawn += c.byHand ? 1 : 0;
    EXPECT_EQ(handDrawn, 1u);

    // A target the frame does not draw: neither camera of the frame is mirrored.
    auto* idle = SceneObject::Create("Idle Camera")->AddComponent<Camera>();
    // A disabled camera is not drawn by the frame, so a mirror aimed at it never meets its target.
    idle->SetEnabled(false);
    struct Case {
        const char* what;
        int32_t lod;
        bool rendererOn;
        Camera* target;
    };
    // Each case breaks one condition and leaves the others in working order: a detail level of
    // 300, the renderer on, and the main camera as target.
    for (const Case& k : {Case{"lod 199", 199, true, nullptr}, Case{"renderer off", 300, false, nullptr},
                          Case{"other target", 300, true, idle}}) {
        YarvGame::Device::DeviceTool::globalMaximumLOD = k.lod;
        renderer->SetEnabled(k.rendererOn);
        // A null target stands for the main camera. All three settings are written in every round,
        // so nothing carries over from the case before.
        mirror->targetCamera = k.target ? k.target : main;
        const int before = mirror->m_reflectionCamera->renderCount();
        RenderPipeline::Render();
        EXPECT_EQ(HandDrawn(), nullptr) << k.what;
        EXPECT_EQ(mirror->m_reflectionCamera->renderCount(), before) << k.what;
        // The material keeps its last reflection.
        EXPECT_EQ(Reflection(), first) << k.what;
    }
}

TEST_F(MirrorTest, BlursInPassesWithTheSpreadPerIterationAndGivesEveryTemporaryBack) {
    mirror->IsBlur = true;
    // No blur shader among the built-in resources: the reflection stays sharp.
    RenderPipeline::Render();
    // Blur is switched on, but without its shader the frame records no blit at all, not even a
    // plain copy.
    EXPECT_TRUE(Graphics::blits().empty());
    EXPECT_EQ(mirror->blurMat(), nullptr);

    // The mirror has already drawn one frame without finding the shader. The later frames must
    // blur all the same, so a failed lookup may not be remembered.
    InstallBlurShader();
    // Lists the pass of each blit in order, with -1 for a blit that has no material and is
    // therefore a plain copy.
    const auto passes = [] {
        std::vector<int> out;
        for (const auto& b : Graphics::blits()) out.push_back(b.material ? b.pass : -1);
        return out;
    };
    // Pass 2 is left out, so the list has one value for pass 0 and one for pass 1 of each
    // iteration.
    const auto spreads = [] {
        std::vector<float> out;
        for (const auto& b : Graphics::blits())
            for (const auto& v : b.values)
                if (v.name == "_DownSampleValue" && b.pass != 2) out.push_back(v.defaultValue.floatValue);
        return out;
    };
    mirror->BlurIterations = 0;
    // Clears the recorded blits so that the lists below cover a single frame.
    Graphics::Reset();
    RenderPipeline::Render();
    auto* texture = mirror->m_ReflectionTexture.Get();
    // Even with no iterations the texture goes through pass 0 and is then copied back.
    EXPECT_EQ(passes(), (std::vector<int>{0, -1}));
    EXPECT_EQ(Graphics::blits().back().dest.Get(), texture);
    EXPECT_EQ(texture->discardCount(), 1);
    // The one active texture is the reflection itself, so the blur has returned what it borrowed.
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);

    mirror->BlurIterations = 2;
    Graphics::Reset();
    RenderPipeline::Render();
    // Pass 0 once, then passes 1 and 2 for each of the two iterations, then the copy back.
    EXPECT_EQ(passes(), (std::vector<int>{0, 1, 2, 1, 2, -1}));
    // k = 1/4 of a spread of 3, then one more for each iteration.
    EXPECT_EQ(spreads(), (std::vector<float>{0.75f, 0.75f, 1.75f}));
    // The blur reads from the reflection texture and ends in it, so the material's binding stays
    // valid.
    EXPECT_EQ(Graphics::blits().front().source.Get(), texture);
    EXPECT_EQ(Graphics::blits().back().dest.Get(), texture);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);
    ASSERT_NE(mirror->blurMat(), nullptr);
    EXPECT_EQ(mirror->CurShader.Get(), blurShader.get());
}

TEST_F(MirrorTest, ANewSizeRemakesTheTextureAndTheCameraDrawsIntoIt) {
    RenderPipeline::Render();
    // A handle turns false once its object is gone, which lets the test see the old texture's
    // release without touching freed memory.
    Handle<TemporaryRenderTexture> old = mirror->m_ReflectionTexture;
    // Setting the field is enough: the next frame notices the new size and remakes the texture.
    mirror->textureSize = 128;
    RenderPipeline::Render();
    auto* texture = mirror->m_ReflectionTexture.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(old);
    EXPECT_EQ(texture->width, 128);
    EXPECT_EQ(mirror->m_OldReflectionTextureSize, 128);
    // The camera must be pointed at the new texture as well, otherwise it would go on drawing into
    // the released one.
    EXPECT_EQ(mirror->m_reflectionCamera->targetTexture.Get(), texture);
    EXPECT_EQ(Reflection(), texture);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);
}

TEST_F(MirrorTest, DisablingDropsTextureAndCameraAndEnablingMakesBothAgainNextFrame) {
    RenderPipeline::Render();
    // Copies of the handles tell two things apart: these show that the objects are gone, while the
    // mirror's own fields show that it let go of them.
    Handle<Camera> camera = mirror->m_reflectionCamera;
    Handle<TemporaryRenderTexture> texture = mirror->m_ReflectionTexture;
    mirror->SetEnabled(false);
    EXPECT_FALSE(camera);
    EXPECT_FALSE(texture);
    EXPECT_FALSE(mirror->m_reflectionCamera);
    EXPECT_FALSE(mirror->m_ReflectionTexture);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
    RenderPipeline::Render();
    EXPECT_EQ(HandDrawn(), nullptr);

    mirror->SetEnabled(true);
    // Enabling creates nothing by itself; the camera and the texture come back with the next drawn
    // frame.
    EXPECT_FALSE(mirror->m_reflectionCamera);
    RenderPipeline::Render();
    ASSERT_NE(HandDrawn(), nullptr);
    ASSERT_TRUE(mirror->m_reflectionCamera);
    EXPECT_NE(mirror->m_reflectionCamera.Get(), camera.Get());
    EXPECT_EQ(Reflection(), mirror->m_ReflectionTexture.Get());
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);

    // Destroyed while enabled: its texture goes with it.
    DestroyImmediate(mirror);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
    // A frame after the destruction shows that no callback of the mirror is still at work.
    RenderPipeline::Render();
    EXPECT_EQ(HandDrawn(), nullptr);
}

TEST_F(MirrorTest, AMirrorDestroyedWhileItsReflectionDrawsLeavesNothingBehind) {
    // The callback runs from inside the mirror's own hand-made draw, so the component disappears
    // while its code is still on the call stack.
    RenderPipeline::AddBeginCameraRendering([this](ScriptableRenderContext&, Camera& camera) {
        if (mirror && &camera == mirror->m_reflectionCamera.Get()) {
            DestroyImmediate(mirror);
            // Clears the fixture's raw pointer, since this callback runs again for later cameras
            // and would otherwise read a destroyed component.
            mirror = nullptr;
        }
    });
    RenderPipeline::Render();
    EXPECT_EQ(mirror, nullptr);
    // The material has to lose its texture too, because nothing would keep that texture alive any
    // more.
    EXPECT_EQ(Reflection(), nullptr);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
    // Culling was inverted when the mirror was destroyed, so it must be restored without relying
    // on the component still existing.
    EXPECT_FALSE(GL::invertCulling());
}

TEST_F(MirrorTest, TheReflectionTakesTheSourceCamerasModesAndItsOwnSkyWins) {
    auto skyShader = Shader::Create("Sky", {""});
    auto ownSky = Material::Create("Own sky", skyShader.get());
    auto sourceSky = Material::Create("Source sky", skyShader.get());
    main->clearFlags = CameraClearFlags::SolidColor;
    main->backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
    main->fieldOfView = 40.0f;
    main->nearClipPlane = 0.5f;
    main->farClipPlane = 300.0f;
    RenderPipeline::Render();
    Camera* reflection = mirror->m_reflectionCamera.Get();
    EXPECT_EQ(reflection->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(reflection->backgroundColor, main->backgroundColor);
    EXPECT_FLOAT_EQ(reflection->fieldOfView, 40.0f);
    EXPECT_FLOAT_EQ(reflection->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(reflection->farClipPlane, 300.0f);
    EXPECT_FLOAT_EQ(reflection->aspect(), main->aspect());
    // This pointer is used again after the next two frames, which works because the mirror keeps
    // its camera object instead of making a new one.
    auto* sky = reflection->sceneObject()->GetComponent<SkyboxComponent>();
    ASSERT_NE(sky, nullptr);
    // The sky component is there from the start, but its material stays empty while the source
    // clears to a colour.
    EXPECT_FALSE(sky->material);

    // The source clears to its own sky: the reflection shows the same.
    main->clearFlags = CameraClearFlags::Skybox;
    main->sceneObject()->AddComponent<SkyboxComponent>()->material = sourceSky.get();
    RenderPipeline::Render();
    EXPECT_EQ(sky->material.Get(), sourceSky.get());
    // The component shows what was set; the frame record shows which sky the reflection was drawn
    // with.
    EXPECT_EQ(HandDrawn()->sky.Get(), sourceSky.get());

    // The mirror's own sky wins and forces the sky even where the source clears to a colour.
    mirror->skyboxMaterial = ownSky.get();
    // The source goes back to a plain colour, so the Skybox flag expected below can come only from
    // the mirror's own material.
    main->clearFlags = CameraClearFlags::SolidColor;
    RenderPipeline::Render();
    EXPECT_EQ(reflection->clearFlags, CameraClearFlags::Skybox);
    EXPECT_EQ(sky->material.Get(), ownSky.get());
    EXPECT_EQ(HandDrawn()->sky.Get(), ownSky.get());
}

}  // namespace
