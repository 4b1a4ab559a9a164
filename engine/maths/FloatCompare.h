#pragma once
// The engine's float comparison: equal within a millionth of the larger magnitude, or within a few of the
// smallest subnormal steps near zero (so that compared with 0 only 0 and the tiniest values pass).

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

inline bool Approximately(float a, float b) {
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(0.000001f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

}  // namespace engine
