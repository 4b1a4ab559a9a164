#pragma once
// The facade manager "ABExtensionManager". On devices at the lowest memory level it listens to the
// bundle loader's delayed-removal notices and has the loader unload the waiting bundles as soon as their
// deadlines (whole seconds of real time since start-up) pass, instead of at the next scene change.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/frame/Base.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

// The loader's side of delayed removal.
class IDelayRemoveSource {
public:
    virtual ~IDelayRemoveSource() = default;
    // The handler gets each delayed bundle's removal deadline in seconds of real time since start-up.
    virtual void SubscribeDelayRemove(std::function<void(float deadline)> handler) = 0;
    virtual void UnsubscribeDelayRemove() = 0;
    // Unloads every delayed bundle whose deadline has passed and that nothing refers to.
    virtual void CheckDelayRemoveAB() = 0;
};

class AssetBundleExtManager : public LuaFramework::Manager {
public:
    static inline const char* const ManagerName = "ABExtensionManager";

    static void SetDelayRemoveSource(std::shared_ptr<IDelayRemoveSource> source) { delaySource_ = std::move(source); }
    // The device's memory level, 0 the lowest; asked afresh on every decision.
    // The device's memory level (0: low); empty: 1.
    static inline engine::Slot<int32_t()> memoryLevel{"AssetBundleExtManager.memoryLevel", "yarv_platform_device"};

    // Gives the facade's "ABExtensionManager" slot to this manager.
    static bool ProvideManagerSlot();

    AssetBundleExtManager() = default;
    AssetBundleExtManager(const AssetBundleExtManager&) = delete;

    void Start() override { SetLowDelayRemove(false); }
    void Update() override;
    void OnDestroy() override;

    void SetLowDelayRemove(bool on_off);
    void OnDelayRemoveAssetBundle(float delayRemoveTime);

    bool AutoCheck() const { return mAutoCheck; }
    const std::vector<int32_t>& Deadlines() const { return mStack; }

private:
    static int32_t MemoryLevel() { return memoryLevel ? memoryLevel() : 1; }

    static inline std::shared_ptr<IDelayRemoveSource> delaySource_;

    bool mAutoCheck = false;
    std::vector<int32_t> mStack;  // back() is the top
};

}  // namespace YarvGame
