/*
 * Drives the message box service and checks the panel it builds, its stack of held requests and
 * its veto on unloading. With Profile() a request takes two frames to become a panel, because a
 * blurred snapshot is taken first; without it the panel exists when the call returns. Closing a
 * box brings back the newest stacked request, or drops the service when nothing is stacked.
 * Buttons only append letters to one shared string, so each case must close its boxes itself.
 */
#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "scene/escape/EscapeModule.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/UI_MessageBox.h"
#include "tests/startup/PanelFixture.h"
#include "ui/panel/PanelManager.h"

namespace {

using engine::LogLevel;
using YarvGame::StartUp::FloatType;
using YarvGame::StartUp::UI_MessageBox_Manager;
using YarvGame::StartUp::UI_Waiting_Panel_Manager;

class BoxTest : public paneltest::PanelTest {
protected:
    // The waiting overlay ignores requests made before it has loaded, so without this preload the
    // checks on normal_count would read 0 even while a box is being prepared.
    void SetUp() override {
        PanelTest::SetUp();
        UI_Waiting_Panel_Manager::GetInstance()->Preload();
    }
    // Looked up on each use, not stored: closing the last box drops the service, and the next
    // request has to reach a new one.
    static UI_MessageBox_Manager* Box() { return UI_MessageBox_Manager::GetInst(); }
    // Needs a panel on screen, since BoxPanel() is null while a box is still being prepared.
    static std::string Content() { return LabelText(BoxPanel()->text_content); }
    // Each action records its letter; none closes the box.
    std::function<void()> Mark(char c) {
        return [this, c] { pressed += c; };
    }
    // With push the box already on screen goes on the stack and returns later; with push false it
    // is replaced for good.
    void OkBox(const std::string& text, bool push = true) {
        Box()->ShowMessageBox_OK("", text, Mark('o'), "", "", false, true, push);
    }
    void OkCancelBox(const std::string& text) {
        Box()->ShowMessageBox_OKCancel("", text, Mark('o'), Mark('c'), Mark('x'), Mark('b'));
    }
    std::string pressed;
};

TEST_F(BoxTest, ThePanelComesTwoFramesLaterBlurredInsideANormalWait) {
    Profile();
    int opens = 0;
    // An open adds 1 and a close adds 100, so one number tells both counts: 101 is one of each,
    // while a doubled open would read 2.
    UI_MessageBox_Manager::AddOpenOrCloseCallBack(this, [&](bool isOpen) { opens += isOpen ? 1 : 100; });
    OkBox("A");
    // Subscribers hear of the opening at the request, two frames before there is a panel.
    EXPECT_EQ(opens, 1);
    // Until the panel exists the service refuses to be unloaded, and a normal wait covers the gap;
    // both are released when the box appears.
    EXPECT_FALSE(Box()->CanUnload());
    EXPECT_EQ(UI_Waiting_Panel_Manager::GetInstance()->normal_count, 1);
    Frame();
    EXPECT_EQ(BoxPanel(), nullptr);
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());
    EXPECT_TRUE(Box()->CanUnload());
    EXPECT_EQ(UI_Waiting_Panel_Manager::GetInstance()->normal_count, 0);
    EXPECT_EQ(Content(), "A");
    // Default title and captions from the language texts.
    EXPECT_EQ(LabelText(BoxPanel()->text_btn_ok), "B5:{0}");
    EXPECT_FALSE(Active(BoxPanel()->btn_cancel));
    EXPECT_FALSE(Active(BoxPanel()->btn_bg));
    EXPECT_TRUE(Active(BoxPanel()->btn_close));
    // The blurred background sits behind the box with the snapshot's two textures.
    engine::Transform* first = BoxPanel()->transform()->GetChild(0);
    EXPECT_EQ(first->sceneObject()->name(), "UI_BlurBackgroundShot(Clone)");
    auto images = first->sceneObject()->GetComponentsInChildren<engine::RawImage>(false);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NE(images[0]->texture.Get(), nullptr);
    Box()->CloseUI();
    EXPECT_EQ(opens, 101);
}

// The duplicate check is by text and covers the whole life of a box, from the request to its
// closing. A dropped request leaves no trace on the stack.
TEST_F(BoxTest, AUniqueTextIsDroppedWhileShownOrWaitingAndShowsAgainAfterClosing) {
    Profile();
    OkBox("A");
    OkBox("A");  // while the first is being prepared
    EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
    Frames(2);
    OkBox("A");  // while it is shown
    EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
    // Gives a duplicate that was wrongly queued enough frames to show up.
    Frames(3);
    EXPECT_EQ(Content(), "A");
    Box()->CloseUI();
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
    // Closing has forgotten the text, so the same request is accepted as new.
    OkBox("A");
    Frames(2);
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(Content(), "A");
}

TEST_F(BoxTest, ClosingAPanelCollectsAndUnloadsTheAssetsNothingUses) {
    engine::SceneManager& scenes = engine::SceneManager::Get();
    OkBox("A");
    ASSERT_TRUE(UI_MessageBox_Manager::IsShowing());
    // Read after A has opened, so that only closings count from here: A replaced by B gives 1, B
    // closed gives 2, the returned A closed gives 3.
    const int unloads = scenes.unusedAssetUnloads, collections = scenes.runtimeCollections;
    OkBox("B");  // replaces the panel on screen
    EXPECT_EQ(scenes.unusedAssetUnloads, unloads + 1);
    Box()->CloseUI();  // B closes, A comes back
    Box()->CloseUI();
    EXPECT_EQ(scenes.unusedAssetUnloads, unloads + 3);
    EXPECT_EQ(scenes.runtimeCollections, collections + 3);
    Box()->CloseUI();  // nothing on screen
    EXPECT_EQ(scenes.unusedAssetUnloads, unloads + 3);
}

TEST_F(BoxTest, APushWhileShownStacksTheOldRequestWhichReturnsWithItsCloseButton) {
    Profile();
    // The last argument hides the close button on the first showing. The box that returns from the
    // stack shows that button all the same.
    Box()->ShowMessageBox_OKCancel("", "A", Mark('o'), {}, {}, {}, false, "", "", false, true, true, false);
    Frames(2);
    EXPECT_FALSE(Active(BoxPanel()->btn_close));
    OkCancelBox("B");
    // The shown request moves to the stack inside the call, before B has a panel.
    EXPECT_EQ(UI_MessageBox_Manager::m_Stack.size(), 1u);
    Frames(2);
    EXPECT_EQ(Content(), "B");
    EXPECT_TRUE(Active(BoxPanel()->btn_cancel));
    Box()->CloseUI();
    // A returning request is prepared like a new one and needs its two frames again.
    Frames(2);
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(Content(), "A");
    EXPECT_TRUE(Active(BoxPanel()->btn_close));
    EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
}

// Here the newcomer is the one stacked, whereas a push over a box already on screen stacks the old
// box.
TEST_F(BoxTest, APushWhilePreparingWaitsForTheBoxBeingPrepared) {
    Profile();
    OkBox("A");
    OkBox("B");
    EXPECT_EQ(UI_MessageBox_Manager::m_Stack.size(), 1u);
    // A needs two frames; the third shows that B does not take its place.
    Frames(3);
    EXPECT_EQ(Content(), "A");
    Box()->CloseUI();
    Frames(2);
    EXPECT_EQ(Content(), "B");
}

TEST_F(BoxTest, ANonPushedReplacementLetsTheReplacedTextShowAgain) {
    Profile();
    OkBox("A");
    Frames(2);
    // Nothing is kept of A, neither on the stack nor in the duplicate check, which is why A can be
    // asked for again below.
    OkBox("B", false);
    Frames(2);
    EXPECT_EQ(Content(), "B");
    EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
    OkBox("A");  // pushed: B goes on the stack, A shows again
    Frames(2);
    EXPECT_EQ(Content(), "A");
}

TEST_F(BoxTest, TheBackKeyPressesTheFirstVisibleButton) {
    struct Case {
        bool cancel, close;
        std::string expected;
    };
    // The four combinations of visible buttons. Cancel wins whenever it is there, otherwise OK;
    // the close button is never chosen, even in the second row where it is visible.
    for (const Case& c :
         {Case{false, false, "o"}, Case{false, true, "o"}, Case{true, true, "c"}, Case{true, false, "c"}}) {
        SCOPED_TRACE(std::to_string(c.cancel) + std::to_string(c.close));
        pressed.clear();
        Box()->ShowMessageBox_OKCancel("", "Q", Mark('o'), Mark('c'), Mark('x'), Mark('b'), c.cancel, "", "", false,
                                       true, true, c.close);
        Frames(2);
        Box()->OnEscapeClick();
        EXPECT_EQ(pressed, c.expected);
        EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());  // a button never closes the box itself
        // The next round uses the same text, which would be dropped as a duplicate if this box
        // were still open.
        Box()->CloseUI();
        Frame();
    }
}

// Silence needs both sides: the global switch and the request's own last argument.
TEST_F(BoxTest, SilentModeDropsOnlyRequestsThatAcceptIt) {
    UI_MessageBox_Manager::SetMessageBoxSilentModel(true);
    engine::ScopedLogCapture cap;
    Box()->ShowMessageBox_OKCancel("", "S", {}, {}, {}, {}, true, "", "", false, true, true, true, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "当前处于静默模式True，不会弹出弹窗"));
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
    OkBox("S");                                       // does not accept silence
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());  // no profile: at once
}

TEST_F(BoxTest, WithoutAProfileOrAnAnswerTheBoxShowsUnblurred) {
    {
        engine::ScopedLogCapture cap;
        OkBox("now");
        ASSERT_NE(BoxPanel(), nullptr);
        EXPECT_TRUE(cap->Contains(LogLevel::Warning, "without blur"));
        EXPECT_NE(BoxPanel()->transform()->GetChild(0)->sceneObject()->name(), "UI_BlurBackgroundShot(Clone)");
        Box()->CloseUI();
        Frame();
    }
    Profile();
    engine::ScopedLogCapture cap;
    OkBox("late");
    // The snapshot service stops answering.
    YarvGame::UIWidgets::BlurShotManager::Instance().sceneObject()->SetActive(false);
    // Ten frames are too few for the service to give up on the snapshot; the 60 that follow are
    // enough, and the box then appears without blur.
    Frames(10);
    EXPECT_EQ(BoxPanel(), nullptr);
    EXPECT_FALSE(Box()->CanUnload());
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(Content(), "late");
    EXPECT_TRUE(Box()->CanUnload());
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "did not answer"));
}

TEST_F(BoxTest, AMissingTemplateIsAnErrorAndReleasesTheUnloadVeto) {
    // Destroys the loaded template itself, so the request finds nothing to clone.
    engine::DestroyImmediate(YarvGame::LocalResources::Load<engine::SceneObject>(UI_MessageBox_Manager::kPanelPath));
    engine::ScopedLogCapture cap;
    OkBox("A");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "cannot be created"));
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
    // The failure path must undo the veto taken at the request, or one missing asset would block
    // unloading for the rest of the run.
    EXPECT_TRUE(Box()->CanUnload());
    EXPECT_TRUE(YarvGame::AsyncHandler::CanUnload());
}

TEST_F(BoxTest, ADroppedServiceLeavesTheUnloadRegistry) {
    // Taken before the first use of the service, which joins the registry as part of the request.
    const size_t before = YarvGame::AsyncHandler::Count();
    OkBox("A");
    EXPECT_EQ(YarvGame::AsyncHandler::Count(), before + 1);
    Box()->CloseUI();  // nothing stacked: the service goes
    EXPECT_EQ(YarvGame::AsyncHandler::Count(), before);
    EXPECT_TRUE(YarvGame::AsyncHandler::CanUnload());
}

TEST_F(BoxTest, AFailingSubscriberIsLoggedAndTheBoxGoesOn) {
    // The exception is caught per notice and logged, so the request that raised it still ends in a
    // visible box.
    UI_MessageBox_Manager::AddOpenOrCloseCallBack(this, [](bool) { throw engine::InvalidOperationException("boom"); });
    engine::ScopedLogCapture cap;
    OkBox("A");
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "boom"));
    UI_MessageBox_Manager::RemoveOpenOrCloseCallBack(this);
}

// Both texts must be forgotten along with the boxes; otherwise the last request for A would be
// dropped as a duplicate.
TEST_F(BoxTest, ClearAllForgetsTheStackAndTheShownBox) {
    OkBox("A");
    OkBox("B");
    EXPECT_EQ(UI_MessageBox_Manager::m_Stack.size(), 1u);
    Box()->ClearAll();
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
    EXPECT_TRUE(UI_MessageBox_Manager::m_Stack.empty());
    OkBox("A");  // the hash went with the dropped service
    EXPECT_TRUE(UI_MessageBox_Manager::IsShowing());
}

// The back key and the client's own quit reach this box through the installers: a showing box takes the
// key, and the own quit asks with an OK/Cancel box whose OK ends the run.
TEST_F(BoxTest, TheBackKeyGoesToAShowingBoxAndTheOwnQuitAsksWithOne) {
    YarvGame::StartUp::InstallStartUp();
    YarvGame::EscapeModule::GetInst();
    // The press is only handled in a frame, so one is run after it.
    auto pressBackKey = [this] {
        Frames(40);  // beyond the key's half-second guard
        engine::Input::PressKey(engine::KeyCode::Escape);
        Frame();
    };
    OkCancelBox("A");
    Frame();
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    pressBackKey();
    EXPECT_EQ(pressed, "c") << "the key goes to the box (its first visible button), not to the quit";
    EXPECT_FALSE(engine::Player::quitRequested());
    EXPECT_EQ(YarvGame::EscapeModule::GetInst()->lastClickTime, 0.0f) << "a press the box takes is not the quit's";
    Box()->CloseUI();
    Frame();
    Frame();
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());

    YarvGame::EscapeModule::QuitGameOwn();
    Frame();
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "B22:{0}");
    EXPECT_EQ(Content(), "B34:{0}");
    EXPECT_TRUE(Active(BoxPanel()->btn_cancel));
    // Unlike the recording actions above, the quit question's own Cancel closes its box, which is
    // why a second question can be asked afterwards.
    BoxPanel()->btn_cancel.Get()->GetComponent<engine::Button>()->Press();
    Frame();
    Frame();
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing()) << "Cancel closes the box";
    EXPECT_FALSE(engine::Player::quitRequested());
    YarvGame::EscapeModule::QuitGameOwn();
    Frame();
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
    // The quit is requested within the press, with no frame in between.
    EXPECT_TRUE(engine::Player::quitRequested());
}

}  // namespace
