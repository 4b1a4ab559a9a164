/*
 * Exercises panel creation and closing against a fake bundle loader, so a test decides which paths
 * load and can count releases. A test first registers a template under a path, then calls
 * CreatePanel, whose callback hands over the new panel before the call returns. Closing works in
 * two stages: the path is free again at once, while the object goes and its bundle is released
 * during the next Frame(). The loader, the stretch hook and the provider lists are static state
 * shared between tests, which is why the fixture resets them.
 */
#include <map>

#include "tests/support/TemplateLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/SceneObject.h"
#include "host/components/AssetHolder.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "host/views/LuaBehaviour.h"
#include "tests/ui/UiFixture.h"
#include "ui/install/InstallUi.h"
#include "ui/panel/PanelManager.h"
#include "ui/root/UiServices.h"
#include "ui_widgets/widgets/PanelTweens.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using LuaFramework::PanelManager;

// Templates by bundle path; releases are counted.
using FakeLoader = testsupport::TemplateLoader;

// Counts Init calls. Clone copies the counter too, so a panel's tween starts from the template's
// 0, and a count of 1 on the instance means exactly one Init there.
class Tween : public engine::Component, public YarvGame::IPanelTween {
public:
    void Init() override { ++inits; }
    int inits = 0;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Tween>(*this); }
};

class PanelTest : public uitest::UiTest {
protected:
    // The base set-up runs first, and the loader is in place before the root is built. The ASSERT
    // ends only this function, so the Frame is skipped when there is no root.
    void SetUp() override {
        UiTest::SetUp();
        loader = std::make_shared<FakeLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
        ASSERT_NE(BuildRoot(), nullptr);
        Frame();
    }
    // These slots are static and outlive the fixture. Left filled, they would carry this test's
    // loader, hook and providers into the next one, so they are emptied before the base tears
    // down.
    void TearDown() override {
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::Components::AssetHolder::stretchOverParent.Clear();
        LuaFramework::GameManager::ClearModuleProviders();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        UiTest::TearDown();
    }
    // Gives the template a RectTransform and files it under the exact path that CreatePanel will
    // ask for. Registering the same path again replaces the earlier entry.
    SceneObject* Template(const std::string& path, const std::string& name) {
        SceneObject* t = SceneObject::CreateTemplate(name);
        t->AddComponent<engine::RectTransform>();
        loader->templates[path] = t;
        return t;
    }
    std::shared_ptr<FakeLoader> loader;
};

TEST_F(PanelTest, AMadePanelPlaysItsEnterTween) {
    SceneObject* t = Template("ui/panels/fly.ab", "Fly");
    t->AddComponent<YarvGame::UI::UIAnimationTween>();
    SceneObject* child = SceneObject::CreateTemplate("Card");
    child->transform()->SetParent(t->transform());
    // The resting place the tween must end on. It is set on the template, so the made panel's copy
    // of the card inherits it.
    child->AddComponent<engine::RectTransform>()->SetAnchoredPosition({300, 400});
    SceneObject* made = nullptr;
    PanelManager::CreatePanel(
        "ui/panels/fly.ab", [&](SceneObject* p) { made = p; }, false);
    ASSERT_NE(made, nullptr);
    auto* card = engine::RectTransform::Of(made->transform()->Find("Card"));
    // The start lies on the line from the centre through the resting place: (300, 400) is 500
    // long, and (420, 560) is 700 long in the same direction, 200 further out.
    EXPECT_EQ(card->anchoredPosition(), glm::vec2(420, 560));  // flying in from outside
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(card->anchoredPosition(), glm::vec2(300, 400));
}

TEST_F(PanelTest, APanelIsNamedAfterItsTemplateAndOpensOnce) {
    const std::string path = "ui/panels/bagpanel.ab";
    SceneObject* t = Template(path, "BagTemplate");
    SceneObject* inner = SceneObject::CreateTemplate("Inner");
    inner->transform()->SetParent(t->transform());
    // The object is inactive on the template, so a search that skipped inactive children would
    // leave its tween's count at 0.
    inner->SetActive(false);
    inner->AddComponent<Tween>();

    int calls = 0;
    SceneObject* made = nullptr;
    PanelManager::CreatePanel(
        path, [&](SceneObject* p) { ++calls, made = p; }, false);
    ASSERT_EQ(calls, 1);
    // The name comes from the last part of the path without its extension, not from the template
    // object, which is called BagTemplate. The error below uses the template's name instead.
    EXPECT_EQ(made->name(), "bagpanel");
    EXPECT_EQ(made->transform()->parent(), YarvGame::UIManager::Root());
    EXPECT_NE(made->GetComponent<LuaFramework::LuaBehaviour>(), nullptr);
    EXPECT_EQ(made->transform()->Find("Inner")->sceneObject()->GetComponent<Tween>()->inits, 1)
        << "tweens are initialised, inactive ones too";

    // Capturing starts after the first creation, so the error found below can only come from the
    // second.
    engine::ScopedLogCapture cap;
    PanelManager::CreatePanel(
        path, [&](SceneObject*) { ++calls; }, false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "BagTemplate panel has existed that can NOT create again"));
    EXPECT_EQ(PanelManager::OpenPanelCount(), 1u);

    // Closed, the same path opens again at once, before the old object is gone.
    PanelManager::ClosePanelUI(made);
    // There is no Frame() between the close and this call, so the path must leave the open list
    // inside ClosePanelUI and not when the object is destroyed.
    PanelManager::CreatePanel(
        path, [&](SceneObject*) { ++calls; }, false);
    EXPECT_EQ(calls, 2);
}

TEST_F(PanelTest, ANonLocalCloseReleasesOnceThePanelIsGone) {
    const std::string path = "ui/panels/Bag_Panel.ab";
    Template(path, "Bag_Panel");
    SceneObject* panel = nullptr;
    PanelManager::CreatePanel(
        path, [&](SceneObject* p) { panel = p; }, false);
    ASSERT_NE(panel, nullptr);
    PanelManager::ClosePanelUI(panel);
    // Still 0, because the release waits for the object's destruction, which the next Frame()
    // carries out.
    EXPECT_EQ(loader->released["Bag_Panel"], 0);
    Frame();
    EXPECT_EQ(loader->released["Bag_Panel"], 1);

    PanelManager::CreatePanel(
        path, [&](SceneObject* p) { panel = p; }, false);
    // The second argument marks the close as local. The panel was loaded through the bundle loader
    // again, so an unchanged count of 1 shows that this flag alone holds back the release.
    PanelManager::ClosePanelUI(panel, true);
    Frame();
    EXPECT_EQ(loader->released["Bag_Panel"], 1) << "a local close releases nothing";

    // Not an open panel: destroyed, nothing released.
    SceneObject* stray = SceneObject::Create("Bag_Panel");
    // The stray has the panel's name and a LuaBehaviour as well, so being absent from the open
    // panels is all that sets it apart.
    stray->AddComponent<LuaFramework::LuaBehaviour>();
    // A handle turns false once its object is destroyed, whereas the raw pointer could not be
    // tested after the Frame().
    engine::Handle<SceneObject> strayHandle = stray;
    PanelManager::ClosePanelUI(stray);
    Frame();
    EXPECT_FALSE(strayHandle);
    EXPECT_EQ(loader->released["Bag_Panel"], 1);
}

TEST_F(PanelTest, FailedLoadsCreateNothing) {
    engine::ScopedLogCapture cap;
    int calls = 0;
    PanelManager::CreatePanel(
        "ui/panels/none", [&](SceneObject*) { ++calls; }, false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[PanelManager]name error:ui/panels/none"));
    // The last argument picks the source: false asks the bundle loader, true the local resources.
    // Each reports a failed load with its own message, and neither runs the callback.
    PanelManager::CreatePanel(
        "Missing/Local", [&](SceneObject*) { ++calls; }, true);
    EXPECT_TRUE(
        cap->Contains(LogLevel::Error, "PanelManager::LoadPrefab::InvalidPrefab, path=Missing/Local, local=True"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(PanelManager::OpenPanelCount(), 0u);

    SceneObject* local = SceneObject::CreateTemplate("UpdatePanel");
    // Once registered, the same kind of local request succeeds, so the count goes from 0 to 1.
    YarvGame::LocalResources::Register("Prefabs/UpdatePanel", local);
    PanelManager::CreatePanel(
        "Prefabs/UpdatePanel", [&](SceneObject*) { ++calls; }, true);
    EXPECT_EQ(calls, 1);
}

TEST_F(PanelTest, ClearDestroysEveryPanel) {
    PanelManager::Clear();  // nothing open: nothing happens
    Template("ui/a", "A");
    Template("ui/b", "B");
    // Handles let the test see the objects die, while the count below drops to 0 before the
    // Frame().
    std::vector<engine::Handle<SceneObject>> made;
    PanelManager::CreatePanel(
        "ui/a", [&](SceneObject* p) { made.push_back(p); }, false);
    PanelManager::CreatePanel(
        "ui/b", [&](SceneObject* p) { made.push_back(p); }, false);
    PanelManager::Clear();
    EXPECT_EQ(PanelManager::OpenPanelCount(), 0u);
    Frame();
    for (auto& h : made) EXPECT_FALSE(h);
}

TEST_F(PanelTest, TheScriptsFormCallsFuncWithSelfAndThePanel) {
    StartLua();
    Template("ui/panels/shop.ab", "Shop");
    engine::ScopedLogCapture cap;
    // The function and its self are passed separately, as Owner.OnCreate and Owner. The result
    // goes into the global got, which holds owner:true only if self came first and the panel
    // second.
    lua->DoString(R"(
        Owner = { name = 'owner' }
        function Owner.OnCreate(self, panel) got = self.name .. ':' .. tostring(panel ~= nil) end
        LuaFramework.PanelManager.CreatePanel('ui/panels/shop.ab', Owner.OnCreate, Owner)
    )");
    EXPECT_EQ(lua->Lua()->GetPath("got").AsString(), "owner:true")
        << ::testing::PrintToString(cap->Texts(LogLevel::Error))
        << ::testing::PrintToString(cap->Texts(LogLevel::Exception));
    SceneObject* panel = PanelManager::OpenPanel("ui/panels/shop.ab");
    ASSERT_NE(panel, nullptr);
    // A panel opened from a script also carries its own sorting canvas, and a raycaster beside it.
    EXPECT_TRUE(panel->GetComponent<engine::Canvas>()->overrideSorting);
    EXPECT_NE(panel->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

TEST_F(PanelTest, GetInstAttachesToANamedObjectAndFindsTheParent) {
    PanelManager* inst = PanelManager::GetInst();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->sceneObject()->name(), "_PanelManager");
    EXPECT_EQ(PanelManager::GetInst(), inst);
    EXPECT_EQ(PanelManager::Parent(), YarvGame::UIManager::Root());
    EXPECT_EQ(PanelManager::UICamera(), YarvGame::UIManager::UICamera());
}

TEST_F(PanelTest, InstallFillsTheSlotsAndTheStretchHook) {
    YarvGame::UI::InstallUi();
    ASSERT_TRUE(YarvGame::Components::AssetHolder::stretchOverParent);
    SceneObject* parent = SceneObject::Create("Slot", YarvGame::UIManager::Root());
    parent->AddComponent<engine::RectTransform>()->SetSizeDelta({300, 120});
    SceneObject* card = SceneObject::CreateTemplate("Card");
    card->AddComponent<engine::RectTransform>()->SetSizeDelta({10, 10});
    auto* holder = parent->AddComponent<YarvGame::Components::AssetHolder>();
    // The list is what GetSceneObject indexes, so 0 below picks this card and makes a copy of it
    // under the slot.
    holder->Asset = {card};
    SceneObject* made = holder->GetSceneObject(parent->transform(), 0);
    ASSERT_NE(made, nullptr);
    engine::ScopedLogCapture cap;
    holder->FillRectParent();
    EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
    auto* rt = engine::RectTransform::Of(made);
    // Anchors at 0 and 1 tie the card to the slot's corners, so its rectangle becomes the slot's
    // 300 x 120 instead of its own 10 x 10.
    EXPECT_EQ(rt->anchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(rt->anchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(rt->rect().size(), glm::vec2(300, 120));

    SceneObject::Create("GameManager");
    auto* gm = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    // Looking the module up by its string name must give the very instance that UIManager itself
    // hands out, not a second one.
    EXPECT_EQ(gm->GetGameModule("UIManager"), YarvGame::UIManager::GetInst());
}

}  // namespace
