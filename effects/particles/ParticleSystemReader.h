#pragma once
// Reads the values of a particle-system record from a byte slice, front to back, little-endian and unaligned.
//
// Running past the end of the slice throws IOException. A list's count is checked against the bytes left
// before anything is allocated for it, so a corrupt count fails the read at once instead of reserving memory
// it names. A negative count of curve keys reads as no keys; a negative count of gradient keys throws
// OverflowException.
//
// The `Read<Type>` operations return a new value. `ReadInto` fills a value that already exists, reusing the
// storage of its lists, and is all or nothing: the value's whole extent in the slice is measured first, so
// a value that does not fit is left as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Color.h"
#include "engine/maths/Curve.h"
#include "engine/maths/Gradient.h"
#include "engine/particles/ParticleTypes.h"

namespace YarvGame::Effects {

class ParticleSystemReader {
public:
    // The bytes are read where they are, not copied: they must outlive the reader.
    explicit ParticleSystemReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ReadBool();
    int16_t ReadShort();
    int32_t ReadInt();
    uint32_t ReadUInt32();
    float ReadFloat();
    glm::vec2 ReadVector2();
    glm::vec3 ReadVector3();
    engine::Color ReadColor();
    engine::Keyframe ReadKeyframe();
    // None when the curve's present flag is off.
    std::optional<engine::AnimationCurve> ReadAnimationCurve();
    engine::MinMaxCurve ReadMinMaxCurve();
    engine::GradientColorKey ReadGradientColorKey();
    engine::GradientAlphaKey ReadGradientAlphaKey();
    engine::Gradient ReadGradient();
    // A gradient whose present flag is off is read as a new default gradient.
    engine::MinMaxGradient ReadMinMaxGradient();
    engine::Burst ReadBurst();

    void ReadInto(bool& value) { value = ReadBool(); }
    void ReadInto(int32_t& value) { value = ReadInt(); }
    void ReadInto(uint32_t& value) { value = ReadUInt32(); }
    void ReadInto(float& value) { value = ReadFloat(); }
    void ReadInto(glm::vec2& value) { value = ReadVector2(); }
    void ReadInto(glm::vec3& value) { value = ReadVector3(); }
    void ReadInto(engine::Color& value) { value = ReadColor(); }
    void ReadInto(std::optional<engine::AnimationCurve>& value);
    void ReadInto(engine::Gradient& value);
    void ReadInto(engine::MinMaxCurve& value);
    void ReadInto(engine::MinMaxGradient& value);
    void ReadInto(engine::Burst& value);
    // Enumerations are stored as 32-bit integers; any value is kept.
    template <typename E>
        requires std::is_enum_v<E>
    void ReadInto(E& value) {
        value = static_cast<E>(ReadInt());
    }

    // A count of list elements just read, checked against what is left: throws IOException when `count`
    // elements of at least `minimumSize` bytes each cannot fit. A negative count passes as 0.
    size_t CheckCount(int32_t count, size_t minimumSize, const char* what) const;

    size_t position() const { return at_; }
    size_t remaining() const { return bytes_.size() - at_; }

private:
    // Extents of composite values starting at `at`, in bytes; they throw as a read would.
    size_t CurveExtent(size_t at) const;
    size_t MinMaxCurveExtent(size_t at) const;
    size_t GradientExtent(size_t at) const;
    size_t MinMaxGradientExtent(size_t at) const;
    int32_t PeekInt(size_t at) const;
    uint8_t PeekByte(size_t at) const;
    void Need(size_t at, size_t size) const;
    const uint8_t* Take(size_t size);
    // The composite readers once their extent is known to fit.
    void FillCurve(std::optional<engine::AnimationCurve>& value);
    void FillGradient(engine::Gradient& value);
    void FillMinMaxCurve(engine::MinMaxCurve& value);
    void FillMinMaxGradient(engine::MinMaxGradient& value);

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace YarvGame::Effects
