#pragma once
// The built-in "GameBase/UICanvas" template the UI root is made from: the canvas with its scaler and
// scaler adjustment, the GUI root "GUIRoot" (also the
// scaler adjustment's UI root) with its "SafeArea", the UI camera and the event system.

#include "engine/core/SceneObject.h"

namespace YarvGame::UI {

class BuiltInCanvas {
public:
    // Registers the interface component types, restores the template and enters it among the built-in
    // resources; an already registered live template is kept. nullptr (logged) when it cannot be read.
    // Also enters the effect clipping mask's stencil material ("Material/UI_PSMask") when it is missing.
    static engine::SceneObject* Register();
    // The template's text.
    static const char* Json();
};

}  // namespace YarvGame::UI
