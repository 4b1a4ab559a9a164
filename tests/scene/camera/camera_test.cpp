/*
 * Drives the CameraModule singleton over the built-in rig and checks which camera of the stack
 * holds post-processing, shadows and antialiasing. The module, its handlers, the local resources
 * and the render time are process-wide, so the fixture clears them before and after each test and
 * registers the rig before the first Instance() call. Tests then change the stack, the switches or
 * the mask and read the outcome back from the cameras' CameraRenderSettings. The final test goes
 * without the fixture, to start the module with no rig.
 */
#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "scene/camera/CameraModule.h"
#include "scene/services/SceneServices.h"
#include "host/frame/GameManager.h"
#include "render/features/CustomRenderFeature.h"
#include "render/install/Install.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

using engine::AntialiasingMode;
using engine::Camera;
using engine::CameraRenderSettings;
using YarvGame::CameraModule;
using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;

class CameraModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // State left by a suite that ran earlier in the same process would otherwise reach the
        // first test here, so clearing in TearDown alone is not enough.
        Reset();
        render::Install();
        // The module's start sets the render time: begin at the other value to see it set.
        CustomRenderFeature::renderTime = CustomRenderTime::Last;
        // Must come before Instance(): the module looks for CameraRig while it starts and logs an
        // error if it is absent.
        tools::BuiltInCameraRig::Register();
        m = CameraModule::Instance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // cameras without checking for null.
        ASSERT_NE(m->RealCamera(), nullptr);
        ASSERT_NE(m->UICamera(), nullptr);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        // The handler list is static and tests add lambdas that capture their locals by reference;
        // a handler left here would later run on dead variables.
        CameraModule::OnChangeCameraStack.clear();
        YarvGame::SceneServices::ResetNotes();
        LuaFramework::GameManager::ClearModuleProviders();
        CustomRenderFeature::renderTime = CustomRenderTime::Normal;
    }
    // Makes an overlay camera with its own render settings, which S() needs. The tag matters for
    // extra cameras, where "RTCamera" gets different antialiasing from the untagged default.
    static Camera* NewCamera(const std::string& name, const std::string& tag = "Untagged") {
        auto* go = engine::SceneObject::Create(name);
        go->SetTag(tag);
        auto* c = go->AddComponent<Camera>();
        go->AddComponent<CameraRenderSettings>()->renderType = engine::CameraRenderType::Overlay;
        return c;
    }
    // Reads the settings from the camera's own object. Callers dereference the result directly, so
    // pass cameras that carry the component.
    static CameraRenderSettings* S(Camera* c) { return c->sceneObject()->GetComponent<CameraRenderSettings>(); }

    CameraModule* m = nullptr;
    static int32_t RenderTime() { return static_cast<int32_t>(CustomRenderFeature::renderTime); }
};

TEST_F(CameraModuleTest, RigIsFoundAndTheUiOnlyStackPutsTheEffectsOnTheRealCamera) {
    EXPECT_EQ(m->ModuleGo()->name(), "CameraRig");
    EXPECT_NE(m->Brain(), nullptr);
    EXPECT_NE(m->ConstantVirtualCamera(), nullptr);
    EXPECT_NE(m->characterLight(), nullptr);  // found although inactive
    EXPECT_EQ(S(m->RealCamera())->rendererIndex, 0);
    EXPECT_EQ(S(m->UICamera())->rendererIndex, 1);
    // SetUp left the render time at Last, so reading 0 here shows that starting the module wrote
    // it.
    EXPECT_EQ(RenderTime(), 0);
    auto* real = m->universalCameraData();
    // With no overlay behind the UI camera the effects stay on the real camera; being last in the
    // stack does not earn them for the UI camera.
    EXPECT_TRUE(real->renderPostProcessing);
    EXPECT_TRUE(real->renderShadows);
    EXPECT_EQ(real->antialiasing, AntialiasingMode::Temporal);
    EXPECT_EQ(S(m->UICamera())->antialiasing, AntialiasingMode::None);
}

TEST_F(CameraModuleTest, StackOfUiThenTwoOverlaysGivesTheLastOneTheEffects) {
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    std::vector<size_t> raised;
    CameraModule::OnChangeCameraStack.push_back([&](Camera*, std::vector<Camera*> s) { raised.push_back(s.size()); });
    // The UI camera holds index 0, so 1 and 2 append behind it. Depth equals the position in the
    // stack, which gives 0, 1 and 2.
    m->InsertCameraStack(a, 1);
    m->InsertCameraStack(b, 2);
    EXPECT_EQ(m->UICamera()->depth, 0.0f);
    EXPECT_EQ(a->depth, 1.0f);
    EXPECT_EQ(b->depth, 2.0f);
    // Within the stack the effects have one holder. B is last, so the real camera and A must both
    // be without them.
    EXPECT_FALSE(m->universalCameraData()->renderPostProcessing);
    EXPECT_FALSE(S(a)->renderPostProcessing);
    EXPECT_FALSE(S(a)->renderShadows);
    EXPECT_TRUE(S(b)->renderPostProcessing);
    EXPECT_TRUE(S(b)->renderShadows);
    EXPECT_EQ(S(b)->antialiasing, AntialiasingMode::Temporal);
    EXPECT_EQ(S(m->UICamera())->renderPostProcessing, false);
    // One notice for each insert, sized after the change and counting the UI camera: UI and A,
    // then UI, A and B.
    EXPECT_EQ(raised, (std::vector<size_t>{2, 3}));

    // Without an index: at the front, renumbered.
    Camera* c = NewCamera("C");
    // C takes 0 and pushes the UI camera from 0 to 1; removing C moves it back to 0.
    m->InsertCameraStack(c);
    EXPECT_EQ(c->depth, 0.0f);
    EXPECT_EQ(m->UICamera()->depth, 1.0f);
    m->RemoveCameraStack(c);
    m->RemoveCameraStack(c);  // absent: no effect
    EXPECT_EQ(m->UICamera()->depth, 0.0f);
}

TEST_F(CameraModuleTest, TheScriptsHandlerOfAStackChangeIsAssignable) {
    engine::LuaState lua;
    lua.PublishClasses();
    // Hands the script the object made in C++, so that stack[#stack] == extra tests identity
    // across the binding.
    lua.SetGlobal("extra", engine::LuaObject(NewCamera("Extra")));
    // Assigning nil before the removal drops the handler. If it still ran, the removal would
    // overwrite seen with 1, for the UI camera alone, and the check for 2 would fail.
    lua.DoString(R"(
        local m = CameraModule.Instance
        CameraModule.OnChangeCameraStack = function(real, stack)
            seen = #stack
            sameReal = real == m.RealCamera
            last = stack[#stack] == extra
        end
        m:InsertCameraStack(extra, 1)
        CameraModule.OnChangeCameraStack = nil
        m:RemoveCameraStack(extra)
    )",
                 "stack script");
    EXPECT_EQ(lua.GetPath("seen").AsNumber(), 2) << "the UI camera and the extra one";
    EXPECT_TRUE(lua.GetPath("sameReal").AsBool());
    EXPECT_TRUE(lua.GetPath("last").AsBool());
}

TEST_F(CameraModuleTest, PostProcessingSwitchReachesTheTargetAndExtraCameras) {
    Camera* rt = NewCamera("Model", "RTCamera");
    Camera* other = NewCamera("Other");
    m->RegisterExtraCamera(rt, "pet");
    m->RegisterExtraCamera(other, "map");
    // Registration applies the settings at once: the RTCamera tag earns temporal antialiasing, an
    // untagged camera gets none.
    EXPECT_EQ(S(rt)->antialiasing, AntialiasingMode::Temporal);
    EXPECT_EQ(S(other)->antialiasing, AntialiasingMode::None);
    // One call must reach three cameras, the real one and both registered ones.
    m->IsPostProcessOn(false);
    EXPECT_FALSE(m->universalCameraData()->renderPostProcessing);
    EXPECT_FALSE(S(rt)->renderPostProcessing);
    EXPECT_FALSE(S(other)->renderPostProcessing);
    m->IsPostProcessOn(true);
    EXPECT_TRUE(m->universalCameraData()->renderPostProcessing);
    EXPECT_TRUE(S(rt)->renderPostProcessing && S(other)->renderPostProcessing);
    m->IsShadowOn(false);
    EXPECT_FALSE(S(rt)->renderShadows);

    // The first registration under a tag wins; a destroyed camera frees its tag.
    Camera* second = NewCamera("Second", "RTCamera");
    m->RegisterExtraCamera(second, "pet");
    EXPECT_EQ(m->ExtraCameras().at("pet").Get(), rt);
    // Immediate destruction leaves the stored handle for "pet" dead before the next registration,
    // so the tag counts as free without a call to UnRegisterExtraCamera.
    engine::DestroyImmediate(rt->sceneObject());
    m->RegisterExtraCamera(second, "pet");
    EXPECT_EQ(m->ExtraCameras().at("pet").Get(), second);
    m->UnRegisterExtraCamera("pet");
    EXPECT_EQ(m->ExtraCameras().count("pet"), 0u);
}

TEST_F(CameraModuleTest, NestedPushesAndPops) {
    Camera* real = m->RealCamera();
    // A nonzero value tells a restored mask apart from the 0 that the push sets.
    real->cullingMask = 0x55;
    // Passing false pushes a mask and true pops one. The count runs 1, 2, 1, 0 over the first four
    // calls: the outer push saves 0x55, the inner pair leaves the mask at 0, and the last pop
    // restores it.
    m->ActiveRealCamera(false, 0);
    EXPECT_EQ(real->cullingMask, 0);
    EXPECT_FALSE(m->universalCameraData()->renderPostProcessing);
    m->ActiveRealCamera(false, 7);  // nested: nothing changes
    EXPECT_EQ(real->cullingMask, 0);
    m->ActiveRealCamera(true, 0);
    EXPECT_EQ(real->cullingMask, 0);
    EXPECT_EQ(m->MaskSetCount(), 1);
    m->ActiveRealCamera(true, 0);
    EXPECT_EQ(real->cullingMask, 0x55);
    EXPECT_EQ(m->MaskSetCount(), 0);
    EXPECT_TRUE(m->universalCameraData()->renderPostProcessing);
    m->ActiveRealCamera(true, 0);  // a further pop restores nothing
    EXPECT_EQ(real->cullingMask, 0x55);
}

TEST_F(CameraModuleTest, CameraFaults) {
    Camera* real = m->RealCamera();
    // A push taken while the mask was 0 is undone by its pop, and the depth goes back to 0.
    real->cullingMask = 0;
    // The saved and the pushed mask are both 0 here, so the mask cannot show whether the pop
    // worked; the count and HasSavedMask() can.
    m->ActiveRealCamera(false, 0);
    m->ActiveRealCamera(true, 0);
    EXPECT_EQ(m->MaskSetCount(), 0);
    EXPECT_FALSE(m->HasSavedMask());
    // The next round must save and restore 3, which a record left over from the round before would
    // spoil.
    real->cullingMask = 3;
    m->ActiveRealCamera(false, 0);
    m->ActiveRealCamera(true, 0);
    EXPECT_EQ(real->cullingMask, 3);

    // The outermost pop follows the stack rules: post-processing off stays off, and a stacked overlay
    // keeps it instead of the real camera.
    m->IsPostProcessOn(false);
    m->ActiveRealCamera(false, 0);
    m->ActiveRealCamera(true, 0);
    EXPECT_FALSE(m->universalCameraData()->renderPostProcessing);
    m->IsPostProcessOn(true);
    Camera* a = NewCamera("A");
    m->InsertCameraStack(a, 1);
    m->ActiveRealCamera(false, 0);
    m->ActiveRealCamera(true, 0);
    EXPECT_FALSE(m->universalCameraData()->renderPostProcessing);
    EXPECT_TRUE(S(a)->renderPostProcessing);

    // A destroyed stacked camera is dropped rather than read.
    engine::DestroyImmediate(a->sceneObject());
    // Setting a switch makes the module go through the stack again. With A gone the UI camera is
    // the last entry, so post-processing returns to the real camera.
    m->IsShadowOn(true);
    EXPECT_TRUE(m->universalCameraData()->renderPostProcessing);
}

TEST_F(CameraModuleTest, BlackScreenLightBrainAndClose) {
    engine::Transform* black = m->RealCamera()->sceneObject()->transform()->Find("Screen_Black");
    ASSERT_NE(black, nullptr);
    auto* plane = black->Find("Plane001")->sceneObject()->GetComponent<engine::MeshRenderer>();
    // Starts nonzero, so that 0 afterwards shows that ShowBlackCamera cleared the overrides.
    plane->propertyOverrides = 4;
    m->ShowBlackCamera(true);
    EXPECT_TRUE(black->sceneObject()->activeSelf());
    EXPECT_EQ(plane->propertyOverrides, 0);
    // Showing the black screen moves the render time to 1, and hiding it returns it to 0.
    EXPECT_EQ(RenderTime(), 1);
    m->ShowBlackCamera(false);
    EXPECT_FALSE(black->sceneObject()->activeSelf());
    EXPECT_EQ(RenderTime(), 0);

    m->EnableCharacterLight(true);
    EXPECT_TRUE(m->characterLight()->sceneObject()->activeSelf());
    auto* other = engine::SceneObject::Create("OtherBrain")->AddComponent<engine::CameraBrain>();
    engine::CameraBrain* own = m->Brain();
    m->SetBrain(other);
    EXPECT_EQ(m->Brain(), other);
    // Null does not clear the brain but falls back to the rig's own one, which ends a temporary
    // replacement.
    m->SetBrain(nullptr);
    EXPECT_EQ(m->Brain(), own);
    EXPECT_EQ(m->GetRealCameraVolumeMask(), 1);

    m->ModuleGo()->SetActive(false);
    m->ResetModule();
    EXPECT_TRUE(m->ModuleGo()->activeSelf());
    // A handle can still be asked once the object is gone, where a raw pointer would dangle. It is
    // asked after a frame step, so the rig need not be gone the moment Close() returns.
    engine::Handle<engine::SceneObject> oldRig(m->ModuleGo());
    m->Close();
    engine::Player::Step(0.1f);
    EXPECT_FALSE(oldRig);
    CameraModule* again = CameraModule::Instance();  // a new rig
    ASSERT_NE(again->ModuleGo(), nullptr);
    EXPECT_NE(again->ModuleGo(), oldRig.Get());
}

// Registers no rig. Instance() still returns a module, and the calls on it change nothing.
TEST(CameraModuleWithout, MissingRigIsLoggedOnceAndOperationsDoNothing) {
    engine::World::Reset();
    YarvGame::LocalResources::Clear();
    CameraModule::ResetInstance();
    // Opened before Instance(), because the error is logged while the module starts.
    engine::ScopedLogCapture log;
    CameraModule* m = CameraModule::Instance();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[CameraModule]:缺少项目基础资源 CameraRig"));
    m->ActiveRealCamera(false, 0);
    m->ShowBlackCamera(true);
    m->IsPostProcessOn(false);
    EXPECT_EQ(m->MaskSetCount(), 0);
    // Still one error after three more calls, so the operations do not log again for the same
    // missing rig.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 1u);
    // Drops the module that has no rig, so that a later test starts a fresh one.
    CameraModule::ResetInstance();
    engine::World::Reset();
}

}  // namespace
