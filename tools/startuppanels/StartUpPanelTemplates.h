#pragma once
// The start-up panels' templates for tests and the demo: the logo panel, the local message box, the
// resource update panel and the blurred background among the built-in resources, and the waiting overlay, which the
// game takes from its bundles and a test serves through its loader.

#include "engine/core/SceneObject.h"

namespace YarvGame::StartUp {

class StartUpPanelTemplates {
public:
    // A new "UI_Logo_Canvas" template: "Node_Text" (background, logo, title, announcement, anti-addiction
    // and copyright lines, all but the background off), "Node_Image" (a full-screen background),
    // "Node_Video" (a video player) and the black curtain "Image_Fade" on top.
    static engine::SceneObject* MakeLogoCanvas();
    // Makes the four built-in templates (once; live ones are kept) and enters them among the built-in
    // resources.
    static void RegisterBuiltIn();
    // A new "UI_NetConnecting_Panel" template: a root with "Image_BG" (a canvas group, "Image/Text" under
    // it) and "Button_Recover".
    static engine::SceneObject* MakeNetConnectingPanel();
    // A new background template with `images` raw images under one rectangular mask.
    static engine::SceneObject* MakeBlurBackground(int images = 3);
};

}  // namespace YarvGame::StartUp
