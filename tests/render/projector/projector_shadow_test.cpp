// Projector shadows over frames: where the module comes from, what its first frame sets up, how casters
// are listed and layered, how the light camera is fitted, and what removing them undoes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "foundation/sceneutil/MyComponentCtrl.h"
#include "render/projector/ShadowProjector.h"
#include "render/projector/ShadowProjectorModule.h"
#include "render/projector/ShadowUtils.h"
#include "scene/scheduler/SceneSchedulerNative.h"

namespace {

using namespace YarvGame::Rendering;
using engine::SceneObject;

// The numbers are chosen by the tests and tied to names in SetUp. The code under test finds layers
// by name, and a mask for one of them is 1 shifted by its number, so layer 8 gives 256.
constexpr int kCharacter = 8;
constexpr int kCaster = 10;
constexpr int kReceive = 11;
constexpr int kWater = 12;

// Supplies what the module looks up by name: layers, a material, a replacement shader and the
// scheduler. These have to be in place before the first GetInstance call, which loads the
// resources while it builds the module.
class ProjectorShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        engine::LayerMask::SetLayerName(kCharacter, "Character");
        engine::LayerMask::SetLayerName(kCaster, "ShadowCaster");
        engine::LayerMask::SetLayerName(kReceive, "ShadowReceive");
        engine::LayerMask::SetLayerName(kWater, "NearWater");
        shader_ = engine::Shader::Create("ShadowProjector", {""});
        // The properties are declared on the shader before the material is made from it, so that
        // the tests can read back what the module writes to them.
        shader_->AddTexture("_ShadowTex").AddFloat("_bulerWidth").AddFloat("_shadowfactor");
        material_ = engine::Material::Create("ShadowProjector", shader_.get());
        replace_ = engine::Shader::Create("ShadowReplace", {""});
        // The registry receives plain pointers while the fixture owns the objects. TearDown clears
        // the registry before the members are destroyed, so no entry outlives its object.
        YarvGame::LocalResources::Register("Material/ShadowProjector", material_.get());
        YarvGame::LocalResources::Register("Shader/ShadowReplace", replace_.get());
        auto* host = SceneObject::Create("GameManager");
        engine::DontDestroyOnLoad(host);
        host->AddComponent<YarvGame::SceneSchedulerNative>();
    }
    void TearDown() override { Reset(); }
    // Each of these is static state that would otherwise pass from one test to the next, such as a
    // module still held in a slot or a component still listed by name.
    static void Reset() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::LayerMask::Reset();
        YarvGame::LocalResources::Clear();
        YarvGame::SceneSchedulerNative::ResetStatics();
        YarvGame::SceneUtil::MyComponentCtrl::ComponentObjDic().clear();
    }

    // A character: a root with two renderers below it and the circle shadow child "Shadow".
    static SceneObject* MakeCharacter(const std::string& name, glm::vec3 position) {
        auto* root = SceneObject::Create(name);
        root->transform()->SetLocalPosition(position);
        for (const char* part : {"Body", "Head"})
            SceneObject::Create(part, root->transform())->AddComponent<engine::Renderer>();
        // The circle shadow has a renderer of its own, so it would count as a caster if it were
        // not hidden before the renderers are collected.
        SceneObject::Create("Shadow", root->transform())->AddComponent<engine::Renderer>();
        return root;
    }

    static void Frame() { engine::Player::Step(0.033f); }

    std::unique_ptr<engine::Shader> shader_;
    std::unique_ptr<engine::Material> material_;
    std::unique_ptr<engine::Shader> replace_;
    engine::ScopedLogCapture log;
};

// An object with the manager's name takes precedence over building a module. As it carries no
// module, GetInstance returns null and the static calls have to cope: adding returns false, and
// the character keeps its layer and its circle shadow.
TEST_F(ProjectorShadowTest, AManagerObjectWithoutTheModuleLeavesEveryCallDoingNothing) {
    auto* manager = SceneObject::Create("ShadowProjectorMgr");
    SceneObject* hero = MakeCharacter("hero", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(ShadowProjectorModule::GetInstance(), nullptr);
    EXPECT_FALSE(ShadowProjectorModule::AddShadowCasterList(hero, true, false));
    ShadowProjectorModule::RemoveAllShadowCasterList();
    EXPECT_EQ(hero->layer(), 0);
    EXPECT_TRUE(hero->transform()->Find("Shadow")->sceneObject()->activeSelf());
    // No substitute module was created behind the manager's back.
    EXPECT_EQ(SceneObject::Find("ShadowProjectorModule"), nullptr);
    (void)manager;
}

// Setup happens in two steps. GetInstance creates the object with its projector, material and
// shader, and the first frame adds the light camera and turns the module towards the light.
TEST_F(ProjectorShadowTest, MadeByCodeItSetsUpItsProjectorAndOnItsFirstFrameItsCameraAndLight) {
    // The test never passes this light to the module, which finds it by name. It is therefore
    // created before the module.
    auto* light = SceneObject::Create("Directional_cha");
    light->transform()->SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
    ShadowProjectorModule* module = ShadowProjectorModule::GetInstance();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ShadowProjectorModule::GetInstance(), module);
    SceneObject* object = module->sceneObject();
    EXPECT_EQ(object->name(), "ShadowProjectorModule");
    EXPECT_TRUE(object->keptAcrossLoads());
    EXPECT_EQ(YarvGame::SceneUtil::MyComponentCtrl::ComponentObjDic().count("ShadowProjectorModule"), 1u);
    auto* projector = object->GetComponent<engine::Projector>();
    ASSERT_NE(projector, nullptr);
    // These are the values before any fitting; once there are casters, size, far plane and aspect
    // follow the light camera.
    EXPECT_EQ(projector->nearClipPlane, 0.1f);
    EXPECT_EQ(projector->farClipPlane, 100.0f);
    EXPECT_EQ(projector->fieldOfView, 60.0f);
    EXPECT_EQ(projector->aspectRatio, 1.0f);
    EXPECT_TRUE(projector->orthographic);
    EXPECT_EQ(projector->orthographicSize, 5.0f);
    EXPECT_EQ(projector->material.Get(), material_.get());
    EXPECT_EQ(module->shadowReplaceShader.Get(), replace_.get());

    Frame();
    engine::Camera* camera = module->m_lightCamera.Get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->sceneObject(), object);
    EXPECT_TRUE(camera->orthographic);
    // The camera sees the Character layer alone, which is where casters are moved by default.
    EXPECT_EQ(camera->cullingMask, 1 << kCharacter);
    EXPECT_EQ(camera->clearFlags, engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, glm::vec4(0.0f));
    EXPECT_EQ(camera->replacementShader(), replace_.get());
    EXPECT_EQ(camera->replacementTag(), "RenderType");
    // With no casters there is nothing to render, so both the camera and the projector stay off
    // after the first frame.
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(camera->orthographicSize, 1.0f);
    EXPECT_EQ(camera->nearClipPlane, 0.0f);
    EXPECT_EQ(camera->farClipPlane, 0.1f);
    EXPECT_FALSE(camera->allowHDR);
    EXPECT_FALSE(camera->allowMSAA);
    EXPECT_FALSE(projector->enabled());
    // The mask lists the layers to skip, so it is the complement of the wanted ones: bits 11 and
    // 12 are clear and the shadow falls on ShadowReceive and NearWater.
    EXPECT_EQ(projector->ignoreLayers, ~((1 << kReceive) | (1 << kWater)));
    EXPECT_EQ(module->m_LightObject.Get(), light);
    const glm::quat want = light->transform()->rotation(), got = object->transform()->rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(want, got)), 1.0f, 1e-5f);
}

// Adding only changes lists, layers and flags. The texture is created on the next frame, which
// also fits the camera and turns the projector on.
TEST_F(ProjectorShadowTest, CastersAreLayeredListedOnceAndRenderedIntoAFreshTexture) {
    ShadowProjectorModule* module = ShadowProjectorModule::GetInstance();
    Frame();
    SceneObject* hero = MakeCharacter("hero", {2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(ShadowProjectorModule::AddShadowCasterList(hero, true, true));
    // The same root is added a second time to show that its renderers are not listed twice.
    ASSERT_TRUE(ShadowProjectorModule::AddShadowCasterList(hero, true, false));
    EXPECT_EQ(module->m_ObjectChangeLayerList.size(), 2u);
    EXPECT_EQ(module->m_shadowCasterList.size(), 2u);  // body and head: the hidden shadow is left out
    EXPECT_EQ(hero->transform()->Find("Body")->sceneObject()->layer(), kCharacter);
    EXPECT_FALSE(hero->transform()->Find("Shadow")->sceneObject()->activeSelf());
    EXPECT_TRUE(module->m_isTexturePropertyChanged);

    Frame();
    // The cast checks that the texture is a temporary one from the pool, which is what lets it be
    // handed back later.
    auto* texture = dynamic_cast<engine::TemporaryRenderTexture*>(module->m_shadowTexture.Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    // One 8-bit channel without a depth buffer is enough, since the texture holds only a
    // silhouette.
    EXPECT_EQ(texture->descriptor().colorFormat, engine::GraphicsFormat::R8_UNorm);
    EXPECT_EQ(texture->depthBuffer, 0);
    EXPECT_EQ(texture->filterMode, engine::FilterMode::Bilinear);
    EXPECT_EQ(texture->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_TRUE(texture->IsCreated());
    // The projector's material and the camera's target have to be the same texture, or the
    // projector would show something other than what the camera renders.
    EXPECT_EQ(material_->GetTexture("_ShadowTex"), texture);
    EXPECT_FLOAT_EQ(material_->GetFloat("_shadowfactor"), 0.338f);
    EXPECT_FLOAT_EQ(material_->GetFloat("_bulerWidth"), 1.0f);
    engine::Camera* camera = module->m_lightCamera.Get();
    EXPECT_EQ(camera->targetTexture.Get(), texture);
    EXPECT_TRUE(camera->enabled());
    auto* projector = module->m_projector.Get();
    EXPECT_TRUE(projector->enabled());
    // The projector follows the fitted camera.
    EXPECT_EQ(projector->orthographicSize, camera->orthographicSize);
    EXPECT_EQ(projector->farClipPlane, camera->farClipPlane);
    EXPECT_EQ(projector->aspectRatio, camera->aspect());

    // Every caster gone and no offset: the box is a point at the origin, and nothing turns into NaN.
    for (const char* part : {"Body", "Head", "Shadow"})
        engine::DestroyImmediate(hero->transform()->Find(part)->sceneObject());
    // The renderers were destroyed without telling the module, so this frame meets list entries
    // whose objects are gone and has to leave them out of the box.
    Frame();
    EXPECT_EQ(camera->transform()->position(), glm::vec3(0.0f));
    // A point has no width or height, so dividing them would give 0 / 0; the aspect falls back to
    // 1. The size of 2 is the margin alone, and the far plane stops at its minimum of 0.1.
    EXPECT_EQ(camera->aspect(), 1.0f);
    EXPECT_EQ(projector->aspectRatio, 1.0f);
    EXPECT_EQ(camera->orthographicSize, 2.0f);
    EXPECT_EQ(camera->farClipPlane, 0.1f);
}

// The box is given as centre and half extents, measured along the camera's own axes. Aspect is
// half width over half height, size is half height plus 2, and far is twice the half depth. For
// the first case that is 4 / 1 = 4, 1 + 2 = 3 and 2 x 2 = 4.
TEST_F(ProjectorShadowTest, TheLightCameraIsFittedToTheBox) {
    struct Case {
        const char* what;
        engine::Bounds box;
        glm::vec3 euler;
        glm::vec3 position;
        float aspect;
        float size;
        float far;
    };
    const std::vector<Case> cases{
        // Corners at local z -2..2: pulled back by 2, far 4.
        {"unturned",
         {{1.0f, 2.0f, 3.0f}, {4.0f, 1.0f, 2.0f}},
         {0.0f, 0.0f, 0.0f},
         {1.0f, 2.0f, 1.0f},
         4.0f,
         3.0f,
         4.0f},
        // Turned a quarter about y: local x is world -z, local z world x.
        {"turned",
         {{0.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 1.0f}},
         {0.0f, 90.0f, 0.0f},
         {-3.0f, 0.0f, 0.0f},
         0.5f,
         4.0f,
         6.0f},
        {"flat", {{5.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1.0f, 2.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* camera = SceneObject::Create("LightCamera")->AddComponent<engine::Camera>();
        // The rotation is set first because the fit reads it: it decides which side of the box
        // counts as width, height or depth. Turned by 90 degrees, the half depth is the world x
        // extent of 3, so the camera moves back from x = 0 to -3.
        camera->transform()->SetLocalEulerAngles(c.euler);
        ShadowUtils::SetLightCamera(c.box, *camera);
        const glm::vec3 p = camera->transform()->position();
        EXPECT_NEAR(p.x, c.position.x, 1e-4f);
        EXPECT_NEAR(p.y, c.position.y, 1e-4f);
        EXPECT_NEAR(p.z, c.position.z, 1e-4f);
        EXPECT_TRUE(camera->orthographic);
        EXPECT_NEAR(camera->aspect(), c.aspect, 1e-4f);
        EXPECT_NEAR(camera->orthographicSize, c.size, 1e-4f);
        EXPECT_EQ(camera->nearClipPlane, 0.0f);
        EXPECT_NEAR(camera->farClipPlane, c.far, 1e-4f);
    }
}

// Setters on the scene component only mark the texture as out of date, and the next frame replaces
// it. Setting an equal value does nothing at all.
TEST_F(ProjectorShadowTest, SceneSettingsRemakeTheTextureOnlyWhenAValueChanges) {
    ShadowProjectorModule* module = ShadowProjectorModule::GetInstance();
    // Adding the component enables it at once. It has no light object, so it logs that and offers
    // its own object as the light, and the module records it as the current configuration.
    auto* settings = SceneObject::Create("SceneShadow")->AddComponent<ShadowProjector>();
    EXPECT_TRUE(log->Contains("[ShadowProjector]OnEnable:root,not set lightObject"));
    EXPECT_EQ(module->m_LightObject.Get(), settings->sceneObject());
    EXPECT_EQ(module->m_nowConfig.Get(), settings);
    Frame();
    // A caster is needed here, as the module makes no texture while its list is empty.
    ShadowProjectorModule::AddShadowCasterList(MakeCharacter("hero", {0.0f, 0.0f, 0.0f}), false, false);
    Frame();
    engine::RenderTexture* first = module->m_shadowTexture.Get();
    ASSERT_NE(first, nullptr);

    // The count of log lines is taken first so that an unchanged setter can be shown to write
    // nothing.
    const size_t lines = log->Count(engine::LogLevel::Normal);
    settings->SetTextureWidth(TextureWidthEnum::_256);
    EXPECT_EQ(log->Count(engine::LogLevel::Normal), lines);
    EXPECT_FALSE(module->m_isTexturePropertyChanged);

    settings->SetTextureWidth(TextureWidthEnum::_64);
    EXPECT_TRUE(module->m_isTexturePropertyChanged);
    // The old texture stays in use until the frame runs, so changing several settings in a row
    // costs one new texture.
    EXPECT_EQ(module->m_shadowTexture.Get(), first);
    Frame();
    auto* remade = dynamic_cast<engine::TemporaryRenderTexture*>(module->m_shadowTexture.Get());
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->width, 64);
    EXPECT_EQ(remade->height, 256);
    // One active texture means the old one went back to the pool when the new one was made. The
    // height was not touched and stays at 256.
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 1u);
}

// Removing one root and removing the whole list undo different amounts: the first only takes the
// renderers out of the list, while the second also releases the texture, switches the camera and
// projector off and shows the circle shadows again.
TEST_F(ProjectorShadowTest, RemovingCastersUndoesWhatAddingDid) {
    ShadowProjectorModule* module = ShadowProjectorModule::GetInstance();
    // The mask name is changed before the first frame and before any caster is added, so added
    // characters go to layer 10 instead of the default 8.
    module->m_ShadowMaskString = "ShadowCaster";
    Frame();
    SceneObject* hero = MakeCharacter("hero", {0.0f, 0.0f, 0.0f});
    SceneObject* pet = MakeCharacter("pet", {1.0f, 0.0f, 0.0f});
    ShadowProjectorModule::AddShadowCasterList(hero, true, false);
    ShadowProjectorModule::AddShadowCasterList(pet, true, false);
    Frame();
    ASSERT_NE(module->m_shadowTexture.Get(), nullptr);

    // One root out: its renderers leave the list; it keeps its layer and its hidden shadow.
    EXPECT_EQ(module->m_shadowCasterList.size(), 4u);
    ShadowProjectorModule::RemoveShadowCaster(pet);
    EXPECT_EQ(module->m_shadowCasterList.size(), 2u);
    EXPECT_EQ(pet->layer(), kCaster);
    EXPECT_FALSE(pet->transform()->Find("Shadow")->sceneObject()->activeSelf());

    ShadowProjectorModule::RemoveAllShadowCasterList();
    EXPECT_TRUE(module->m_shadowCasterList.empty());
    EXPECT_EQ(module->m_shadowTexture.Get(), nullptr);
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 0u);
    // The material is pointed at a plain black texture so that it does not go on referring to the
    // one just released.
    EXPECT_EQ(material_->GetTexture("_ShadowTex"), engine::BlackTexture());
    EXPECT_FALSE(module->m_lightCamera->enabled());
    EXPECT_EQ(module->m_lightCamera->targetTexture.Get(), nullptr);
    EXPECT_FALSE(module->m_projector->enabled());
    // The root started on layer 0 but ends on Character: undoing puts casters on that fixed layer
    // and does not bring back the one they had before.
    EXPECT_EQ(hero->layer(), kCharacter);
    EXPECT_EQ(hero->transform()->Find("Head")->sceneObject()->layer(), kCharacter);
    EXPECT_EQ(pet->layer(), kCaster);  // already forgotten
    EXPECT_TRUE(hero->transform()->Find("Shadow")->sceneObject()->activeSelf());
    // The pet's circle shadow returns although its layer does not. Hidden shadows are therefore
    // remembered apart from the layer changes and outlast RemoveShadowCaster.
    EXPECT_TRUE(pet->transform()->Find("Shadow")->sceneObject()->activeSelf());
    EXPECT_TRUE(module->m_ObjectChangeLayerList.empty());
}

// No frame is stepped here, so what is checked is the immediate effect of the calls: the list, the
// light, the texture size and the rotation.
TEST_F(ProjectorShadowTest, ScriptsAddAndRemoveCasters) {
    SceneObject* hero = MakeCharacter("hero", {0.0f, 0.0f, 0.0f});
    auto* sun = SceneObject::Create("Sun");
    sun->transform()->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("hero", engine::LuaObject(hero));
    lua.SetGlobal("sun", engine::LuaObject(sun));
    // Static functions are called with a dot and the one instance method with a colon. The result
    // is stored as a global so that it can be read after the script ends.
    lua.DoString(R"lua(
        local module = ShadowProjectorModule.GetInstance()
        added = ShadowProjectorModule.AddShadowCasterList(hero, true, false)
        ShadowProjectorModule.SetLightObject(sun)
        module:SetTexturePropertyDirty()
        ShadowProjectorModule.SetProperty(sun, 128, 64, 2, 0.5, nil)
    )lua",
                 "projector");
    EXPECT_TRUE(lua.GetPath("added").AsBool());
    ShadowProjectorModule* module = ShadowProjectorModule::GetInstance();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->m_shadowCasterList.size(), 2u);
    EXPECT_EQ(module->m_LightObject.Get(), sun);
    EXPECT_EQ(module->m_TextureWidth, 128);
    EXPECT_EQ(module->m_TextureHeight, 64);
    // The module already faces the sun, so setting a light turns it straight away and does not
    // wait for the next frame.
    EXPECT_NEAR(std::abs(glm::dot(module->transform()->rotation(), sun->transform()->rotation())), 1.0f, 1e-5f);
    // The caster list is already empty when the second call runs, yet the hero's circle shadow
    // comes back, so the call does not return early on an empty list.
    lua.DoString(R"lua(
        ShadowProjectorModule.RemoveShadowCaster(hero)
        ShadowProjectorModule.RemoveAllShadowCasterList()
    )lua",
                 "projector");
    EXPECT_TRUE(module->m_shadowCasterList.empty());
    EXPECT_TRUE(hero->transform()->Find("Shadow")->sceneObject()->activeSelf());
    // A binding that fails inside a script would be logged as an error, so the count is checked
    // once both scripts have run.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
}

}  // namespace
