#pragma once
// What the graphics widgets call in the rendering features above them: one slot each, filled by their
// owners when the client is put together.

#include "engine/wiring/Slot.h"

namespace YarvGame::UIWidgets {

class GraphicsServices {
public:
    // The UI feature's full-screen mirror flip, switched on while an image flipper is open.
    static inline engine::Slot<void(bool enable)> enableFlip{"UIFeature.enableFlip", "yarv_render_ui"};
};

}  // namespace YarvGame::UIWidgets
