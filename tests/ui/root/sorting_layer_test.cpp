// Panel sorting: which canvas a controller follows, what it applies to its own canvas or to the effects
// under it, when it applies itself, and the fixed renderer sortings.

#include <memory>

#include "engine/wiring/Slot.h"
#include "scene/camera/CameraModule.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui_widgets/bubbles/Bubbles.h"
#include "ui_widgets/install/InstallUiWidgets.h"
#include "engine/core/SceneObject.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/render/CameraRig.h"
#include "host/views/LuaBehaviour.h"
#include "tests/ui/UiFixture.h"
#include "ui/root/SortingLayerController.h"

namespace {

using engine::Canvas;
using engine::SceneObject;
using engine::SortingLayer;
using YarvGame::SortingLayerController;
using Type = SortingLayerController::LayerSettingType;

// Starts each test with two known sorting layers and a built root. Node and Control then assemble
// the hierarchies, so a test states only the names, layers and orders that matter to it.
class SortingLayerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The registry is static, so it is emptied before adding; layers left by another test
        // would otherwise still be listed beside these two.
        SortingLayer::Reset();
        panelLayer = SortingLayer::Add("Panel");
        itemLayer = SortingLayer::Add("Item");
        BuildRoot();
    }
    void TearDown() override {
        // The base goes first, so the registry is emptied only after it has done its part of the
        // clean-up.
        UiTest::TearDown();
        SortingLayer::Reset();
        // One test fills this static root through the bubble manager; left in place, it could make
        // later objects count as lying under an interface root.
        YarvGame::GuiRoots::ThreeDGuiRoot.Clear();
    }

    // An object on the "UI" layer, with a canvas when a sorting layer is given.
    static SceneObject* Node(const char* name, engine::Transform* parent, const char* layer = nullptr, int order = 0) {
        SceneObject* o = SceneObject::Create(name, parent);
        // The layer matters to the search: on "UI" a canvas must satisfy the naming rule to count
        // as a panel, elsewhere any name will do.
        o->SetLayer(engine::LayerMask::NameToLayer("UI"));
        if (layer) {
            auto* c = o->AddComponent<Canvas>();
            c->sortingLayerName = layer;
            c->sortingOrder = order;
        }
        return o;
    }
    // A controller with its authored settings in place before it wakes, as a template gives them.
    static SortingLayerController* Control(SceneObject* o, Type type = Type::Normal, int offset = 0) {
        // The previous state is restored rather than forced to active, so an object a test has
        // switched off stays off and its controller does not apply itself yet. For an active
        // object under the root, the first application happens before this returns.
        const bool active = o->activeSelf();
        o->SetActive(false);
        auto* c = o->AddComponent<SortingLayerController>();
        c->layerSettingType = type;
        c->orderOpValue = offset;
        o->SetActive(active);
        return c;
    }
    // BagPanel (Panel, 200) under the GUI root.
    SceneObject* Bag() { return Node("BagPanel", YarvGame::UIManager::Root(), "Panel", 200); }

    int panelLayer = 0;
    int itemLayer = 0;
};

TEST_F(SortingLayerTest, NormalContentGetsAnOverrideCanvasAtThePanelOrderPlusItsOffset) {
    SceneObject* bag = Bag();
    SceneObject* content = Node("Content", bag->transform());
    // Switched off so the callback can be attached before the first application; otherwise that
    // change would go uncounted.
    content->SetActive(false);
    auto* controller = Control(content, Type::Normal, 5);
    int changes = 0;
    // Adds 1 only when the controller passes itself, so a call with a wrong argument leaves the
    // count short.
    controller->onCanvasLayerChanged = [&](SortingLayerController* c) { changes += c == controller; };
    content->SetActive(true);
    auto* canvas = content->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingLayerName, "Panel");
    // The panel's order 200 plus the controller's offset 5.
    EXPECT_EQ(canvas->sortingOrder, 205);
    EXPECT_NE(content->GetComponent<engine::GraphicRaycaster>(), nullptr);
    EXPECT_TRUE(controller->hasAutoSetting);
    EXPECT_EQ(changes, 1);
    Frame();
    EXPECT_EQ(changes, 1) << "applied once, not every frame";
}

TEST_F(SortingLayerTest, ThePanelCanvasIsTheFirstValidOneUpwardsOrTheTopMost) {
    struct Case {
        const char* what;
        Type type;
        // The canvas between the controller and BagPanel: name, sorting layer, order.
        const char* middleName;
        const char* middleLayer;
        int middleOrder;
        // False takes away the valid candidate above the middle canvas, which is how the last case
        // reaches the fallback.
        bool bagHasCanvas;
        const char* expectLayer;
        int expectOrder;
    };
    const Case cases[] = {
        {"a canvas not named ...Panel is skipped", Type::Normal, "Item", "Item", 30, true, "Panel", 200},
        {"the inherit types take the nearest", Type::InheritNormal, "Item", "Item", 30, true, "Item", 30},
        {"a ...Panel canvas on Default 0 is skipped", Type::Normal, "InnerPanel", "Default", 0, true, "Panel", 200},
        {"a ...Panel canvas elsewhere is taken", Type::Normal, "InnerPanel", "Item", 7, true, "Item", 7},
        // Without a valid one the top-most ancestor's canvas is used: the UI canvas, Default 0.
        {"the top-most canvas as fallback", Type::Normal, "Item", "Item", 30, false, "Default", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* bag = c.bagHasCanvas ? Bag() : Node("BagPanel", YarvGame::UIManager::Root());
        SceneObject* middle = Node(c.middleName, bag->transform(), c.middleLayer, c.middleOrder);
        SceneObject* content = Node("Content", middle->transform());
        auto* controller = Control(content, c.type);
        SortingLayerController::LayerUtils found;
        ASSERT_TRUE(controller->GetPanelLayer(found));
        EXPECT_EQ(found.layerName, c.expectLayer);
        // Name and id are returned side by side and must describe the same registered layer.
        EXPECT_EQ(found.layerId, SortingLayer::NameToID(c.expectLayer));
        EXPECT_EQ(found.layerOrder, c.expectOrder);
        // Removed at once, so the next case does not start with this BagPanel still under the GUI
        // root.
        engine::DestroyImmediate(bag);
    }
}

TEST_F(SortingLayerTest, ACanvasOfAnotherControllerOrOffTheUiLayerDecidesByItsOwnRule) {
    SceneObject* bag = Bag();
    SceneObject* nested = Node("Nested", bag->transform(), "Item", 40);
    Control(nested)->autoSetting = false;
    EXPECT_FALSE(SortingLayerController::CheckCanvasValid(*nested->GetComponent<Canvas>()))
        << "a canvas another controller made never counts as a panel";
    // Not moved to the "UI" layer, and its canvas has neither a ...Panel name nor a sorting of its
    // own. On the "UI" layer that would be refused.
    SceneObject* world = SceneObject::Create("Anything");
    auto* worldCanvas = world->AddComponent<Canvas>();
    EXPECT_TRUE(SortingLayerController::CheckCanvasValid(*worldCanvas)) << "off the UI layer any name is valid";
}

TEST_F(SortingLayerTest, NoCanvasAboveIsWarnedWithThePathAndTriedAgain) {
    SceneObject* top = SceneObject::Create("Loose");
    SceneObject* content = SceneObject::Create("Content", top->transform());
    auto* controller = content->AddComponent<SortingLayerController>();
    engine::ScopedLogCapture cap;
    // Called by hand, because an object outside the interface roots does not apply itself. The
    // false result goes with a flag that stays down, so the application remains due and can
    // succeed once a canvas is above.
    EXPECT_FALSE(controller->SetLayer());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "Loose/Content父节点未获取到Canvas组件！！！"));
    EXPECT_FALSE(controller->hasAutoSetting);
}

TEST_F(SortingLayerTest, EffectsSortEveryParticleAndTrailRendererUnderThemInactiveOnesToo) {
    SceneObject* bag = Bag();
    SceneObject* fx = Node("Fx", bag->transform());
    SceneObject* sparks = SceneObject::Create("Sparks", fx->transform());
    sparks->AddComponent<engine::ParticleSystem>();
    auto* sparkRenderer = sparks->AddComponent<engine::ParticleSystemRenderer>();
    SceneObject* hidden = SceneObject::Create("Hidden", fx->transform());
    hidden->SetActive(false);
    hidden->AddComponent<engine::ParticleSystem>();
    auto* hiddenRenderer = hidden->AddComponent<engine::ParticleSystemRenderer>();
    auto* trail = SceneObject::Create("Trail", fx->transform())->AddComponent<engine::TrailRenderer>();
    // Added last, so the renderers already exist when the first application collects them. The
    // panel's 200 plus the offset 3 gives the 203 expected of each, including the one under the
    // inactive object.
    auto* controller = Control(fx, Type::Effect, 3);
    for (engine::Renderer* r :
         {(engine::Renderer*)sparkRenderer, (engine::Renderer*)hiddenRenderer, (engine::Renderer*)trail}) {
        EXPECT_EQ(r->sortingLayerID(), panelLayer);
        EXPECT_EQ(r->sortingOrder, 203);
    }
    EXPECT_EQ(fx->GetComponent<Canvas>(), nullptr) << "effects get no canvas";

    // A new effect is picked up by SetLayerSelf only: the lists are kept until then.
    SceneObject* late = SceneObject::Create("Late", fx->transform());
    late->AddComponent<engine::ParticleSystem>();
    auto* lateRenderer = late->AddComponent<engine::ParticleSystemRenderer>();
    // Works on the lists collected earlier, so the late renderer keeps its initial order 0.
    // SetLayerSelf collects anew before applying.
    controller->SetLayer();
    EXPECT_EQ(lateRenderer->sortingOrder, 0);
    controller->SetLayerSelf();
    EXPECT_EQ(lateRenderer->sortingOrder, 203);
    // Sparks, Hidden and Late; the trail is kept in a list of its own.
    EXPECT_EQ(controller->Particles().size(), 3u);
    EXPECT_EQ(controller->Trails().size(), 1u);
}

TEST_F(SortingLayerTest, OnlyObjectsUnderAnInterfaceRootApplyThemselves) {
    // A pooled object parked outside the roots waits, also under a canvas of its own.
    SceneObject* pool = Node("PoolPanel", nullptr, "Panel", 100);
    SceneObject* item = Node("Item", pool->transform());
    auto* controller = item->AddComponent<SortingLayerController>();
    // A frame passes without effect although PoolPanel would be a valid panel: the missing root
    // holds the controller back, not a missing canvas.
    Frame();
    EXPECT_FALSE(controller->hasAutoSetting);
    EXPECT_EQ(item->GetComponent<Canvas>(), nullptr);
    // Moving the object is all that is needed; the waiting controller notices on the next frame.
    // It takes 200 from BagPanel, not the 100 of the pool it came from.
    item->transform()->SetParent(Bag()->transform());
    Frame();
    EXPECT_TRUE(controller->hasAutoSetting);
    EXPECT_EQ(item->GetComponent<Canvas>()->sortingOrder, 200);

    // The 3D GUI root counts on the "3DUI" layer: the bubble manager's root, as the installed widgets give it.
    tools::BuiltInCameraRig::Register();
    YarvGame::UI::InstallUiWidgets();
    auto* manager = SceneObject::Create("BubbleManager")->AddComponent<YarvGame::UI::BubbleManager>();
    ASSERT_NE(manager->root(), nullptr);
    engine::Transform* bubbles = manager->root();
    // Set before the bubble's controller exists, so the 9 found on the bubble can only have come
    // from this canvas.
    bubbles->sceneObject()->GetComponent<Canvas>()->sortingOrder = 9;
    auto* bubble = SceneObject::Create("Bubble", bubbles)->AddComponent<SortingLayerController>();
    Frame();
    EXPECT_TRUE(bubble->hasAutoSetting);
    EXPECT_EQ(bubble->sceneObject()->GetComponent<Canvas>()->sortingOrder, 9);
    // The layer names, slots and camera module are static and outlive the objects of this test, so
    // they are put back by hand here.
    engine::LayerMask::Reset();
    engine::Slots::ResetAll();
    YarvGame::CameraModule::ResetInstance();
}

TEST_F(SortingLayerTest, CanvasRemovalAskedBeforeTheFirstApplicationIsCarriedOutRightAfterIt) {
    SceneObject* loose = Node("Item", nullptr);
    auto* controller = loose->AddComponent<SortingLayerController>();
    // With no parent the controller has not applied itself and there is no canvas to remove, so
    // the request is only noted in hasCallRemoveCanvas.
    controller->RemoveCanvas();
    EXPECT_TRUE(controller->hasCallRemoveCanvas);
    loose->transform()->SetParent(Bag()->transform());
    // This single frame does both: it applies the sorting, then carries out the noted removal.
    // Afterwards the request flag is down and hasRemoveCanvas records the result, and the
    // raycaster has gone together with the canvas.
    Frame();
    EXPECT_TRUE(controller->hasAutoSetting);
    EXPECT_FALSE(controller->hasCallRemoveCanvas);
    EXPECT_TRUE(controller->hasRemoveCanvas);
    EXPECT_EQ(loose->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(loose->GetComponent<engine::GraphicRaycaster>(), nullptr);

    // AddCanvas asks for a new application, which makes the canvas again.
    controller->AddCanvas();
    // AddCanvas does not create the canvas itself, so a frame has to pass before one is expected.
    Frame();
    ASSERT_NE(loose->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(loose->GetComponent<Canvas>()->sortingOrder, 200);
}

TEST_F(SortingLayerTest, ThePanelSortingEventReappliesOnlyUnderThatPanel) {
    SceneObject* bag = Bag();
    SceneObject* other = Node("OtherPanel", YarvGame::UIManager::Root(), "Panel", 300);
    auto* view = bag->AddComponent<LuaFramework::LuaBehaviour>();
    auto* otherView = other->AddComponent<LuaFramework::LuaBehaviour>();
    SceneObject* content = Node("Content", bag->transform());
    auto* controller = content->AddComponent<SortingLayerController>();
    Frame();
    ASSERT_EQ(content->GetComponent<Canvas>()->sortingOrder, 200);

    // The canvas is changed before the event is raised, because a controller that reapplies reads
    // its panel's canvas again.
    other->GetComponent<Canvas>()->sortingOrder = 310;
    otherView->OnSortingLayerChanged("Panel", 310);
    EXPECT_EQ(content->GetComponent<Canvas>()->sortingOrder, 200);
    // Still set: an event from a foreign panel must not even mark the controller for a new
    // application.
    EXPECT_TRUE(controller->hasAutoSetting);

    bag->GetComponent<Canvas>()->sortingLayerName = "Item";
    bag->GetComponent<Canvas>()->sortingOrder = 250;
    view->OnSortingLayerChanged("Item", 250);
    EXPECT_EQ(content->GetComponent<Canvas>()->sortingOrder, 250) << "applied at once while active";
    EXPECT_EQ(content->GetComponent<Canvas>()->sortingLayerName, "Item");

    // Inactive: applied when next enabled. Destroyed: no longer listening, and says so.
    content->SetActive(false);
    // While the content is off, the panel moves on to 260 and the content keeps 250, so its canvas
    // is out of date until it is enabled again.
    bag->GetComponent<Canvas>()->sortingOrder = 260;
    view->OnSortingLayerChanged("Item", 260);
    EXPECT_EQ(content->GetComponent<Canvas>()->sortingOrder, 250);
    content->SetActive(true);
    EXPECT_EQ(content->GetComponent<Canvas>()->sortingOrder, 260);
    int destroyedId = 0;
    // Read now, because the controller may not be touched once it has been destroyed.
    const int id = controller->GetInstanceID();
    controller->onSortingLayerDestroyed = [&](int i) { destroyedId = i; };
    // The event is static and may have other listeners, so the test compares the count before and
    // after instead of expecting a fixed number.
    const size_t listeners = LuaFramework::LuaBehaviour::onPanelSortingLayerChanged().size();
    engine::DestroyImmediate(controller);
    EXPECT_EQ(destroyedId, id);
    EXPECT_EQ(LuaFramework::LuaBehaviour::onPanelSortingLayerChanged().size(), listeners - 1);
    // Raised once more with the controller gone: a listener left behind would be called on a
    // destroyed object.
    view->OnSortingLayerChanged("Item", 270);
}

TEST_F(SortingLayerTest, FixedRendererSortingsGoThroughTheRegistry) {
    SceneObject* root = SceneObject::Create("Model");
    auto* a = root->AddComponent<engine::MeshRenderer>();
    auto* b = SceneObject::Create("Child", root->transform())->AddComponent<engine::MeshRenderer>();
    auto* off = SceneObject::Create("Off", root->transform());
    off->SetActive(false);
    auto* c = off->AddComponent<engine::MeshRenderer>();
    // A marker value: the setting writes order 0 to the renderers it reaches, so a 1 that survives
    // shows this one was skipped.
    c->sortingOrder = 1;
    // Moves the renderer away from the default layer first; otherwise id 0 would be found there
    // even if the setting had done nothing.
    a->SetSortingLayerName("Panel");
    engine::ScopedLogCapture cap;
    auto* setting = root->AddComponent<YarvGame::RenderLayerSetting>();  // its default layer is misspelt
    (void)setting;
    EXPECT_EQ(a->sortingLayerID(), 0) << "\"Defalut\" resolves to \"Default\"";
    EXPECT_EQ(b->sortingOrder, 0);
    EXPECT_EQ(c->sortingOrder, 1) << "inactive renderers are left alone";
    // Two active renderers are set, yet the misspelt name is reported a single time.
    EXPECT_EQ(cap->Count(engine::LogLevel::Warning), 1u);

    // Registered before the helper is added, because its default layer name has to be known to the
    // registry when the sorting is applied.
    SortingLayer::Add("TopLayer");
    SceneObject* marker = SceneObject::Create("Marker");
    auto* r = marker->AddComponent<engine::MeshRenderer>();
    marker->AddComponent<YarvGame::UISetRendererLayerHelper>();
    Frame();
    EXPECT_EQ(r->sortingLayerName(), "TopLayer");
    EXPECT_EQ(r->sortingOrder, 4);
    auto* bare = SceneObject::Create("Bare")->AddComponent<YarvGame::UISetRendererLayerHelper>();
    bare->SetRenderer("Panel", 2);  // no renderer: nothing
}

}  // namespace

namespace {

// Shares the layers and the root of the base fixture; the tests here also start the Lua side.
class SortingLayerScriptTest : public SortingLayerTest {};

TEST_F(SortingLayerScriptTest, ScriptsSetTheCallbackReadAndClearTheFlagAndReapply) {
    StartLua();
    engine::LuaState& state = *lua->Lua();
    SceneObject* content = Node("Content", Bag()->transform());
    // The object is active under the GUI root, so the first application is over before the script
    // attaches its callback and does not appear in its count.
    auto* controller = Control(content, Type::Normal, 1);
    ASSERT_TRUE(controller->hasAutoSetting);
    // The script receives the same controller that the callback is later handed, so its comparison
    // s == c tests identity across the binding.
    state.SetGlobal("c", engine::LuaObject(controller));
    state.DoString(R"(
        calls = 0
        c.onCanvasLayerChanged = SortingLayerController.OnCanvasLayerChanged.New(function(s)
            if s == c then calls = calls + 1 end
        end)
        applied = c.hasAutoSetting
        c.hasAutoSetting = false
        c:SetLayerSelf()
        c:RemoveCanvas()
        named = tostring(c) ~= "null"
    )",
                   "sorting script");
    EXPECT_TRUE(state.GetPath("applied").AsBool());
    // The one call comes from SetLayerSelf in the script.
    EXPECT_EQ(state.GetPath("calls").AsNumber(), 1);
    EXPECT_TRUE(state.GetPath("named").AsBool());
    // The script cleared the flag and SetLayerSelf did not raise it again: applying by hand leaves
    // the automatic application due.
    EXPECT_FALSE(controller->hasAutoSetting);
    EXPECT_TRUE(controller->hasCallRemoveCanvas) << "unapplied: the removal is owed";
    // The due application now runs and calls back a second time, then the owed removal takes the
    // canvas away.
    Frame();
    EXPECT_EQ(state.GetPath("calls").AsNumber(), 2);
    EXPECT_EQ(content->GetComponent<Canvas>(), nullptr);
}

}  // namespace
