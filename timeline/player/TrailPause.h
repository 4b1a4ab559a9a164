#pragma once
// Freezes the trail on its object: while paused no point of it expires, and resuming gives the trail back
// the lifetime it had before the first pause.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/TrailRenderer.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvTimeline {

class TrailPause : public engine::Component {
public:
    TrailPause() = default;
    TrailPause(const TrailPause& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TrailPause>(*this); }

    engine::Handle<engine::TrailRenderer> trailRenderer;
    float originalTime = 0;
    bool pausing = false;

    void Awake() override;
    void Pause();
    void Resume();

    // Registers the component for saved object trees ("TrailPause").
    static void RegisterComponent(engine::ComponentRegistry& registry);

private:
    engine::TrailRenderer* Trail();
};

}  // namespace YarvTimeline
