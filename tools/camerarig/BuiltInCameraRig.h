#pragma once
// The built-in "GameBase/CameraRig" template the camera module is made from: the camera brain, a
// virtual camera, the character light, the real camera with its black screen, and the UI camera.

#include "engine/core/SceneObject.h"

namespace tools {

class BuiltInCameraRig {
public:
    static constexpr const char* kPath = "GameBase/CameraRig";
    // Registers the render component types, restores the template and enters it among the built-in
    // resources; an already registered live template is kept. nullptr (logged) when it cannot be read.
    static engine::SceneObject* Register();
};

}  // namespace tools
