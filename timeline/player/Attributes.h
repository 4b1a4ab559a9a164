#pragma once
// Labels of authored fields for the authoring tool; nothing at run time reads them.

#include <string>
#include <utility>
#include <vector>

namespace YarvTimeline {

struct LabelAttribute {
    std::string Name;
    LabelAttribute() = default;
    explicit LabelAttribute(std::string name) : Name(std::move(name)) {}
};

struct PopUpStringAttribute {
    std::vector<std::string> StrArray;
    explicit PopUpStringAttribute(std::vector<std::string> strs) : StrArray(std::move(strs)) {}
};

struct EnumFlagsAttribute {};

// Bounds of a range slider; a maximum below the minimum is taken as the minimum.
struct FloatRangeSliderAttribute {
    float Min = 0;
    float Max = 0;
    FloatRangeSliderAttribute(float min, float max) : Min(min), Max(max >= min ? max : min) {}
};

struct RootTypeAttribute {};
struct SoundTypeAttribute {};

}  // namespace YarvTimeline
