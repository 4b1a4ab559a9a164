/*
 * Unpacks a compact float array into vectors according to its kind. Position comes first, then
 * rotation, then scale, so the offset of each part depends on which parts precede it.
 */
#include "foundation/toolkit/TightVector.h"

namespace YarvGame::Toolkit {

// Values that are not given stay zero, as the array starts out zeroed.
TightVector::TightVector(DataType type, std::initializer_list<float> values) : _t(type) {
    size_t n = 0;
    for (float v : values) {
        if (n >= static_cast<size_t>(FloatCount(type))) break;
        _d[n++] = v;
    }
}

// A single float is repeated on both axes.
glm::vec2 TightVector::Vec2() const {
    if (_t == DataType::V1) return {_d[0], _d[0]};
    return {_d[0], _d[1]};
}

glm::vec3 TightVector::Vec3() const {
    switch (_t) {
        case DataType::V1: return {_d[0], _d[0], _d[0]};
        case DataType::V2: return {_d[0], _d[1], 0.0f};
        // Covers V3 and the kinds that begin with a three-float position.
        default: return {_d[0], _d[1], _d[2]};
    }
}

// A single rotation float goes to the y axis.
glm::vec3 TightVector::Rot() const {
    switch (_t) {
        case DataType::P3Ry:
        case DataType::P3RyS1:
        case DataType::P3RyS3: return {0.0f, _d[3], 0.0f};
        case DataType::P3R3:
        case DataType::P3R3S1:
        case DataType::P3R3S3: return {_d[3], _d[4], _d[5]};
        default: return {0.0f, 0.0f, 0.0f};
    }
}

// Scale follows position and rotation: index 4 for P3RyS1 (3 + 1), 6 for P3R3S3 (3 + 3). Kinds
// without a scale give zeros, not ones.
glm::vec3 TightVector::Scale() const {
    switch (_t) {
        case DataType::P3RyS1: return glm::vec3(_d[4]);
        case DataType::P3RyS3: return {_d[4], _d[5], _d[6]};
        case DataType::P3R3S1: return glm::vec3(_d[6]);
        case DataType::P3R3S3: return {_d[6], _d[7], _d[8]};
        case DataType::P3S1: return glm::vec3(_d[3]);
        case DataType::P3S3: return {_d[3], _d[4], _d[5]};
        default: return {0.0f, 0.0f, 0.0f};
    }
}

}  // namespace YarvGame::Toolkit
