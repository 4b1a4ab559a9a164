#pragma once
// The cube's modes and states and the slice-turning settings edited on the cube's parameter sets.

#include <cstdint>
#include <vector>

namespace YarvGame::Gacha {

enum class CubeMethod : int32_t { AWAIT = 1, COLLAPSE = 2 };
enum class CubeCollapseType : int32_t { COMMON = 1, SPECIAL = 2 };
enum class CubeState : int32_t {
    NONACTIVATED = 1,
    ACTIVATED = 2,
    DISTANCEACTIVATED = 3,
    COLLAPSEACTIVATED = 4,
    WAITCOLLAPSEACTIVATED = 5,
    TRIGGERCOLLAPSEACTIVATED = 6,
    COLLAPSERECOVER = 7,
    SWITCHOVER = 8,
    COLLAPSEOVER = 9,
};
enum class GachaAxisDirection : int32_t { X = 0, Y = 1, Z = 2 };

struct GachaSingleLayerRotateSetting {
    int32_t m_layer = 0;
    float m_delayTime = 0.0f;
    int32_t m_loop = 0;
    float m_pauseAngle = 0.0f;
    float m_pauseTime = 0.0f;
    float m_Speed = 0.0f;
    bool m_counterClockwise = false;
};

struct GachaAxisSetting {
    float m_axisDelay = 0.0f;
    std::vector<GachaSingleLayerRotateSetting> m_singleLayerSettings;
};

struct GachaRotateSetting {
    bool m_enableRotate = false;
    float m_awaitRotate = 0.0f;
    GachaAxisSetting m_axisYSetting;
    GachaAxisSetting m_axisXSetting;
    GachaAxisSetting m_axisZSetting;
};

// Orders slices by start delay. It never answers "equal", which the layer lists' in-place sort relies on
// only to keep equal delays apart; use it with a sort that tolerates such a comparer.
struct GachaSort {
    int32_t Compare(const GachaSingleLayerRotateSetting& x, const GachaSingleLayerRotateSetting& y) const {
        return x.m_delayTime < y.m_delayTime ? -1 : 1;
    }
    // As a strict ordering for the standard sorts.
    bool operator()(const GachaSingleLayerRotateSetting& x, const GachaSingleLayerRotateSetting& y) const {
        return Compare(x, y) < 0;
    }
};

}  // namespace YarvGame::Gacha
