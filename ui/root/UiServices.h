#pragma once
// What the interface root reaches of classes that later folders build: the device's resolution
// levels and the dynamic-resolution edge-offset event, the overlay material, the alpha mask, the
// panel tweens and the gesture package. Each is an interface its own folder implements; an empty
// slot means the feature is not in this build and the caller does without it.

#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame {

class IDeviceResolution {
public:
    virtual ~IDeviceResolution() = default;
    // Applies a render resolution level fitted to the raw display (and stores it as the reference).
    virtual void ResolutionLevel(int width, int height) = 0;
    // The dynamic-resolution singleton's edge-offset event; nullptr while that singleton is absent.
    virtual engine::UiEvent<>* AdapterSafeAreaChange() = 0;
};

// A mask component that owns the material of the graphics under it.
class IAlphaMask {
public:
    virtual ~IAlphaMask() = default;
    virtual void SetGraphicMaterial(engine::Graphic* graphic, engine::Material* material) = 0;
};

// A panel enter or leave tween; Init plays the enter animation where it is set to play by itself.
class IPanelTween {
public:
    virtual ~IPanelTween() = default;
    virtual void Init() = 0;
};

class IUiExtras {
public:
    virtual ~IUiExtras() = default;
    // The overlay material of the overlay shader helper; nullptr when there is none.
    virtual engine::Material* OverlayMaterial() = 0;
    // Enables or disables the gesture package's singleton component.
    virtual void EnableGestureKit(bool enabled) = 0;
};

class UiServices {
public:
    static IDeviceResolution* deviceResolution() { return deviceResolution_.get(); }
    static void SetDeviceResolution(std::shared_ptr<IDeviceResolution> r) { deviceResolution_ = std::move(r); }
    static IUiExtras* extras() { return extras_.get(); }
    // The current extras as shared, so that a provider of one of them can keep the others'.
    static std::shared_ptr<IUiExtras> sharedExtras() { return extras_; }
    static void SetExtras(std::shared_ptr<IUiExtras> e) { extras_ = std::move(e); }

private:
    static inline std::shared_ptr<IDeviceResolution> deviceResolution_;
    static inline std::shared_ptr<IUiExtras> extras_;
};

}  // namespace YarvGame
