// The bubble overlay: the overlay material on the graphics under an object, the bubble's own sorting,
// and its orders from the depth ordering.

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "tests/ui_widgets/bubbles/BubbleFixture.h"
#include "engine/layers/LayerMask.h"
#include "ui/lists/PrefabHelper.h"
#include "ui/root/UIManager.h"
#include "ui/root/UiServices.h"
#include "ui_widgets/bubbles/WorldFollow.h"
#include "ui_widgets/install/InstallUiWidgets.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using YarvGame::UI::AddGUIOverlayShader;
using YarvGame::UI::BubbleInfo;
using YarvGame::UI::BubbleOverlay;
using YarvGame::UI::IgnoreBubbleOverlay;

class OverlayTest : public bubbletest::BubbleTest {
protected:
    // Tests compare this pointer with the material on a graphic, so they check that the very same
    // shared object was assigned, not one that merely looks alike.
    engine::Material* Overlay() { return AddGUIOverlayShader::MatOverlay(); }
};

// Each child node stands for one rule of the overlay pass: inactive, grey, marked, marked with the
// flag off, and rich text. The first pass runs with NoChangeGray off and the second with it on, so
// the same grey graphics show both outcomes.
TEST_F(OverlayTest, SetOverlaySkipsMarkedAndGreyGraphicsInactiveOnesIncluded) {
    engine::Material gray("UI_DefaultGray", {});
    engine::Material own("Own", {});
    SceneObject* root = SceneObject::Create("Bubble");
    // The node is switched off before its component is added, so an inactive graphic has not been
    // enabled by the time the overlay pass looks for it.
    auto node = [&](const char* name, bool active = true) {
        SceneObject* o = SceneObject::Create(name, root->transform());
        o->SetActive(active);
        return o;
    };
    auto* plain = node("plain", false)->AddComponent<engine::UiImage>();
    auto* grayRaw = node("grayRaw")->AddComponent<engine::RawImage>();
    grayRaw->material = engine::Handle<engine::Material>(&gray);
    auto* grayText = node("grayText")->AddComponent<engine::Text>();
    grayText->material = engine::Handle<engine::Material>(&gray);
    SceneObject* marked = node("marked");
    auto* kept = marked->AddComponent<engine::UiImage>();
    kept->material = engine::Handle<engine::Material>(&own);
    // The marker's flag is left at its default here, which already protects the graphic; the next
    // node turns it off explicitly to show that the flag decides, not the mere presence of the
    // marker.
    marked->AddComponent<IgnoreBubbleOverlay>();
    SceneObject* unmarked = node("unmarked");
    auto* taken = unmarked->AddComponent<engine::UiImage>();
    unmarked->AddComponent<IgnoreBubbleOverlay>()->IgnoreOverley = false;
    // Rich text is checked through its overlay flag rather than through a material pointer, and
    // this one is inactive as well, so it covers both conditions at once.
    auto* label = node("label", false)->AddComponent<engine::RichText>();
    SceneObject* markedLabel = node("markedLabel");
    auto* keptLabel = markedLabel->AddComponent<engine::RichText>();
    markedLabel->AddComponent<IgnoreBubbleOverlay>();

    // Added after the children exist, because the pass works on the graphics it finds when the
    // component starts. Nothing changes until the next frame, which the null check below pins
    // down.
    auto* shader = root->AddComponent<AddGUIOverlayShader>();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(plain->material.Get(), nullptr) << "applied when it starts";
    Frame();
    EXPECT_EQ(plain->material.Get(), Overlay());
    EXPECT_EQ(grayRaw->material.Get(), Overlay()) << "grey is kept only with NoChangeGray";
    EXPECT_EQ(kept->material.Get(), &own);
    EXPECT_EQ(taken->material.Get(), Overlay()) << "a marker with its flag off does not protect";
    EXPECT_TRUE(label->overlay);
    EXPECT_FALSE(keptLabel->overlay);

    // The first pass replaced the grey material, so it has to be put back on both graphics before
    // the second pass can show that it is kept.
    grayRaw->material = engine::Handle<engine::Material>(&gray);
    grayText->material = engine::Handle<engine::Material>(&gray);
    // Set before the direct SetOverlay call, which reads the flag and works at once, without
    // waiting for a frame.
    shader->NoChangeGray = true;
    shader->SetOverlay();
    EXPECT_EQ(grayRaw->material.Get(), &gray);
    EXPECT_EQ(grayText->material.Get(), &gray);
}

TEST_F(OverlayTest, AMissingMaterialIsLoggedOncePerCreation) {
    // Both steps are needed: emptying the resources leaves nothing to find, and forgetting the
    // material makes the components look for it again instead of using one already held.
    YarvGame::LocalResources::Clear();
    AddGUIOverlayShader::ForgetMaterial();
    engine::ScopedLogCapture cap;
    SceneObject* go = SceneObject::Create("Bubble");
    auto* image = SceneObject::Create("i", go->transform())->AddComponent<engine::UiImage>();
    go->AddComponent<AddGUIOverlayShader>();
    // A second component with no graphics beneath it. Together with the first it gives exactly two
    // errors, so the message is tied to each component and not to the number of graphics.
    SceneObject::Create("Other")->AddComponent<AddGUIOverlayShader>();
    Frame();
    EXPECT_EQ(cap->Texts(LogLevel::Error),
              std::vector<std::string>(2, "!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!"));
    EXPECT_EQ(image->material.Get(), nullptr);
}

// The order in effect is the given order plus AddExtraOrder. The callback counter shows when a
// value was really applied, which the canvas alone could not show for a repeated value.
TEST_F(OverlayTest, OrdersAreAppliedOnlyWhenTheyChange) {
    SceneObject* go = SceneObject::Create("Bubble");
    go->AddComponent<engine::Canvas>();
    auto* overlay = go->AddComponent<BubbleOverlay>();
    int changed = 0;
    overlay->OnOrderChanged = [&] { ++changed; };
    overlay->AddExtraOrder = 10;
    overlay->SetOrder(-10);  // 0 after the extra: the first is always applied
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(go->GetComponent<engine::Canvas>()->sortingOrder, 0);
    // The sum is 0 again, equal to the order already in effect, so neither the canvas nor the
    // callback is touched.
    overlay->SetOrder(-10);
    EXPECT_EQ(changed, 1);
    overlay->SetOrder(3);
    EXPECT_EQ(changed, 2);
    // Order() returns the sum, 3 + 10 = 13, and not the 3 that was passed in.
    EXPECT_EQ(overlay->Order(), 13);
    EXPECT_EQ(go->GetComponent<engine::Canvas>()->sortingOrder, 13);

    SceneObject* bare = SceneObject::Create("Bare");
    auto* noCanvas = bare->AddComponent<BubbleOverlay>();
    // It shares the counter with the first overlay, so a count still at 2 proves that this
    // callback did not run.
    noCanvas->OnOrderChanged = [&] { ++changed; };
    noCanvas->SetOrder(5);
    EXPECT_EQ(changed, 2) << "no canvas: ignored";
    engine::ScopedLogCapture cap;
    // Without a canvas there is no layer to read, so -1 comes back along with a warning. The
    // capture begins just above, which ties the warning to this call.
    EXPECT_EQ(noCanvas->SortLayer(), -1);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[ISortElement] 未找到canvas"));
}

// Follows a bubble through its whole life: activation sets up its canvas and registers it, an
// ordering pass replaces the authored order, a refresh restores it, and deactivation takes the
// bubble out of its group.
TEST_F(OverlayTest, ABubbleOnOverlayTakesItsOwnLayerAndIsOrderedByDepthWhileEnabled) {
    // The returned id is used twice below: as the canvas's layer id and as the key of the ordering
    // module's group.
    const int top = engine::SortingLayer::Add("TopLayer");
    auto* order = YarvGame::UI::BubbleOrderModule::Instance();
    order->OnStart();
    auto make = [&](float depth) {
        SceneObject* go = SceneObject::Create("Bubble");
        // Kept inactive while it is assembled, so that enabling sees the layer name, the orders
        // and AutoOrder already set. Activating earlier would run the setup on default values.
        go->SetActive(false);
        go->transform()->SetPosition({0, 0, depth});
        // Templates carry their canvas on the layer they register in.
        auto* own = go->AddComponent<engine::Canvas>();
        own->renderMode = engine::Canvas::RenderMode::WorldSpace;
        own->sortingLayerName = "TopLayer";
        auto* image = SceneObject::Create("icon", go->transform())->AddComponent<engine::UiImage>();
        auto* overlay = go->AddComponent<BubbleOverlay>();
        overlay->IsOverrideLayer = true;
        overlay->SortingLayerName = "TopLayer";
        // The authored order, chosen apart from the 100 and 101 that the depth ordering gives, so
        // each check can tell which of the two was applied last.
        overlay->SortingOrder = 50;
        overlay->AutoOrder = true;
        overlay->AddExtraOrder = 100;
        go->AddComponent<BubbleInfo>();
        go->SetActive(true);
        return std::make_pair(overlay, image);
    };
    auto [near, nearImage] = make(5);
    auto [far, farImage] = make(20);
    engine::Canvas* canvas = near->sceneObject()->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // These hold straight after activation, with no frame in between, so the layer and the
    // authored order are set as the bubble is enabled.
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingLayerID(), top);
    EXPECT_EQ(canvas->sortingOrder, 50);
    // The helper above added neither a raycaster nor an overlay shader component, so both were
    // supplied when the bubble was activated.
    EXPECT_NE(near->sceneObject()->GetComponent<engine::GraphicRaycaster>(), nullptr);
    EXPECT_NE(near->sceneObject()->GetComponent<AddGUIOverlayShader>(), nullptr);
    // The overlay shader component applies its material when it starts, so a frame has to pass
    // before the image carries it.
    Frame();
    EXPECT_EQ(nearImage->material.Get(), Overlay());
    EXPECT_EQ(order->sortDict().at(top).EleCount(), 2) << "registered while enabled";

    order->OnUpdate();
    // The farthest bubble gets index 0 and the nearer one index 1; with the extra of 100 that
    // makes 100 and 101.
    EXPECT_EQ(far->sceneObject()->GetComponent<engine::Canvas>()->sortingOrder, 100);
    EXPECT_EQ(canvas->sortingOrder, 101);

    // A refresh applies the overlay and the authored layer again.
    nearImage->material = nullptr;
    // Refresh acts at once, and it writes the authored 50 over the 101 from the ordering until a
    // later pass hands out a different order.
    near->sceneObject()->GetComponent<BubbleInfo>()->Refresh();
    EXPECT_EQ(nearImage->material.Get(), Overlay());
    EXPECT_EQ(canvas->sortingOrder, 50);
    // From depth 20 to depth 2, which makes the other bubble the farthest. Its index goes from 1
    // to 0, so its order becomes 0 + 100 = 100, different from the 101 it was last given.
    far->sceneObject()->transform()->SetPosition({0, 0, 2});
    order->OnUpdate();
    EXPECT_EQ(canvas->sortingOrder, 100) << "the next order that differs is applied";

    // Disabling unregisters the bubble directly: the count drops without another ordering pass.
    far->sceneObject()->SetActive(false);
    EXPECT_EQ(order->sortDict().at(top).EleCount(), 1);
    (void)farImage;
}

TEST_F(OverlayTest, AnOrderChangeReappliesThePanelsUnderTheBubble) {
    SceneObject* go = SceneObject::Create("Bubble");
    // A starting order of 7 keeps the old value distinguishable from the 30 expected on the child.
    go->AddComponent<engine::Canvas>()->sortingOrder = 7;
    auto* overlay = go->AddComponent<BubbleOverlay>();
    overlay->AutoReorder = true;
    SceneObject* child = SceneObject::Create("Item", go->transform());
    // Inactive before the controller is added, so the controller has to work without having been
    // enabled.
    child->SetActive(false);
    auto* controller = child->AddComponent<YarvGame::SortingLayerController>();
    overlay->SetOrder(30);
    controller->SetLayer();
    // The child was created without a canvas, so the one found here was added along the way, and
    // it carries the bubble's new order instead of the 7.
    ASSERT_NE(child->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_EQ(child->GetComponent<engine::Canvas>()->sortingOrder, 30) << "inactive ones too, at the new order";
}

// The installer puts its own extras in place of the earlier ones but still passes the gesture
// switch on to them, so a client that set its extras first keeps its gesture handling.
TEST_F(OverlayTest, TheInstallerHandsTheOverlayMaterialToTheUiRootAndKeepsTheGestureSwitch) {
    // Its null material cannot be mistaken for the one the installer supplies. The counter
    // separates three states: 0 not called, 1 switched on, 2 switched off, so a lost call does not
    // look like a call with false.
    struct Earlier : YarvGame::IUiExtras {
        engine::Material* OverlayMaterial() override { return nullptr; }
        void EnableGestureKit(bool enabled) override { gestures = enabled ? 1 : 2; }
        int gestures = 0;
    };
    auto earlier = std::make_shared<Earlier>();
    // Must come before the installation, which takes over whatever extras are present at that
    // moment.
    YarvGame::UiServices::SetExtras(earlier);
    YarvGame::UI::InstallUiWidgets();
    ASSERT_NE(YarvGame::UiServices::extras(), nullptr);
    EXPECT_EQ(YarvGame::UiServices::extras()->OverlayMaterial(), Overlay());
    EXPECT_NE(Overlay(), nullptr);
    YarvGame::UiServices::extras()->EnableGestureKit(false);
    EXPECT_EQ(earlier->gestures, 2);
    // First that the hook is set, then that calling it copes with a missing manager. The same hook
    // returns the real root further down, so the manager is looked up on each call and not
    // captured at installation.
    EXPECT_TRUE(YarvGame::GuiRoots::ThreeDGuiRoot);
    EXPECT_EQ(YarvGame::GuiRoots::ThreeDGuiRoot(), nullptr) << "no manager yet";
    auto* manager = Manager();
    EXPECT_EQ(YarvGame::GuiRoots::ThreeDGuiRoot(), manager->root());
    // The installed providers are held statically and would otherwise carry over into later tests.
    LuaFramework::StartUpCommand::ClearProvidedManagers();
    LuaFramework::GameManager::ClearModuleProviders();
}

}  // namespace

namespace {

class ScriptSurfaceTest : public bubbletest::BubbleTest {};

TEST_F(ScriptSurfaceTest, ScriptsReachTheOverlayAndTheWorldFollowingParts) {
    StartLua();
    engine::LuaState& state = *lua->Lua();
    SceneObject* go = SceneObject::Create("Bubble");
    // The script depends on this canvas: without one the assignment to Order would be ignored and
    // SortLayer would give -1.
    go->AddComponent<engine::Canvas>();
    auto* overlay = go->AddComponent<BubbleOverlay>();
    auto* shader = go->AddComponent<AddGUIOverlayShader>();
    auto* bar = go->AddComponent<YarvGame::UI::HpBarFollow3DSceneObject>();
    auto* look = go->AddComponent<YarvGame::UI::LookAtCamera>();
    auto* hp = go->AddComponent<YarvGame::UI::HPBarFollow>();
    state.SetGlobal("overlay", engine::LuaObject(overlay));
    state.SetGlobal("shader", engine::LuaObject(shader));
    state.SetGlobal("bar", engine::LuaObject(bar));
    state.SetGlobal("look", engine::LuaObject(look));
    state.SetGlobal("hp", engine::LuaObject(hp));
    state.SetGlobal("target", engine::LuaObject(go));
    // The order of statements matters: the extra and the callback are in place before Order is
    // assigned, so that single assignment gives 4 + 3 = 7 and one callback. Writing Order takes
    // the bare value, while reading it returns the sum.
    state.DoString(R"(
        changes = 0
        overlay.AddExtraOrder = 3
        overlay.OnOrderChanged = function() changes = changes + 1 end
        overlay.Order = 4
        order = overlay.Order
        layer = overlay.SortLayer
        hasMaterial = AddGUIOverlayShader.MatOverlay ~= nil
        shader.NoChangeGray = true
        shader:SetOverlay()
        bar.ExtraScale = 2
        bar.Mirror = true
        bar:SetTransformOffset(Vector3.New(1, 2, 3))
        look.ConstrainX = true
        hp.FollowSceneObject = target
        hp:ForceUpdate()
    )",
                   "surface script");
    EXPECT_EQ(state.GetPath("changes").AsNumber(), 1);
    EXPECT_EQ(state.GetPath("order").AsNumber(), 7);
    EXPECT_EQ(state.GetPath("layer").AsNumber(), 0);
    EXPECT_TRUE(state.GetPath("hasMaterial").AsBool());
    EXPECT_TRUE(shader->NoChangeGray);
    EXPECT_EQ(bar->ExtraScale, 2.0f);
    EXPECT_TRUE(bar->Mirror);
    EXPECT_EQ(bar->offset, glm::vec3(1, 2, 3));
    EXPECT_TRUE(look->ConstrainX);
    EXPECT_EQ(hp->FollowSceneObject.Get(), go);
}

// Items of a list helper with the layer rule on take the 3D interface layer under the bubble root and the
// interface layer under the UI canvas; the bubble root comes from the running client's installer.
TEST_F(ScriptSurfaceTest, ListItemsTakeTheLayerOfTheRootTheyHangUnder) {
    YarvGame::UI::InstallUiWidgets();
    engine::SceneObject* bubbleRoot = Manager()->root()->sceneObject();
    YarvGame::UI::BuiltInCanvas::Register();
    ASSERT_NE(YarvGame::UIManager::GetInst(), nullptr);
    engine::SceneObject* canvas = YarvGame::UIManager::UICanvasObj();
    ASSERT_NE(canvas, nullptr);
    engine::SceneObject* item = engine::SceneObject::CreateTemplate("Item");
    // Builds a list under the given root, with the holder itself as content, creates two items and
    // returns their layers. The layer rule is switched on before the items are made.
    auto fill = [&](engine::SceneObject* under) {
        auto* holder = engine::SceneObject::Create("List", under->transform());
        auto* helper = holder->AddComponent<YarvGame::UI::UIPrefabHelper>();
        helper->m_content = engine::Handle<engine::SceneObject>(holder);
        helper->m_autoSetLayer = true;
        helper->m_itemPrefabs = {engine::Handle<engine::SceneObject>(item)};
        helper->InitByIndex(0, 2);
        std::vector<int> layers;
        for (const auto& i : helper->Items()) layers.push_back(i.ItemGo->layer());
        return layers;
    };
    const int threeD = engine::LayerMask::NameToLayer("3DUI");
    const int ui = engine::LayerMask::NameToLayer("UI");
    // Guards the two checks below: an unknown layer name or two equal layers would let them pass
    // without telling the roots apart.
    ASSERT_GE(threeD, 0);
    ASSERT_NE(threeD, ui);
    EXPECT_EQ(fill(bubbleRoot), (std::vector<int>{threeD, threeD}));
    EXPECT_EQ(fill(canvas), (std::vector<int>{ui, ui}));
    LuaFramework::StartUpCommand::ClearProvidedManagers();
    LuaFramework::GameManager::ClearModuleProviders();
}

}  // namespace
