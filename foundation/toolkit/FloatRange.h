#pragma once
// A range value of authored fields: two floats, lower bound first.

namespace YarvTimeline {

struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

}  // namespace YarvTimeline
