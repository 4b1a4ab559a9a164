/*
 * Turns the loader's removal notices into whole-second deadlines and asks it to unload when one
 * passes. Start subscribes only at memory level 0, and Update compares the newest deadline with
 * the clock, handling at most one a frame.
 */
#include "assets/resource/AssetBundleExtManager.h"

#include <cmath>
#include <limits>

#include "engine/time/Time.h"
#include "host/frame/StartUpCommand.h"

namespace YarvGame {

bool AssetBundleExtManager::ProvideManagerSlot() {
    return LuaFramework::StartUpCommand::ProvideManager<AssetBundleExtManager>(ManagerName);
}

void AssetBundleExtManager::SetLowDelayRemove(bool on_off) {
    if (MemoryLevel() == 0 && !mAutoCheck && delaySource_) {
        // The handler holds a handle, not a bare pointer, so a notice arriving after this manager
        // is gone does nothing.
        engine::Handle<AssetBundleExtManager> self(this);
        delaySource_->SubscribeDelayRemove([self](float deadline) {
            if (auto* me = self.Get()) me->OnDelayRemoveAssetBundle(deadline);
        });
        mAutoCheck = true;
    }
    if (mAutoCheck && !on_off && MemoryLevel() != 0) {
        if (delaySource_) delaySource_->UnsubscribeDelayRemove();
        mAutoCheck = false;
    }
}

void AssetBundleExtManager::OnDelayRemoveAssetBundle(float delayRemoveTime) {
    // Rounding up keeps the check from running early: 12.3 becomes 13. Values beyond the integer
    // range are caught first because converting them is undefined. A deadline equal to the top one
    // is not stored again.
    int32_t d;
    if (std::isinf(delayRemoveTime) && delayRemoveTime > 0)
        d = std::numeric_limits<int32_t>::min();
    else if (std::isnan(delayRemoveTime) || delayRemoveTime <= float(std::numeric_limits<int32_t>::min()))
        d = std::numeric_limits<int32_t>::min();
    else if (delayRemoveTime >= float(std::numeric_limits<int32_t>::max()))
        d = std::numeric_limits<int32_t>::max();
    else
        d = int32_t(std::ceil(delayRemoveTime));
    if (mStack.empty() || mStack.back() != d) mStack.push_back(d);
}

void AssetBundleExtManager::Update() {
    if (!mAutoCheck || mStack.empty()) return;
    if (engine::Time::realtimeSinceStartup() >= double(mStack.back())) {
        if (delaySource_) delaySource_->CheckDelayRemoveAB();
        mStack.pop_back();
    }
}

void AssetBundleExtManager::OnDestroy() {
    if (mAutoCheck && delaySource_) delaySource_->UnsubscribeDelayRemove();
    mAutoCheck = false;
}

}  // namespace YarvGame
