#pragma once
// A level-of-detail group: levels from most to least detailed, each with the screen height below which the
// next one takes over and the renderers it shows, and the level forced on it (-1: chosen by size). Nothing is
// culled headless; the group records what was set, the forced level and how often its bounds were recalculated.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace engine {

struct LOD {
    LOD() = default;
    LOD(float screenRelativeTransitionHeight, std::vector<Handle<Renderer>> renderers = {})
        : screenRelativeTransitionHeight(screenRelativeTransitionHeight), renderers(std::move(renderers)) {}
    float screenRelativeTransitionHeight = 0.0f;
    std::vector<Handle<Renderer>> renderers;
};

class LODGroup : public Component {
public:
    std::vector<LOD> GetLODs() const { return lods_; }
    void SetLODs(std::vector<LOD> lods) {
        lods_ = std::move(lods);
        ++setCount_;
    }
    int32_t lodCount() const { return static_cast<int32_t>(lods_.size()); }
    void RecalculateBounds() { ++recalculations_; }
    void ForceLOD(int32_t index) { forcedLevel_ = index; }
    int32_t forcedLevel() const { return forcedLevel_; }

    int32_t setCount() const { return setCount_; }
    int32_t recalculations() const { return recalculations_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LODGroup>(*this); }

private:
    std::vector<LOD> lods_;
    int32_t setCount_ = 0;
    int32_t recalculations_ = 0;
    int32_t forcedLevel_ = -1;
};

}  // namespace engine
