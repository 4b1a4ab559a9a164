#pragma once
// Marks an object that some tracks leave alone: with the Path flag the game's path track does not move it.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvTimeline {

enum class TrackMaskEnum : int32_t { None = 0, Path = 1 };

class TrackMask : public engine::Component {
public:
    TrackMask() = default;
    TrackMask(const TrackMask&) = default;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TrackMask>(*this); }

    TrackMaskEnum mask = TrackMaskEnum::None;
    bool Has(TrackMaskEnum flag) const { return (int32_t(mask) & int32_t(flag)) == int32_t(flag); }

    static void RegisterComponent(engine::ComponentRegistry& registry);
};

}  // namespace YarvTimeline
