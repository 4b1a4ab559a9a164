#pragma once
// A virtual camera that shows a weighted mix of its child virtual cameras: the virtual cameras on its
// direct children, in sibling order, the first eight of them, each with a weight of its own. The mix is
// data: what a blend would show is read from the weights.

#include <array>
#include <memory>
#include <vector>

#include "engine/render/CameraRig.h"

namespace engine {

class MixingCamera : public VirtualCamera {
public:
    static constexpr int kMaxChildren = 8;
    std::array<float, kMaxChildren> m_Weights{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

    // Child slot 0..7; outside that range a read gives 0 and a write changes nothing.
    float GetWeight(int index) const;
    void SetWeight(int index, float weight);
    // By child camera: a camera that is not among the first eight children logs a warning and reads 0.
    float GetWeight(const VirtualCamera* camera) const;
    void SetWeight(const VirtualCamera* camera, float weight);
    // The slot of a child camera, -1 when it is not one of the first eight. Allocates nothing.
    int SlotOf(const VirtualCamera* camera) const;
    // Child virtual cameras, direct children in sibling order, at most eight.
    std::vector<VirtualCamera*> ChildCameras() const;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<MixingCamera>(*this); }
};

}  // namespace engine
