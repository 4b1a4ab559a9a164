#pragma once
// The built-in "GameBase/UICanvas" template the UI root is made from: the canvas with its scaler and
// scaler adjustment, the GUI root "GUIRoot" with its "SafeArea", the UI camera and the event system.

#include "engine/core/SceneObject.h"

namespace YarvGame::UI {

class BuiltInCanvas {
public:
    // Registers the interface component types, restores the template and enters it among the built-in
    // resources; an already registered live template is kept. nullptr (logged) when it cannot be read.
    static engine::SceneObject* Register();
    // The template's text.
    static const char* Json();
};

}  // namespace YarvGame::UI
