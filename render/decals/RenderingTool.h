#pragma once
// What the scripts tell the render pipeline directly.

namespace YarvGame::Rendering {

class RenderingTool {
public:
    // The city's characters move under a still camera; anti-aliasing history would smear them.
    static void SetCityActorIsMoving(bool moving);
};

}  // namespace YarvGame::Rendering
