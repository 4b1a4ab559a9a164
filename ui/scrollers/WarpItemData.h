#pragma once
// One slot of a recycling list: a data index and the pooled item object bound to it, if any.

#include <cstdint>

#include "assets/pool/PoolCtrl.h"
#include "engine/core/Object.h"

namespace YarvGame::UI {

struct WarpItemData {
    int32_t Index = 0;
    // None while the slot has no object.
    engine::Handle<YarvGame::PoolCtrl> ItemPoolCtrl;
    // The bound item is initialised again on the next frame.
    bool DirtyFlag = false;
};

}  // namespace YarvGame::UI
