#pragma once
// The built-in objects of the bubbles: the "GameBase/3DGUIRoot" template (a world-space canvas on the
// "3DUI" layer, under which every bubble lives) and the shared overlay material "Material/MatOverlay";
// also the layer names they rely on ("3DUI", and the sorting layer "TopLayer").

#include "engine/core/SceneObject.h"

namespace tools {

class BuiltInBubbleRoot {
public:
    // The layer the 3D interface draws on; named here when no layer carries the name yet.
    static constexpr int k3DUILayer = 12;

    // Names the layer and enters both among the built-in resources; what is registered already is kept.
    static engine::SceneObject* Register();
};

}  // namespace tools
