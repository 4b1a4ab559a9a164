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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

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

    // The primitives are inline: a record is mostly primitives, and each is a bounds check and a load.
    bool ReadBool() { return *Take(1) != 0; }
    int16_t ReadShort() {
        const uint8_t* p = Take(2);
        return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
    }
    int32_t ReadInt() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32() { return Load32(Take(4)); }
    float ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
    glm::vec2 ReadVector2() {
        const uint8_t* p = Take(8);
        return {std::bit_cast<float>(Load32(p)), std::bit_cast<float>(Load32(p + 4))};
    }
    glm::vec3 ReadVector3() {
        const uint8_t* p = Take(12);
        return {std::bit_cast<float>(Load32(p)), std::bit_cast<float>(Load32(p + 4)),
                std::bit_cast<float>(Load32(p + 8))};
    }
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
    // Most min-max curves of a record are constants, all three curves absent: those take one check, here.
    void ReadInto(engine::MinMaxCurve& value) {
        if (remaining() >= kMinMaxCurveFixed + 3) {
            const uint8_t* p = bytes_.data() + at_;
            if ((p[kMinMaxCurveFixed] | p[kMinMaxCurveFixed + 1] | p[kMinMaxCurveFixed + 2]) == 0) {
                FillMinMaxCurveFixed(p, value);
                value.curveMin.reset();
                value.curveMax.reset();
                at_ += kMinMaxCurveFixed + 3;
                return;
            }
        }
        ReadCurvesInto(value);
    }
    void ReadInto(engine::MinMaxGradient& value);
    void ReadInto(engine::Burst& value);
    // Enumerations are stored as 32-bit integers; any value is kept.
    template <typename E>
    requires std::is_enum_v<E>
    void ReadInto(E& value) { value = static_cast<E>(ReadInt()); }

    // A count of list elements just read, checked against what is left: throws IOException when `count`
    // elements of at least `minimumSize` bytes each cannot fit. A negative count passes as 0.
    size_t CheckCount(int32_t count, size_t minimumSize, const char* what) const;

    size_t position() const { return at_; }
    size_t remaining() const { return bytes_.size() - at_; }

private:
    // Inline, defined where they are used (the reader's own file), so that they are inlined into each other
    // there. Extents of composite values starting at `at`, in bytes; they throw as a read would.
    inline size_t CurveExtent(size_t at) const;
    inline size_t MinMaxCurveExtent(size_t at) const;
    inline size_t GradientExtent(size_t at) const;
    inline size_t MinMaxGradientExtent(size_t at) const;
    int32_t PeekInt(size_t at) const {
        Need(at, 4);
        return static_cast<int32_t>(Load32(bytes_.data() + at));
    }
    uint8_t PeekByte(size_t at) const {
        Need(at, 1);
        return bytes_[at];
    }
    void Need(size_t at, size_t size) const {
        if (at > bytes_.size() || size > bytes_.size() - at) PastTheEnd();
    }
    const uint8_t* Take(size_t size) {
        // The position never passes the end, so one comparison does.
        if (size > bytes_.size() - at_) PastTheEnd();
        const uint8_t* p = bytes_.data() + at_;
        at_ += size;
        return p;
    }
    [[noreturn]] static void PastTheEnd();
    static uint32_t Load32(const uint8_t* p) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        } else {
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    }
    // The composite readers once their extent is known to fit: they read through a cursor that checks
    // nothing, which is then the reader's new position.
    struct Cursor;
    [[gnu::always_inline]] static inline void FillCurve(Cursor& in, std::optional<engine::AnimationCurve>& value);
    [[gnu::always_inline]] static inline void FillGradient(Cursor& in, engine::Gradient& value);
    [[gnu::always_inline]] static inline void FillMinMaxCurve(Cursor& in, engine::MinMaxCurve& value);
    // The bytes of a min-max curve before its curves.
    static constexpr size_t kMinMaxCurveFixed = 20;
    static void FillMinMaxCurveFixed(const uint8_t* p, engine::MinMaxCurve& value) {
        // `constant` and `constantMax` are one value, and so are `curve` and `curveMax`: the later one decides.
        value.SetConstant(std::bit_cast<float>(Load32(p)));
        value.constantMin = std::bit_cast<float>(Load32(p + 4));
        value.constantMax = std::bit_cast<float>(Load32(p + 8));
        value.curveMultiplier = std::bit_cast<float>(Load32(p + 12));
        value.mode = static_cast<engine::CurveMode>(static_cast<int32_t>(Load32(p + 16)));
    }
    [[gnu::always_inline]] static inline void FillMinMaxGradient(Cursor& in, engine::MinMaxGradient& value);
    // ReadInto for a min-max curve with any of its curves, or one that may not fit.
    void ReadCurvesInto(engine::MinMaxCurve& value);
    // A cursor at the position, and the position after a value of `extent` bytes that it read.
    inline Cursor Here() const;
    inline void Past(const Cursor& in, size_t extent);

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace YarvGame::Effects
