// Interface model cameras: texture formats and sizes, the per-tag texture ledger, following the screen's
// resolution changes, and what releasing (or only destroying) the component leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "assets/resource/LocalResources.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SystemInfo.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "render/install/Install.h"
#include "render/models/UI3DModelRender.h"
#include "render/utils/YarvRenderingUtils.h"
#include "scene/camera/CameraModule.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui/root/ScalerAdjust.h"

namespace {

using engine::RenderTextureFormat;
using YarvGame::CameraModule;
using YarvGame::Runtime::Rendering::UI3DModelRender;
using YarvGame::Runtime::Rendering::UI3DModelRTController;
using YarvGame::Runtime::Rendering::YarvRenderingUtils;

// Model cameras share state outside the component: the texture ledger keyed by tag, the camera
// module's extra cameras, and the resolution event. The tests change the screen, raise the event
// themselves, and then read the ledger, the camera's target and the pool's count of active
// textures.
class UIModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        render::Install();
        tools::BuiltInCameraRig::Register();
        // The module must have a real camera before any model camera is set up; a failure here
        // stops the test body from running.
        ASSERT_NE(CameraModule::Instance()->RealCamera(), nullptr);
        // The base size behind the expected numbers: 1080 x 2400 at a down-sample of 2 gives 270 x
        // 600.
        SetScreen(1080, 2400);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        // The event is static and outlives the components, so listeners of a finished test would
        // otherwise answer the next one.
        YarvGame::ScalerAdjust::OnResolutionChanged().RemoveAllListeners();
    }
    // Sets the screen size and the device's reported resolution together so that the two never
    // disagree. The tests raise OnResolutionChanged separately.
    static void SetScreen(int w, int h) {
        engine::Screen::SetSize(w, h);
        engine::DeviceFacts::SetRelTimeResolution(glm::vec2(w, h));
    }
    // The camera is added before the model component, so it is already on the object when the
    // component starts to work with it.
    static UI3DModelRender* MakeModelCamera(const std::string& name) {
        auto* object = engine::SceneObject::Create(name);
        object->AddComponent<engine::Camera>();
        return object->AddComponent<UI3DModelRender>();
    }
    // Null when the tag holds no texture, and also when it holds one that is not a pooled
    // temporary.
    static engine::TemporaryRenderTexture* Held(const std::string& tag) {
        return dynamic_cast<engine::TemporaryRenderTexture*>(UI3DModelRTController::Instance()->GetTexture(tag));
    }
    engine::ScopedLogCapture log;
};

TEST_F(UIModelsTest, ColourFormatFollowsHdrAlphaAndDeviceSupport) {
    struct Case {
        bool hdr, alpha, supported;
        RenderTextureFormat expected;
    };
    // HDR with alpha takes the half-float format and HDR without alpha takes the packed float one.
    // Without HDR, or without device support, the result is ARGB32.
    const Case cases[] = {
        {true, true, true, RenderTextureFormat::ARGBHalf}, {true, false, true, RenderTextureFormat::RGB111110Float},
        {false, true, true, RenderTextureFormat::ARGB32},  {true, true, false, RenderTextureFormat::ARGB32},
        {true, false, false, RenderTextureFormat::ARGB32},
    };
    for (const Case& c : cases) {
        engine::SystemInfo::SetRenderTextureFormatSupport(RenderTextureFormat::ARGBHalf, c.supported);
        engine::SystemInfo::SetRenderTextureFormatSupport(RenderTextureFormat::RGB111110Float, c.supported);
        EXPECT_EQ(YarvRenderingUtils::GetSupprotedColorRenderTextureFormat(c.hdr, c.alpha), c.expected)
            << c.hdr << c.alpha << c.supported;
    }
    // A down-sample count of 3 halves each side three times: 1080 / 8 = 135 and 2400 / 8 = 300.
    const auto d = YarvRenderingUtils::CreateRTDescriptor(1080, 2400, true, true, 3, false);
    EXPECT_EQ(d.width, 135);
    EXPECT_EQ(d.height, 300);
    EXPECT_EQ(d.depthBufferBits, 0);
    EXPECT_FALSE(d.useMipMap);
    EXPECT_EQ(d.msaaSamples, 1);
    // The first values outside the accepted range of 0 to 8, one on each side.
    for (int bad : {-1, 9}) {
        try {
            YarvRenderingUtils::CreateRTDescriptor(64, 64, false, true, bad, false);
            // Reached only when the call did not throw.
            ADD_FAILURE() << bad;
        } catch (const engine::ArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "The Down Sample Count Must Be More than -1 and Less than 9");
        }
    }
}

TEST_F(UIModelsTest, ScreenSizedTextureFollowsResolutionChanges) {
    auto* model = MakeModelCamera("RoleModel");
    // Before InitCamera the tag is the object's name; the textures below are held under the tag
    // passed to InitCamera.
    EXPECT_EQ(model->cameraTag, "RoleModel");
    model->downSample = 2;
    model->InitCamera("Role");
    auto* first = Held("Role");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 270);
    EXPECT_EQ(first->height, 600);
    EXPECT_EQ(first->filterMode, engine::FilterMode::Bilinear);
    // Two halvings leave a quarter of the screen on each side, and this factor is applied again
    // when the resolution changes.
    EXPECT_FLOAT_EQ(model->rawImageResolutionScale, 0.25f);
    auto* camera = model->sceneObject()->GetComponent<engine::Camera>();
    EXPECT_EQ(camera->targetTexture.Get(), first);
    EXPECT_EQ(CameraModule::Instance()->ExtraCameras().count("Role"), 1u);

    SetScreen(720, 1600);
    // The listener sizes the new texture from the current screen, so the size has to be set first:
    // 720 / 4 = 180 and 1600 / 4 = 400.
    YarvGame::ScalerAdjust::OnResolutionChanged().Invoke();
    auto* second = Held("Role");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width, 180);
    EXPECT_EQ(second->height, 400);
    // The camera must be moved to the new texture together with the ledger, since the old one has
    // gone back to the pool.
    EXPECT_EQ(camera->targetTexture.Get(), second);
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 1u);  // the first was released

    // Releasing undoes three links: the ledger entry, the camera's target and the entry among the
    // extra cameras.
    model->ReleaseCamera();
    EXPECT_EQ(Held("Role"), nullptr);
    EXPECT_EQ(camera->targetTexture.Get(), nullptr);
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 0u);
    EXPECT_EQ(CameraModule::Instance()->ExtraCameras().count("Role"), 0u);
    // Raised once more after the release: a listener left behind could make a new texture that
    // nobody would give back.
    YarvGame::ScalerAdjust::OnResolutionChanged().Invoke();
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 0u);
}

TEST_F(UIModelsTest, ATextureOfAnotherAspectOrNotAskedToFollowStaysItsSize) {
    auto* square = MakeModelCamera("Square");
    // Asks to follow the screen, but a square does not have the screen's 1080 : 2400 aspect, so it
    // keeps its size.
    square->InitCamera("Square", 512, 512, true);
    auto* fixed = MakeModelCamera("Fixed");
    // The opposite case: the size matches the screen exactly, but the last argument asks it not to
    // follow.
    fixed->InitCamera("Fixed", 1080, 2400, false);
    // A scale of -1 marks a texture that does not follow the screen.
    EXPECT_EQ(square->rawImageResolutionScale, -1.0f);
    EXPECT_EQ(fixed->rawImageResolutionScale, -1.0f);
    SetScreen(720, 1600);
    YarvGame::ScalerAdjust::OnResolutionChanged().Invoke();
    EXPECT_EQ(Held("Square")->width, 512);
    EXPECT_EQ(Held("Fixed")->width, 1080);
}

TEST_F(UIModelsTest, ASecondInitOfATagWarnsAndKeepsOneTexture) {
    auto* model = MakeModelCamera("Pet");
    model->InitCamera("Pet", 256, 256, false);
    // The second call for a tag still takes effect: it warns, returns the 256 texture to the pool
    // and holds the 128 one instead.
    model->InitCamera("Pet", 128, 128, false);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "此RT类型已被使用，请检查是否重复申请设置"));
    EXPECT_EQ(Held("Pet")->width, 128);
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 1u);

    // A bad down-sample leaves the held texture in place.
    model->downSample = 9;
    // The exception must come before the held texture is given up, or the tag would be left
    // without one.
    EXPECT_THROW(model->InitCamera("Pet", 64, 64, false), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(Held("Pet")->width, 128);

    // A change for a tag nobody holds leaves the texture with its caller.
    auto* loose = engine::RenderTexturePool::GetTemporary(8, 8);
    UI3DModelRTController::Instance()->ChangeTexture("Nobody", loose);
    EXPECT_FALSE(UI3DModelRTController::Instance()->IsRawImageUsing("Nobody"));
    // Two are active: the one held for "Pet" and the loose one, which the ledger neither took nor
    // released.
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 2u);
    // Still the caller's to return, because the change was refused.
    engine::RenderTexturePool::ReleaseTemporary(loose);
}

TEST_F(UIModelsTest, DestroyedWithoutReleaseItStopsFollowingAndLeavesItsTexture) {
    auto* model = MakeModelCamera("Mount");
    model->InitCamera("Mount");
    engine::SceneObject* object = model->sceneObject();
    // Destroying the object skips ReleaseCamera on purpose, to show what destruction alone cleans
    // up.
    engine::DestroyImmediate(object);
    SetScreen(720, 1600);
    YarvGame::ScalerAdjust::OnResolutionChanged().Invoke();
    ASSERT_NE(Held("Mount"), nullptr);
    // Still the width of the old screen, so the event no longer reaches the destroyed component.
    EXPECT_EQ(Held("Mount")->width, 1080);
    // The texture and the extra camera entry both outlive the object; ReleaseCamera is what
    // removes them.
    EXPECT_EQ(CameraModule::Instance()->ExtraCameras().count("Mount"), 1u);
}

TEST_F(UIModelsTest, ParticleModifierSwitchesOwnMaterialsToTheInterfaceVariant) {
    auto shader = engine::Shader::Create("Particle", {"UniversalForward"});
    auto material = engine::Material::Create("spark", shader.get());
    auto* root = engine::SceneObject::Create("Fx");
    // The renderer sits on a child while the modifier is added to the root, so the modifier has to
    // search below its own object.
    auto* renderer = engine::SceneObject::Create("Spark", root->transform())->AddComponent<engine::Renderer>();
    renderer->sharedMaterials = {engine::Handle<engine::Material>(material.get())};
    root->AddComponent<YarvGame::Runtime::Common::UIParticleModifier>();
    // The switch happens as the component runs, so one frame must pass before the check.
    engine::Player::Step(0.033f);
    EXPECT_TRUE(renderer->sharedMaterials[0]->IsKeywordEnabled("_IN_UI_ON"));
    // The shared material stays as it was: the renderer now uses its own copy, and other users of
    // this material do not get the interface variant.
    EXPECT_FALSE(material->IsKeywordEnabled("_IN_UI_ON"));
}

// The scripts pick a form of InitCamera by its arguments, read the texture and give it back.
TEST_F(UIModelsTest, ScriptsInitReadAndReleaseTheModelCamera) {
    UI3DModelRender* render = MakeModelCamera("Model Camera");
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("render", engine::LuaObject(render));
    // Covers four forms: the tag alone, the tag with a flag, and a size with one or two flags.
    // Every call uses a new tag, so the earlier textures stay in the ledger and ReleaseCamera
    // gives back only the last one.
    lua.DoString(R"lua(
        render.downSample = 2
        render:InitCamera("Hero")
        first = render:GetTexture()
        render:InitCamera("Pet", 300, 200, false)
        sized = render:GetTexture()
        render:InitCamera("Opaque", false)
        render:InitCamera("Fixed", 512, 512, false, false)
        fixed = render:GetTexture()
        render:ReleaseCamera()
        released = render:GetTexture() == nil
        downSample = render.downSample
    )lua",
                 "fixture");
    // Read back through the script, so both writing and reading the field work from Lua.
    EXPECT_EQ(lua.GetPath("downSample").AsNumber(), 2);
    // Each form took its own tag; the last one was released.
    auto* hero = Held("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->width, 270);
    EXPECT_EQ(hero->height, 600);
    auto* pet = Held("Pet");
    ASSERT_NE(pet, nullptr);
    // The down-sample set by the script applies to explicit sizes too: 300 / 4 = 75 and 200 / 4 =
    // 50.
    EXPECT_EQ(pet->width, 75);
    EXPECT_EQ(pet->height, 50);
    auto* opaque = Held("Opaque");
    ASSERT_NE(opaque, nullptr);
    // Passing false must choose the form with a flag, which rules out the format used for HDR with
    // alpha.
    EXPECT_NE(opaque->format, engine::RenderTextureFormat::ARGBHalf);
    EXPECT_EQ(Held("Fixed"), nullptr);
    EXPECT_TRUE(lua.GetPath("released").AsBool());
    // The component has one camera for all its tags, so releasing the last tag leaves that camera
    // without a target even though three textures are still held.
    EXPECT_EQ(render->renderCam->targetTexture.Get(), nullptr);
}

}  // namespace
