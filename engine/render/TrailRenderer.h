#pragma once
// A trail behind a moving object: how long its points live (`time`, seconds; +infinity keeps every point)
// and the clears it was given. Nothing is drawn, so there are no points to keep.

#include <memory>

#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
public:
    float time = 5.0f;
    bool emitting = true;

    // Removes every point of the trail; counted.
    void Clear() { ++clearCount_; }
    int clearCount() const { return clearCount_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<TrailRenderer>(*this); }

private:
    int clearCount_ = 0;
};

}  // namespace engine
