/*
 * Checks the resource update panel: its progress bar, its texts and what each state shows. The
 * state decides which nodes are visible and which status text is set, and entering a new one lets
 * the bar start lower again. Bar animation follows the manual clock, while the dots at the end of
 * a status text follow frames.
 */
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "startup/panels/PanelServices.h"
#include "startup/panels/UIResUpdateCtrl.h"
#include "startup/panels/UI_MessageBox.h"
#include "tests/startup/PanelFixture.h"
#include "ui/panel/PanelManager.h"

namespace {

using YarvGame::StartUp::PanelServices;
using YarvGame::StartUp::UI_MessageBox_Manager;
using YarvGame::StartUp::UIResUpdateCtrl;
using YarvGame::StartUp::UIResUpdateStateEnum;

class UpdatePanelTest : public paneltest::PanelTest {
protected:
    // The mode is static and must be set before the panel is created. The creation callback has to
    // run inside CreatePanel, since it fills a local variable that is checked right after.
    UIResUpdateCtrl* Open(bool video = false) {
        UIResUpdateCtrl::SetShowMode(video);
        UIResUpdateCtrl* ctrl = nullptr;
        LuaFramework::PanelManager::CreatePanel(
            UIResUpdateCtrl::kPanelPath,
            [&](engine::SceneObject* panel) { ctrl = panel->GetComponent<UIResUpdateCtrl>(); }, true);
        EXPECT_NE(ctrl, nullptr);
        Frame();  // its first frame
        return ctrl;
    }
    static std::string Text(const engine::Handle<engine::RichText>& label) { return label.Get()->text(); }
};

TEST_F(UpdatePanelTest, TheBarNeverMovesBackWithinAState) {
    UIResUpdateCtrl* ctrl = Open();
    ctrl->SetProcessBarValue(0.5f);
    // A lower value within the same state is ignored, which keeps the bar from jumping back.
    ctrl->SetProcessBarValue(0.3f);
    EXPECT_FLOAT_EQ(ctrl->GetProcessBarValue(), 0.5f);
    EXPECT_EQ(Text(ctrl->textLoadingProgress), "50.00%");
    // The change of state lifts that floor, so the same 0.3 is now accepted.
    ctrl->ChangeState(UIResUpdateStateEnum::LoadResource);
    ctrl->SetProcessBarValue(0.3f);
    EXPECT_FLOAT_EQ(ctrl->GetProcessBarValue(), 0.3f);
}

// The bar covers t / (t + 10) of the way: 10 / 20 = 0.5 after 10 s and 20 / 30 = 2/3 after 20 s.
// It slows down but never arrives, so the tween stays active.
TEST_F(UpdatePanelTest, InfiniteAnimationHalvesTheDistancePerHalfLife) {
    UIResUpdateCtrl* ctrl = Open();
    ctrl->StartProcessBarTween(0.0f, 1.0f, 5.0f, true, 10.0f);
    // No frame runs between moving the clock and reading the bar, so the value has to be worked
    // out at the read.
    clock->Advance(10.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 0.5f, 1e-4f);
    clock->Advance(10.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 2.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(ctrl->isTween);
}

TEST_F(UpdatePanelTest, ASecondStartRunsLinearlyToTheFirstTargetThenOnToTheSecond) {
    UIResUpdateCtrl* ctrl = Open();
    ctrl->StartProcessBarTween(0.0f, 0.5f, 4.0f, true, 10.0f);
    clock->Advance(10.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 0.25f, 1e-4f);
    // A start during a running tween does not jump. The bar first finishes the old way, from 0.25
    // to 0.5, linearly in the 4 s given here.
    ctrl->StartProcessBarTween(0.0f, 1.0f, 4.0f);
    EXPECT_EQ(ctrl->stepType, UIResUpdateCtrl::StepType::FastStep);
    clock->Advance(2.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 0.375f, 1e-4f);  // linear from 0.25 to 0.5 in 4 s
    clock->Advance(2.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 0.5f, 1e-4f);
    EXPECT_EQ(ctrl->stepType, UIResUpdateCtrl::StepType::InfiniteStep);
    // The slowing curve now runs from 0.5 to 1.0, and 10 s cover half of it: 0.5 + 0.25 = 0.75.
    clock->Advance(10.0);
    EXPECT_NEAR(ctrl->GetProcessBarValue(true), 0.75f, 1e-4f);  // half way on to the second target
}

TEST_F(UpdatePanelTest, SpeedAndSizeTexts) {
    EXPECT_EQ(UIResUpdateCtrl::GetSpeedText(500.0f), "500.00B/s");
    // The units step by 1024: 1536 / 1024 = 1.50.
    EXPECT_EQ(UIResUpdateCtrl::GetSpeedText(1536.0f), "1.50KB/s");
    EXPECT_EQ(UIResUpdateCtrl::GetSpeedText(3.0f * 1048576.0f), "3.00MB/s");
    UIResUpdateCtrl* ctrl = Open();
    // The download state comes first because it is the one that makes the speed label visible.
    ctrl->ChangeState(UIResUpdateStateEnum::ResUpdating);
    ctrl->SetInfo(1536.0f, 1048576, 3 * 1048576);
    EXPECT_EQ(Text(ctrl->textLoadingDescribe), "B11:1.00M/3.00M");
    EXPECT_EQ(Text(ctrl->textLoadingSpeed), "1.50KB/s");
    EXPECT_EQ(ctrl->hasDownSize, 1048576);
}

TEST_F(UpdatePanelTest, StatesChooseWhatIsShownAndTheStatusText) {
    struct Case {
        UIResUpdateStateEnum state;
        std::string status;  // empty: unchanged
        bool bar, speed, dots;
    };
    UIResUpdateCtrl* ctrl = Open();
    // The rows run on one panel, so each also checks that what the previous state left behind is
    // gone, such as the speed label after ResUpdating.
    for (const Case& c : {Case{UIResUpdateStateEnum::ConnectServer, "B3:{0}", true, false, true},
                          Case{UIResUpdateStateEnum::VerifyFiles, "B13:{0}", true, false, true},
                          Case{UIResUpdateStateEnum::ResTryUpdate, "", true, false, true},
                          Case{UIResUpdateStateEnum::ResUpdating, "B10:{0}", true, true, true},
                          Case{UIResUpdateStateEnum::ConnectServerSucces, "B31:{0}", true, false, false},
                          Case{UIResUpdateStateEnum::LoadResourceSucces, "B32:{0}", true, false, false},
                          Case{UIResUpdateStateEnum::Decompression, "B33:{0}", true, false, true},
                          Case{UIResUpdateStateEnum::None, "", false, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Rows without a status text must leave the previous text standing, here the one from
        // VerifyFiles or Decompression.
        const std::string before = Text(ctrl->textLoadingDescribe);
        ctrl->ChangeState(c.state);
        EXPECT_EQ(ctrl->GetState(), c.state);
        EXPECT_EQ(Text(ctrl->textLoadingDescribe), c.status.empty() ? before : c.status);
        EXPECT_EQ(ctrl->nodeProcessBar.Get()->activeSelf(), c.bar);
        EXPECT_EQ(ctrl->textLoadingSpeed_go.Get()->activeSelf(), c.speed);
        // A state that sets no text leaves the dots as they were, so there is nothing to compare.
        if (!c.status.empty()) {
            // The map holds the labels whose endings are being animated, by instance id. A text
            // that should stand still must have no entry.
            EXPECT_EQ(ctrl->mOriginalMap.contains(ctrl->textLoadingDescribe.Get()->GetInstanceID()), c.dots);
        }
    }
}

TEST_F(UpdatePanelTest, TheLastThreeCharactersAppearOneByOne) {
    UIResUpdateCtrl* ctrl = Open();
    ctrl->setText(ctrl->textLoadingDescribe.Get(), "加载中...");
    std::vector<std::string> seen;
    // Half a second moves the animation by one character; the cycle has four looks, so the fifth
    // frame equals the first.
    for (int i = 0; i < 5; ++i) {
        Frame(0.5f);
        seen.push_back(Text(ctrl->textLoadingDescribe));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"加载中", "加载中.", "加载中..", "加载中...", "加载中"}));
    ctrl->setText(ctrl->textLoadingDescribe.Get(), "ab");  // too short to animate
    Frame(0.5f);
    EXPECT_EQ(Text(ctrl->textLoadingDescribe), "ab");
}

TEST_F(UpdatePanelTest, WithoutAVideoThePanelKeepsItsImageAndTheResetButtonFollowsTheSwitch) {
    UIResUpdateCtrl* ctrl = Open(true);
    // Video mode was asked for, but with no video to play the still image stays up.
    EXPECT_TRUE(ctrl->vidoeImgNode.Get()->activeSelf());
    EXPECT_EQ(Text(ctrl->textResetCache), "B8:{0}");
    EXPECT_EQ(Text(ctrl->textEarPhone), "B35:{0}");
    ctrl->SetButtonRestCacheIsShow(true);
    EXPECT_FALSE(ctrl->buttonResetCache.Get()->activeSelf());  // no debug configuration
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"show_clear_cache_btn":true})")));
    // The switch is read when the button is asked for, so loading the configuration alone does not
    // reveal it.
    ctrl->SetButtonRestCacheIsShow(true);
    EXPECT_TRUE(ctrl->buttonResetCache.Get()->activeSelf());
}

}  // namespace
