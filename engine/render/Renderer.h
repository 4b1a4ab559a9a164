#pragma once
// A stand-in for the renderer's visibility messages: a renderer is visible while at least one camera
// sees it. The render code (and tests) report per camera; the first camera to see it sends
// OnBecameVisible, the last one to lose it OnBecameInvisible, to the enabled components on the object
// that implement IVisibilityReceiver.

#include <set>

#include "engine/core/Component.h"

namespace engine {

class IVisibilityReceiver {
public:
    virtual ~IVisibilityReceiver() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

class Renderer : public Component {
public:
    bool isVisible() const { return !cameras_.empty(); }
    // Camera `cameraId` sees (or no longer sees) this renderer.
    void ReportVisibility(int cameraId, bool visible);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Renderer>(); }

private:
    std::set<int> cameras_;
};

}  // namespace engine
