#pragma once
// A level-of-detail group: the levels a model switches between by screen size. Headless, nothing is drawn
// by level; what matters to callers is which level is forced (-1: chosen by size).

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"

namespace engine {

class LODGroup : public Component {
public:
    int32_t lodCount = 1;

    void ForceLOD(int32_t index) { forcedLevel_ = index; }
    int32_t forcedLevel() const { return forcedLevel_; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LODGroup>(*this); }

private:
    int32_t forcedLevel_ = -1;
};

}  // namespace engine
