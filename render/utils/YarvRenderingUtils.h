#pragma once
// Material switches shared by the game's renderers.

namespace engine {
class Material;
}

namespace YarvGame::Runtime::Rendering {

class YarvRenderingUtils {
public:
    // "_SkipTAA" 0 marks the material's pixels for temporal anti-aliasing to leave alone, 1 leaves them
    // unmarked; materials whose shader has no such property are left as they are.
    static void EnableSkipTAA(engine::Material* material, bool enable);
    // Brings the stencil properties in line with "_SkipTAA"; a value other than 0 or 1 is left to the
    // material's author.
    static void SetupSkipTAAProperties(engine::Material* material);
};

}  // namespace YarvGame::Runtime::Rendering
