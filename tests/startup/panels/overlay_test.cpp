/*
 * Checks the waiting overlay, which counts open waits separately for normal waits and reconnects.
 * A wait blocks input at once, but its background and the script notice come only after a delay,
 * so short waits stay unseen. The overlay goes when the last wait is closed, and the silent modes
 * hide it while they last. Requests count only once the panel is loaded, so the cases begin with
 * Loaded().
 */
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "tests/startup/PanelFixture.h"

namespace {

using YarvGame::StartUp::FloatType;
using YarvGame::StartUp::UI_Waiting_Panel_Manager;

class OverlayTest : public paneltest::PanelTest {
protected:
    // The callback must run inside Preload: it writes to a local variable that is read on the very
    // next line.
    UI_Waiting_Panel_Manager* Loaded() {
        UI_Waiting_Panel_Manager* o = UI_Waiting_Panel_Manager::GetInstance();
        bool ready = false;
        o->Preload([&] { ready = true; });
        EXPECT_TRUE(ready);
        return o;
    }
    // The root and the button cover together stop input; whether anything is visible is a separate
    // matter.
    static bool Blocking(UI_Waiting_Panel_Manager* o) {
        return o->UI_NetConnectingObject.Get()->activeSelf() &&
               o->UI_NetConnectingObjectButtonCover.Get()->activeSelf();
    }
    // Includes Blocking, so a false result can also mean that the whole overlay is hidden.
    static bool Background(UI_Waiting_Panel_Manager* o) {
        return Blocking(o) && o->UI_NetConnectingObjectBG.Get()->activeSelf();
    }
    // The hint tells the two looks apart: on for a reconnect, off for a normal wait.
    static bool HintShown(UI_Waiting_Panel_Manager* o) { return o->holdText.Get()->activeSelf(); }
    // Frames of 0.1 s.
    void Seconds(float s) {
        // The tolerance absorbs rounding in the repeated additions of 0.1, which could otherwise
        // add a frame. Seconds(0.5f) runs five.
        for (float t = 0.0f; t < s - 1e-4f; t += 0.1f) Frame(0.1f);
    }
};

TEST_F(OverlayTest, NestedNormalWaitsBlockAtOnceShowTheBackgroundAfterTheDelayAndHideWithTheLast) {
    UI_Waiting_Panel_Manager* o = Loaded();
    EXPECT_FALSE(o->UI_NetConnectingObject.Get()->activeSelf());
    o->ShowUI(FloatType::NORMALWAITTING);
    o->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(Blocking(o));
    EXPECT_TRUE(o->IsShowing());
    // The default delay lies between 1.2 s, where nothing is visible yet, and 1.7 s, where the
    // background is up.
    Seconds(1.2f);
    EXPECT_FALSE(Background(o));
    Seconds(0.5f);
    EXPECT_TRUE(Background(o));
    EXPECT_FALSE(HintShown(o));  // the normal look
    // Two waits give a single notice, sent with the background and not with the requests.
    EXPECT_EQ(Calls(), "OnWaittingPanelVisible,true;");
    o->HideUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(Background(o));
    o->HideUI(FloatType::NORMALWAITTING);
    EXPECT_FALSE(o->UI_NetConnectingObject.Get()->activeSelf());
    EXPECT_EQ(o->_netConnectingState, UI_Waiting_Panel_Manager::NetConnectingState::HIDE);
    EXPECT_EQ(Calls(), "OnWaittingPanelVisible,true;OnWaittingPanelVisible,false;");
}

// The delays end at 1.5 s and at 1.0 + 1.5 = 2.5 s, and only the later one counts.
TEST_F(OverlayTest, OverlappingShowsWaitForTheLastDelay) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NORMALWAITTING, 1.5f);
    Seconds(1.0f);
    o->ShowUI(FloatType::NORMALWAITTING, 1.5f);
    Seconds(0.7f);  // 1.7 s: the first delay is over, the second is not
    EXPECT_FALSE(Background(o));
    Seconds(1.0f);  // 2.7 s
    EXPECT_TRUE(Background(o));
}

TEST_F(OverlayTest, ANormalWaitDuringAReconnectIsCountedAndShownInTheNormalLookAfterIt) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NETCONNECTING);
    Seconds(1.7f);
    EXPECT_TRUE(Background(o));
    EXPECT_TRUE(HintShown(o));  // the reconnect look
    // The reconnect keeps the screen; the normal wait is merely counted until the reconnect
    // closes.
    o->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_EQ(o->normal_count, 1);
    o->HideUI(FloatType::NETCONNECTING);
    EXPECT_EQ(o->reconnect_count, 0);
    EXPECT_TRUE(Blocking(o));
    // Another full delay is allowed before the normal look is checked.
    Seconds(1.7f);
    EXPECT_TRUE(Background(o));
    EXPECT_FALSE(HintShown(o));
    o->HideUI(FloatType::NORMALWAITTING);
    EXPECT_FALSE(Blocking(o));
}

TEST_F(OverlayTest, SilentReconnectsAreCountedAndShownWhenSilenceEnds) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->SetSilentMode(true);
    o->ShowUI(FloatType::NETCONNECTING);
    EXPECT_EQ(o->reconnect_count, 1);
    EXPECT_FALSE(o->UI_NetConnectingObject.Get()->activeSelf());
    // The wait counted during silence takes effect now: input is blocked at once and the
    // background follows after the usual delay.
    o->SetSilentMode(false);
    EXPECT_TRUE(Blocking(o));
    Seconds(1.7f);
    EXPECT_TRUE(Background(o));
    EXPECT_TRUE(HintShown(o));
}

TEST_F(OverlayTest, AWaitClosedBeforeItsDelayNeverShowsTheBackground) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NORMALWAITTING);
    Seconds(0.5f);
    o->HideUI(FloatType::NORMALWAITTING);
    Seconds(2.0f);
    EXPECT_FALSE(o->UI_NetConnectingObjectBG.Get()->activeSelf());
    // Closing also removes the pending delay, so nothing fires later. The scripts get the closing
    // notice without an opening one.
    EXPECT_TRUE(o->delayQueue.empty());
    EXPECT_EQ(Calls(), "OnWaittingPanelVisible,false;");
}

TEST_F(OverlayTest, CountersNeverGoBelowZero) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NETCONNECTING);
    // Must not touch the reconnect that is really open.
    o->HideUI(FloatType::NORMALWAITTING);  // never opened
    EXPECT_EQ(o->normal_count, 0);
    o->HideUI(FloatType::NETCONNECTING);
    o->HideUI(FloatType::NETCONNECTING);
    EXPECT_EQ(o->reconnect_count, 0);
    // The next normal wait is a real one.
    o->ShowUI(FloatType::NORMALWAITTING);
    // Had the counter dropped to -1, this wait would only bring it back to 0 and the overlay would
    // stay hidden.
    EXPECT_EQ(o->normal_count, 1);
    EXPECT_TRUE(Blocking(o));
}

TEST_F(OverlayTest, RequestsBeforeLoadingAreIgnoredAndClosingDropsTheSingleton) {
    UI_Waiting_Panel_Manager* fresh = UI_Waiting_Panel_Manager::GetInstance();
    fresh->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_EQ(fresh->normal_count, 0);
    // With no panel loaded there is nothing to close, which is reported as false.
    EXPECT_FALSE(fresh->ClosedUI());

    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(o->ClosedUI());
    Frame();  // the panel goes at the end of the frame; its destroy notice must not reach the dropped object
    UI_Waiting_Panel_Manager* next = UI_Waiting_Panel_Manager::GetInstance();
    EXPECT_FALSE(next->isLoadComplete);
    EXPECT_EQ(next->normal_count, 0);
    // The dropped overlay must have unsubscribed from the snapshot service, or the next snapshot
    // would call into it.
    EXPECT_EQ(YarvGame::UIWidgets::BlurShotManager::Instance().ListenerCount(), 0u);
}

TEST_F(OverlayTest, ForceSilenceHidesEverythingAndItsEndShowsTheOverlay) {
    UI_Waiting_Panel_Manager* o = Loaded();
    o->ShowUI(FloatType::NORMALWAITTING);
    o->SetForceSilentMode(true);
    EXPECT_FALSE(Blocking(o));
    // Still hidden when a further wait arrives during force silence.
    o->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_FALSE(Blocking(o));
    o->SetForceSilentMode(false);
    Seconds(1.7f);
    EXPECT_TRUE(Background(o));
    // The overlay comes back with the hint on, though both requests were normal waits.
    EXPECT_TRUE(HintShown(o));
}

TEST_F(OverlayTest, TheScriptsDriveTheOverlayThroughItsBinding) {
    UI_Waiting_Panel_Manager* o = Loaded();
    // The script leaves shown and state as globals so that they can be read back here.
    lua->Lua()->DoString(R"(
        local o = UI_Waiting_Panel_Manager.GetInstance()
        o:ShowUI(1, 0.5)
        shown = o:IsShowing()
        state = o._netConnectingState
    )");
    EXPECT_TRUE(lua->Lua()->GetPath("shown").AsBool());
    EXPECT_EQ(lua->Lua()->GetPath("state").AsNumber(), 1.0);
    // Longer than the script's 0.5 s but shorter than the default delay, so the background proves
    // that the script's value arrived.
    Seconds(0.7f);
    EXPECT_TRUE(Background(o));
    EXPECT_EQ(Calls(), "OnWaittingPanelVisible,true;");
}

TEST_F(OverlayTest, TheBackgroundIsNotCapturedIntoASnapshot) {
    Profile();
    UI_Waiting_Panel_Manager* o = Loaded();
    auto& blur = YarvGame::UIWidgets::BlurShotManager::Instance();
    blur.SnapshotAsync({}, {}, {1}, YarvGame::UIWidgets::BlurTimePoint::End);
    // The background is made transparent for the capture instead of being switched off, and is
    // opaque again two frames later.
    EXPECT_EQ(o->BGCanvasGroup()->alpha, 0.0f);
    Frames(2);
    EXPECT_EQ(o->BGCanvasGroup()->alpha, 1.0f);
}

}  // namespace
