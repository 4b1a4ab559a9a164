/*
 * Checks the UITools helpers against small hand-built scenes: path lookup, greying of images and
 * buttons, UI instantiation, coordinate conversion, screen capture, and the same entry points
 * reached from Lua. Materials and prefabs come from LocalResources, so a test registers a local
 * object under the path the helper is expected to look up and compares pointers afterwards. Tests
 * that need the UI root, its camera or its event system call BuildRoot first, while the Lua tests
 * call StartLua before running a script. Failures inside a helper are not thrown but logged, which
 * is why many tests open a ScopedLogCapture ahead of the call they examine.
 */
#include <filesystem>

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/layers/LayerMask.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Widgets.h"
#include "host/views/LuaBehaviour.h"
#include "host/views/SoundID.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiFixture.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UIButtonHelper.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using YarvGame::LocalResources;
using YarvGame::UITools;

class ToolsTest : public uitest::UiTest {};

// The root passed as second argument is left out of the path, so the result can be handed back to
// GetObjByFindChild with that same root as the parent: "B/C" below A finds C again.
TEST_F(ToolsTest, TransPathRunsFromTheTopOrFromARoot) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B", a->transform());
    SceneObject* c = SceneObject::Create("C", b->transform());
    EXPECT_EQ(UITools::GetTransPath(c), "A/B/C");
    EXPECT_EQ(UITools::GetTransPath(c->transform(), a->transform()), "B/C");
    EXPECT_EQ(UITools::GetTransPath(c->transform(), b->transform()), "C");
    // The cast gives the null a type, so the call takes the SceneObject form; a null object yields
    // an empty path instead of an error.
    EXPECT_EQ(UITools::GetTransPath(static_cast<SceneObject*>(nullptr)), "");
    EXPECT_EQ(UITools::GetObjByFindChild(a->transform(), "B/C"), c);
    // With no parent the first name is matched against a scene root, so the path has to start at
    // "A" rather than below it.
    EXPECT_EQ(UITools::GetObjByFindChild(nullptr, "A/B"), b);
    // The third argument is applied to the active state of the object that was found. C is left
    // inactive from here on, and the last two checks of this test depend on that.
    EXPECT_EQ(UITools::GetObjByFindChild(a->transform(), "B/C", false), c);
    EXPECT_FALSE(c->activeSelf());
    c->AddComponent<engine::UiImage>();
    // A lookup by path still reaches the inactive C, whereas the search through the children just
    // below skips it and returns null.
    EXPECT_EQ(UITools::GetComponentByFindChild(a->transform(), "B/C", "UiImage"), c->GetComponent<engine::UiImage>());
    EXPECT_EQ(UITools::GetComponentInChildren(a, "UiImage"), nullptr) << "only active components";
}

// The material path is built from the name: greying "X" looks up "Material/X_Gray" and ungreying
// looks up "Material/X". The test then empties the resources to tell a cached material from one
// that is loaded again.
TEST_F(ToolsTest, SetImageGrayLoadsANamedMaterialOnce) {
    auto* image = SceneObject::Create("Icon")->AddComponent<engine::UiImage>();
    engine::Material gray("X_Gray", {});
    engine::Material plain("X", {});
    LocalResources::Register("Material/X_Gray", &gray);
    LocalResources::Register("Material/X", &plain);
    engine::ScopedLogCapture cap;
    UITools::SetImageGray(image, true, "X");
    EXPECT_EQ(image->material.Get(), &gray);
    // From here nothing can be loaded any more, so a material that still turns up must have been
    // kept by UITools. Only X_Gray was requested before this point; X was registered but not yet
    // asked for.
    LocalResources::Clear();
    UITools::SetImageGray(image, false, "X");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "SetImageGray找不到材质：X"));
    // A failed lookup clears the image's material; the grey one set earlier does not stay behind.
    EXPECT_EQ(image->material.Get(), nullptr) << "X was never cached and is gone";
    UITools::SetImageGray(image, true, "X");
    EXPECT_EQ(image->material.Get(), &gray) << "the grey one comes from the cache";

    // Y was not registered in either form. The error names the full resource, suffix included, and
    // the material that the cache had just supplied is cleared again.
    UITools::SetImageGray(image, true, "Y");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "SetImageGray找不到材质：Y_Gray"));
    EXPECT_EQ(image->material.Get(), nullptr);
    UITools::SetImageGray(image, true, "");  // nothing
    // A null image has to be tolerated. The cast is there so that the call resolves to the UiImage
    // form.
    UITools::SetImageGray(static_cast<engine::UiImage*>(nullptr), true, "X");
}

TEST_F(ToolsTest, GreyMaterialsComeFromTheBuiltInResources) {
    auto* image = SceneObject::Create("Icon")->AddComponent<engine::UiImage>();
    // The result tells whether the image ended up grey, not whether the call worked. It is false
    // here because the material is missing, and false again further down when the grey is taken
    // off on purpose.
    EXPECT_FALSE(UITools::SetGrayImageType(image, true)) << "no grey material yet";
    engine::Material gray("DefaultGray", {});
    LocalResources::Register("Material/DefaultGray", &gray);
    // The failed attempt above was not remembered: once the material is registered, the next call
    // finds it.
    EXPECT_TRUE(UITools::SetGrayImageType(image, true));
    EXPECT_EQ(image->material.Get(), &gray);
    EXPECT_FALSE(UITools::SetGrayImageType(image, false));
    EXPECT_EQ(image->material.Get(), nullptr);

    engine::Material first("First", {});
    engine::Material second("Second", {});
    LocalResources::Register("Mat/First", &first);
    LocalResources::Register("Mat/Second", &second);
    // A custom path has its own cached material, separate from the default one. DefaultGray is
    // already loaded at this point, yet the image receives First. The second path also returns
    // true, but it reuses First because that slot is already filled.
    EXPECT_TRUE(UITools::SetGrayImageType(image, true, "Mat/First"));
    EXPECT_TRUE(UITools::SetGrayImageType(image, true, "Mat/Second"));
    EXPECT_EQ(image->material.Get(), &first) << "only the first path ever given is loaded";

    engine::ScopedLogCapture cap;
    // A null object is reported in the log and must not crash.
    UITools::SetGrayImageGo(nullptr, true, "");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Go为空"));
}

// The grey look of a button is a sprite swap. The grey sprite is the button's disabledSprite, the
// normal one is the image's own sprite, and a UIButtonHelper on the object takes part in the swap.
// Three buttons cover a missing grey sprite, a complete setup and a missing source image.
TEST_F(ToolsTest, ButtonGreyKeepsTheImageSpriteWhenTheHelperHasNone) {
    engine::Sprite normal("normal", {});
    engine::Sprite gray("gray", {});
    SceneObject* o = SceneObject::Create("Btn");
    auto* image = o->AddComponent<engine::UiImage>();
    auto* button = o->AddComponent<engine::Button>();
    image->sprite = &normal;

    engine::ScopedLogCapture cap;
    // No disabledSprite was set on this button, so the call logs an error. It still leaves a
    // UIButtonHelper on the object, which the next call then meets.
    UITools::SetButtonGray(o, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Please Set Disabled Sprite for Btn"));
    ASSERT_NE(o->GetComponent<YarvGame::UIButtonHelper>(), nullptr);
    // The second call runs with the helper already in place. Assigning its empty grey sprite would
    // blank the button, so the normal sprite has to survive.
    UITools::SetButtonGray(o, true);
    EXPECT_EQ(image->sprite.Get(), &normal) << "a missing grey sprite is never set";

    SceneObject* p = SceneObject::Create("Btn2");
    auto* image2 = p->AddComponent<engine::UiImage>();
    p->AddComponent<engine::Button>()->disabledSprite = &gray;
    image2->sprite = &normal;
    UITools::SetButtonGray(p, true);
    EXPECT_EQ(image2->sprite.Get(), &gray);
    // Ungreying has to bring back the sprite that the image showed before, although the image
    // itself holds the grey one by now.
    UITools::SetButtonGray(p, false);
    EXPECT_EQ(image2->sprite.Get(), &normal);

    SceneObject* q = SceneObject::Create("Btn3");
    q->AddComponent<engine::UiImage>();
    q->AddComponent<engine::Button>();
    // This image has no sprite at all, so there would be nothing to return to, and the missing
    // source image gets its own error message.
    UITools::SetButtonGray(q, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Please Set Source Image for Btn3"));
    (void)button;
}

TEST_F(ToolsTest, InstantiateUiPutsTheObjectUnderTheUIRootReadyForScripts) {
    // InstantiateUi parents the new object to the UI root reached through ScalerAdjust::Inst(), so
    // the root has to exist first.
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    SceneObject* plain = SceneObject::CreateTemplate("Bag");
    // The template is inactive, scaled by 2, turned by 30 degrees and moved away from the origin
    // so that every reset made by InstantiateUi shows up in the checks below.
    plain->SetActive(false);
    plain->transform()->SetLocalScale({2, 2, 2});
    plain->transform()->SetLocalEulerAngles({0, 0, 30});
    plain->AddComponent<engine::RectTransform>()->SetAnchoredPosition({100, 50});
    // A child is needed to show that the UI layer is set on the new object alone: the child stays
    // on layer 0.
    SceneObject* child = SceneObject::CreateTemplate("Child");
    child->transform()->SetParent(plain->transform());

    SceneObject* made = UITools::InstantiateUi(plain);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "Bag");
    EXPECT_EQ(made->transform()->parent(), YarvGame::ScalerAdjust::Inst()->UIRoot()->transform());
    EXPECT_TRUE(made->activeSelf());
    EXPECT_EQ(made->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(made->transform()->localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(made->transform()->localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(made->layer(), engine::LayerMask::NameToLayer("UI"));
    EXPECT_EQ(made->transform()->GetChild(0)->sceneObject()->layer(), 0) << "only its own layer";
    ASSERT_NE(made->GetComponent<engine::Canvas>(), nullptr);
    // A canvas of its own with overrideSorting lets the object be sorted independently of the root
    // canvas, and the raycaster checked next lets that nested canvas receive pointer events.
    EXPECT_TRUE(made->GetComponent<engine::Canvas>()->overrideSorting);
    EXPECT_NE(made->GetComponent<engine::GraphicRaycaster>(), nullptr);
    EXPECT_NE(made->GetComponent<LuaFramework::LuaBehaviour>(), nullptr);

    SceneObject* adapted = SceneObject::CreateTemplate("Adapted");
    adapted->AddComponent<engine::RectTransform>()->SetAnchoredPosition({100, 50});
    // With a UIAdapter on the template the position reset is skipped. The z of 9 would have become
    // 0 as it did for the plain object.
    adapted->AddComponent<YarvGame::UIAdapter>()->_mode = YarvGame::UIAdapter::Mode::ScreenRatio;
    adapted->transform()->SetLocalPosition({7, 8, 9});
    SceneObject* kept = UITools::InstantiateUi(adapted);
    EXPECT_EQ(kept->transform()->localPosition().z, 9.0f) << "an adapter keeps its position";
}

class Extras : public YarvGame::IUiExtras {
public:
    engine::Material* OverlayMaterial() override { return &overlay; }
    void EnableGestureKit(bool enabled) override { gestures = enabled; }
    engine::Material overlay{"Overlay", {}};
    // Starts as true so that a forwarded false can be seen.
    bool gestures = true;
};

// Records the latest arguments and counts the calls, so a test can tell a call that passed null
// from no call at all.
class Mask : public YarvGame::IAlphaMask {
public:
    void SetGraphicMaterial(engine::Graphic* graphic, engine::Material* material) override {
        target = graphic;
        given = material;
        ++calls;
    }
    engine::Graphic* target = nullptr;
    engine::Material* given = nullptr;
    int calls = 0;
};

TEST_F(ToolsTest, LaterFoldersAreReachedThroughTheirInterfaces) {
    auto* image = SceneObject::Create("Icon")->AddComponent<engine::UiImage>();
    // Nothing has been installed with SetExtras yet, so both helpers must cope with the service
    // being absent.
    UITools::UseOverlayMat(image);
    EXPECT_EQ(image->material.Get(), nullptr) << "no overlay helper: the default material";
    UITools::EnableGestureKit(false);  // nothing to switch
    auto extras = std::make_shared<Extras>();
    // The service is looked up at the time of the call: the same UseOverlayMat that gave null
    // above now hands out the overlay material. The test keeps its own shared pointer to read the
    // flag afterwards.
    YarvGame::UiServices::SetExtras(extras);
    UITools::UseOverlayMat(image);
    EXPECT_EQ(image->material.Get(), &extras->overlay);
    UITools::EnableGestureKit(false);
    EXPECT_FALSE(extras->gestures);

    engine::Material gray("DefaultGray", {});
    LocalResources::Register("Material/DefaultGray", &gray);
    Mask mask;
    // In this form the grey material is handed to the mask together with the image. Ungreying
    // passes a null material through the same interface.
    UITools::SetImageGray(image, true, &mask);
    EXPECT_EQ(mask.target, image);
    EXPECT_EQ(mask.given, &gray);
    UITools::SetImageGray(image, false, &mask);
    EXPECT_EQ(mask.given, nullptr);
    engine::ScopedLogCapture cap;
    // The typed null selects the mask form of the call. It is answered with an error, and the call
    // count of 2 (one grey, one ungrey) shows that the earlier mask was not used in its place.
    UITools::SetImageGray(image, true, static_cast<YarvGame::IAlphaMask*>(nullptr));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "【UITools】SetImageGray需要传入UIAlphaMask."));
    EXPECT_EQ(mask.calls, 2);
}

TEST_F(ToolsTest, GreyingChildrenTouchesOnlyActiveImages) {
    engine::Material gray("DefaultGray", {});
    LocalResources::Register("Material/DefaultGray", &gray);
    auto* top = SceneObject::Create("Top")->AddComponent<engine::UiImage>();
    auto* shown = SceneObject::Create("Shown", top->transform())->AddComponent<engine::UiImage>();
    auto* hidden = SceneObject::Create("Hidden", top->transform())->AddComponent<engine::UiImage>();
    // Deactivated before greying, so the walk over the children passes it by and its material
    // stays null. The image the call starts from is greyed along with its active child.
    hidden->sceneObject()->SetActive(false);
    UITools::SetGrayImageTypeWithChildrens(top, true);
    EXPECT_EQ(top->material.Get(), &gray);
    EXPECT_EQ(shown->material.Get(), &gray);
    EXPECT_EQ(hidden->material.Get(), nullptr);
    UITools::SetGrayImageTypeWithChildrens(top, false);
    EXPECT_EQ(shown->material.Get(), nullptr);
}

TEST_F(ToolsTest, LoadResUIMakesTheObjectWithoutAScriptView) {
    ASSERT_NE(BuildRoot(), nullptr);
    engine::ScopedLogCapture cap;
    // An unregistered path gives null and one logged error that contains the path, so callers have
    // to check the result.
    EXPECT_EQ(UITools::LoadResUI<engine::UiImage>("UIPrefab/Nothing"), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[UITools] Can`t load ui prefab in Resources: UIPrefab/Nothing"));
    SceneObject* t = SceneObject::CreateTemplate("Blur");
    t->AddComponent<engine::RectTransform>();
    t->AddComponent<engine::UiImage>();
    LocalResources::Register("UIPrefab/Blur", t);
    // The template argument names the component that is returned from the new object, here the
    // image on the prefab itself.
    engine::UiImage* image = UITools::LoadResUI<engine::UiImage>("UIPrefab/Blur");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sceneObject()->name(), "Blur");
    EXPECT_EQ(image->transform()->parent(), YarvGame::ScalerAdjust::Inst()->UIRoot()->transform());
    EXPECT_TRUE(image->sceneObject()->GetComponent<engine::Canvas>()->overrideSorting);
    // This is the difference from InstantiateUi, which adds a LuaBehaviour. Parent and sorting
    // canvas are set up the same way.
    EXPECT_EQ(image->sceneObject()->GetComponent<LuaFramework::LuaBehaviour>(), nullptr);
}

TEST_F(ToolsTest, HideAllUISwitchesTheCameraAndTheEvents) {
    // Called before BuildRoot on purpose, since without a camera it has to return quietly.
    UITools::HideAllUI(true);  // no camera: nothing
    ASSERT_NE(BuildRoot(), nullptr);
    // Hiding disables two things together: the camera, so the UI is not drawn, and the event
    // system, so the invisible UI does not react to input.
    UITools::HideAllUI(true);
    EXPECT_FALSE(YarvGame::UIManager::UICamera()->enabled());
    EXPECT_FALSE(YarvGame::UIManager::UIEventSystem()->enabled());
    UITools::HideAllUI(false);
    EXPECT_TRUE(YarvGame::UIManager::UICamera()->enabled());
    EXPECT_TRUE(YarvGame::UIManager::UIEventSystem()->enabled());
}

TEST_F(ToolsTest, SwitchesReachTheirTargets) {
    SceneObject* o = SceneObject::Create("Btn");
    auto* sound = o->AddComponent<LuaFramework::SoundID>();
    sound->btnStateList = {301, 302};
    // The state is a zero-based index into btnStateList: state 1 picks 302. State 2 lies past the
    // end of the two entries, and the sound becomes 201.
    UITools::SetBtnSoundState(o, 1);
    EXPECT_EQ(sound->soundID, 302);
    UITools::SetBtnSoundState(o, 2);
    EXPECT_EQ(sound->soundID, 201);
    UITools::SetShowClickEffect(false);
    EXPECT_FALSE(YarvGame::UIClickEffect::showEffect);
    // showEffect is a static flag, so it is switched back on here rather than left off after the
    // test.
    UITools::SetShowClickEffect(true);
    UITools::EnableMultiTouch(false);
    EXPECT_FALSE(engine::Screen::multiTouchEnabled());

    SceneObject* fx = SceneObject::Create("Fx");
    SceneObject* inner = SceneObject::Create("Inner", fx->transform());
    auto* ps = inner->AddComponent<engine::ParticleSystem>();
    // The particle system sits on an inactive child, which a search limited to active objects
    // would miss.
    inner->SetActive(false);
    UITools::PlayEffect(fx);
    EXPECT_TRUE(ps->isPlaying()) << "inactive ones too";

    auto* masked = SceneObject::Create("Masked")->AddComponent<engine::SoftMaskable>();
    UITools::SetSoftMaskMatGrayState(masked->sceneObject(), true);
    EXPECT_TRUE(masked->isGray());
    engine::ScopedLogCapture cap;
    // The button has no SoftMaskable, so the call fails with a message that names the object.
    UITools::SetSoftMaskMatGrayState(o, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Failed to Set the softMaskObject:Btn to the target gray state"));
}

TEST_F(ToolsTest, ScreenPointsLandOnTheUIRoot) {
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    glm::vec2 ui;
    // UI points are measured from the centre of the root. Half of 2340 x 1080 is (1170, 540),
    // which maps to (0, 0), and the far corner maps to half the canvas size: 1625 / 2 = 812.5 and
    // 750 / 2 = 375.
    ASSERT_TRUE(UITools::Screen2UIPoint({1170, 540}, ui));
    EXPECT_NEAR(ui.x, 0.0f, 1e-2f);
    EXPECT_NEAR(ui.y, 0.0f, 1e-2f);
    ASSERT_TRUE(UITools::Screen2UIPoint({2340, 1080}, ui));
    // The canvas is 1625 x 750 units on a 2340 x 1080 screen.
    EXPECT_NEAR(ui.x, 812.5f, 1e-1f);
    EXPECT_NEAR(ui.y, 375.0f, 1e-1f);
}

TEST_F(ToolsTest, WorldPointsLandWhereTheWorldCameraSeesThem) {
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    SceneObject* camObj = SceneObject::Create("WorldCam");
    // The camera stands 10 units back on the z axis, so the world origin lies in the middle of its
    // view and has to land on the centre of the UI.
    camObj->transform()->SetPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<engine::Camera>();
    auto* root = YarvGame::ScalerAdjust::Inst()->UIRoot();
    glm::vec2 centre = UITools::WorldPosToUISpace({0, 0, 0}, cam, root);
    EXPECT_NEAR(centre.x, 0.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-2f);
    // Without a camera the result is the zero vector, which looks the same as a point at the
    // centre.
    EXPECT_EQ(UITools::WorldPosToUISpace({0, 0, 0}, nullptr, root), glm::vec2(0.0f));
}

TEST_F(ToolsTest, CaptureScreenReturnsATextureOfTheRectangle) {
    testsupport::TempDir dir;
    // Works on a copy of the platform info and points its data path at the temporary directory.
    // This has to happen before the capture, because a developer build writes ScreenShot.png
    // there. Reset at the end removes the override again.
    engine::PlatformInfo info = *engine::Platform::Info();
    info.persistentDataPath = dir.str();
    engine::Platform::Set(info);
    // The fraction of the width is cut off, not rounded: 320.7 gives a texture 320 wide.
    auto texture = UITools::CaptureScreen(engine::Rect{0, 0, 320.7f, 200});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 320);
    EXPECT_EQ(texture->height, 200);
    const bool written = engine::Files::FileExists(dir.str() + "/ScreenShot.png");
#ifdef YARV_DEVELOPER_SWITCHES
    EXPECT_TRUE(written);
#else
    EXPECT_FALSE(written) << "the screenshot file is a developer switch";
#endif
    SceneObject* camObj = SceneObject::Create("Cam");
    auto* cam = camObj->AddComponent<engine::Camera>();
    auto* tools = camObj->AddComponent<UITools>();
    // The form that takes a camera is called on a UITools component. It renders the camera once
    // into a texture and has to clear targetTexture afterwards, or the camera would go on drawing
    // into the capture instead of the screen.
    auto shot = tools->CaptureScreen(cam, engine::Rect{0, 0, 64, 32});
    EXPECT_EQ(shot->width, 64);
    EXPECT_EQ(cam->renderCount(), 1);
    EXPECT_EQ(cam->targetTexture, nullptr);
    engine::Platform::Reset();
}

}  // namespace

namespace {

class ScriptFacingTest : public uitest::UiTest {};

TEST_F(ScriptFacingTest, ScriptsSeeTheRootAndTheTools) {
    // BuildRoot is not called in this test. The canvas is registered before Lua starts, and the
    // script then expects UIManager.GetInst() and the camera to be there.
    YarvGame::UI::BuiltInCanvas::Register();
    StartLua();
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    // The results are written to globals so that GetPath can read them afterwards; m stays local
    // because it is used inside the chunk alone.
    lua->DoString(R"(
        local m = UIManager.GetInst()
        built = m ~= nil and UIManager.ScreenWidthScale == 0 and UIManager.UICamera ~= nil
        UIManager.SetUICameraOrthographicSize(5)
        UIManager.ResetUICameraOrthographicSize()
        layer = UITools.UILayer
        width = UITools.SPECIAL_SHAPE_SCREEEN_ADAPTER_WIDTH
        band = UITools.AdapterCanvasWidth
        UITools.IsPassedEvent = true
        UITools.EnableTwoSideSafeArea = true
        UITools.EnableUIEvent = false
    )");
    EXPECT_TRUE(lua->Lua()->GetPath("built").AsBool());
    // The script set 5 and then reset it, so 3.75 shows that the reset took effect.
    EXPECT_EQ(YarvGame::UIManager::UICamera()->orthographicSize, 3.75f);
    EXPECT_EQ(lua->Lua()->GetPath("layer").AsNumber(), 5);
    EXPECT_EQ(lua->Lua()->GetPath("width").AsNumber(), 124);
    // A screen of 2340 x 1080 gives a canvas 1625 units wide, and 1625 - 124 = 1501 is what
    // remains beside the adapter width checked above.
    EXPECT_EQ(lua->Lua()->GetPath("band").AsNumber(), 1501);
    EXPECT_TRUE(UITools::IsPassedEvent());
    EXPECT_TRUE(UITools::EnableTwoSideSafeArea());
    EXPECT_FALSE(YarvGame::UIManager::UIEventSystem()->enabled());
    // Writing the two-side flag re-applied every adapter, the canvas's safe area among them.
    EXPECT_NE(Events().find("OnUIAdapterApply:SafeArea;OnUIAdapterApply:SafeArea;"), std::string::npos) << Events();
}

// A mask component as the scripts hold one.
class MaskComponent : public engine::Component, public YarvGame::IAlphaMask {
public:
    void SetGraphicMaterial(engine::Graphic* graphic, engine::Material* material) override {
        target = graphic;
        given = material;
    }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MaskComponent>(*this); }
    engine::Graphic* target = nullptr;
    engine::Material* given = nullptr;
};

TEST_F(ScriptFacingTest, ScriptsGreyAnImageThroughItsMaskAndCaptureTheScreenBothWays) {
    StartLua();
    engine::LuaState& state = *lua->Lua();
    engine::Material gray("DefaultGray", {});
    LocalResources::Register("Material/DefaultGray", &gray);
    SceneObject* go = SceneObject::Create("Icon");
    auto* image = go->AddComponent<engine::UiImage>();
    auto* mask = go->AddComponent<MaskComponent>();
    state.SetGlobal("image", engine::LuaObject(image));
    // The script holds the mask as a plain Component, so the binding itself has to find the
    // IAlphaMask behind it. The transform is passed the same way but does not implement the
    // interface, which leads to the error path.
    state.SetGlobal("mask", engine::LuaObject(static_cast<engine::Component*>(mask)));
    state.SetGlobal("notMask", engine::LuaObject(static_cast<engine::Component*>(go->transform())));
    state.DoString("UITools.SetImageGray(image, true, mask)", "grey script");
    EXPECT_EQ(mask->target, image);
    EXPECT_EQ(mask->given, &gray);
    engine::ScopedLogCapture cap;
    state.DoString("UITools.SetImageGray(image, false, notMask)", "grey script");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "【UITools】SetImageGray需要传入UIAlphaMask."));
    // The rejected call asked for ungreying, which would have handed a null material to the mask.
    // The grey one still being there proves that it was not reached.
    EXPECT_EQ(mask->given, &gray) << "untouched";

    testsupport::TempDir dir;
    engine::PlatformInfo info = *engine::Platform::Info();
    info.persistentDataPath = dir.str();
    engine::Platform::Set(info);
    SceneObject* camObj = SceneObject::Create("Cam");
    auto* cam = camObj->AddComponent<engine::Camera>();
    state.SetGlobal("cam", engine::LuaObject(cam));
    state.SetGlobal("tools", engine::LuaObject(camObj->AddComponent<UITools>()));
    // The dot calls the static form, which captures the screen, and the colon calls the form on
    // the component, which renders the given camera. One render after both calls shows that the
    // screen capture did not use this camera.
    state.DoString(R"(
        screen = UITools.CaptureScreen(Rect.New(0, 0, 64, 32)) ~= nil
        rendered = tools:CaptureScreen(cam, Rect.New(0, 0, 16, 8)) ~= nil
    )",
                   "capture script");
    EXPECT_TRUE(state.GetPath("screen").AsBool());
    EXPECT_TRUE(state.GetPath("rendered").AsBool());
    EXPECT_EQ(cam->renderCount(), 1);
    engine::Platform::Reset();
}

}  // namespace
