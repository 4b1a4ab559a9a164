#pragma once
// A vector or transform stored as only the floats its kind needs.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace YarvGame::Toolkit {

class TightVector {
public:
    enum class DataType : int32_t {
        V1 = 0,
        V2 = 1,
        V3 = 2,
        P3Ry = 3,
        P3R3 = 4,
        P3RyS1 = 5,
        P3RyS3 = 6,
        P3R3S1 = 7,
        P3R3S3 = 8,
        P3S1 = 9,
        P3S3 = 10,
    };

    // Marks a field whose DataType the editor must not change.
    struct LockType {
        explicit constexpr LockType(DataType type) : type(type) {}
        DataType type;
    };

    static constexpr int FloatCount(DataType type) {
        constexpr int counts[] = {1, 2, 3, 4, 6, 5, 7, 7, 9, 4, 6};
        auto i = static_cast<int>(type);
        return i >= 0 && i <= 10 ? counts[i] : 0;
    }

    TightVector() = default;
    explicit TightVector(DataType type) : _t(type) {}
    // Floats beyond the kind's count are ignored.
    TightVector(DataType type, std::initializer_list<float> values);

    DataType Type() const { return _t; }
    std::span<float> Data() { return {_d.data(), static_cast<size_t>(FloatCount(_t))}; }
    std::span<const float> Data() const { return {_d.data(), static_cast<size_t>(FloatCount(_t))}; }

    glm::vec2 Vec2() const;
    glm::vec3 Vec3() const;
    glm::vec3 Pos() const { return Vec3(); }
    glm::vec3 Rot() const;
    glm::vec3 Scale() const;

private:
    DataType _t = DataType::V1;
    std::array<float, 9> _d{};
};

}  // namespace YarvGame::Toolkit
