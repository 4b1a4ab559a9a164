// The immediate-mode pass's buttons and draggable windows.

#include <gtest/gtest.h>

#include "engine/ui/ImmediateGui.h"

using engine::Gui;
using engine::Rect;

namespace {

struct Chooser : engine::IGuiDrawer {
    Rect area{100, 100, 500, 200};
    bool draggable = true;
    int oks = 0;
    void OnGUI() override {
        // The returned rectangle is stored back into area, which is how a drag in one pass becomes
        // the window's place in the next; without the assignment the window would be drawn at 100,
        // 100 again.
        area = Gui::Window(
            7, area,
            [this](int) {
                if (Gui::Button({50, 150, 100, 30}, "OK", Gui::ButtonStyle())) ++oks;
                if (draggable) Gui::DragWindow();
            },
            "Title", Gui::WindowStyle());
    }
};

TEST(ImmediateGuiTest, ButtonsReportTheirClickOnceAndWindowsMoveOnlyWhenDraggable) {
    Gui::Reset();
    Chooser chooser;
    Gui::AddDrawer(&chooser);
    Gui::RunPass();
    ASSERT_EQ(Gui::Drawn().size(), 2u);
    EXPECT_EQ(Gui::Drawn()[0].kind, Gui::Kind::Window);
    EXPECT_EQ(Gui::Drawn()[0].text, "Title");
    EXPECT_EQ(Gui::Drawn()[0].window, -1);
    EXPECT_EQ(Gui::Drawn()[1].kind, Gui::Kind::Button);
    EXPECT_EQ(Gui::Drawn()[1].window, 7) << "drawn inside the window, in its coordinates";
    EXPECT_EQ(Gui::Drawn()[1].rect.x, 50);

    // Both inputs wait for the next pass. There the OK button returns true once and the window
    // goes from (100, 100) by (30, -20) to (130, 80).
    Gui::Click("OK");
    Gui::Drag(7, 30, -20);
    Gui::RunPass();
    EXPECT_EQ(chooser.oks, 1);
    EXPECT_TRUE(Gui::Drawn()[1].value);
    EXPECT_EQ(chooser.area.x, 130);
    EXPECT_EQ(chooser.area.y, 80);
    EXPECT_EQ(Gui::Drawn()[0].rect.x, 130);
    Gui::RunPass();
    EXPECT_EQ(chooser.oks, 1) << "a click is used up by its pass";
    EXPECT_EQ(chooser.area.x, 130) << "the new place stays";

    // The same drag is sent again, but the window body now skips DragWindow, so x stays at 130
    // instead of reaching 160.
    chooser.draggable = false;
    Gui::Drag(7, 30, 0);
    Gui::RunPass();
    EXPECT_EQ(chooser.area.x, 130);
    // The drawer was registered by the address of a local, so it is taken out before that local
    // ends.
    Gui::RemoveDrawer(&chooser);
    Gui::Reset();
}

}  // namespace
