/*
 * Turns the stored bytes of particle settings (keys, curves, gradients, bursts) back into engine
 * values, moving one read position forward through the buffer. Single colours and keys are checked
 * by their fixed size. Composites are read in two passes: an extent function first walks the
 * record without moving, checking sizes and counts, then a Fill function copies the fields through
 * an unchecked Cursor, and Past moves the position over the record. The extent must come first and
 * must agree with its Fill function byte for byte, since nothing else bounds the copy. A record
 * that fails measuring throws before the target or the position changes.
 */
#include "effects/particles/ParticleSystemReader.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/common/Exceptions.h"

namespace YarvGame::Effects {

namespace {

constexpr size_t kKeyframeSize = 28;
constexpr size_t kColorKeySize = 20;
constexpr size_t kAlphaKeySize = 8;
// The mode (4 bytes) and three colours of 16 bytes each; the three optional gradients follow.
constexpr size_t kMinMaxGradientFixed = 52;
// Time, two 16-bit counts, cycle count, repeat interval and probability: 4 + 2 + 2 + 4 + 4 + 4
// bytes. The count curve follows.
constexpr size_t kBurstFixed = 20;

// On a little-endian machine a stored key, colour key and alpha key have the bytes of the value in memory,
// so they are copied whole: assembling them field by field costs a stalled load per key.
constexpr bool kStoredAsInMemory =
    std::endian::native == std::endian::little && sizeof(engine::Keyframe) == kKeyframeSize &&
    offsetof(engine::Keyframe, weightedMode) == 24 && std::is_trivially_copyable_v<engine::Keyframe> &&
    sizeof(engine::GradientColorKey) == kColorKeySize && offsetof(engine::GradientColorKey, time) == 16 &&
    std::is_trivially_copyable_v<engine::GradientColorKey> && sizeof(engine::GradientAlphaKey) == kAlphaKeySize &&
    std::is_trivially_copyable_v<engine::GradientAlphaKey>;

// The channels go through locals because C++ leaves the order of evaluating arguments open: four
// reads inside the constructor call could swap channels. One read there is fine.
engine::Color ReadColorAt(ParticleSystemReader& r) {
    const float red = r.ReadFloat();
    const float green = r.ReadFloat();
    const float blue = r.ReadFloat();
    return engine::Color(red, green, blue, r.ReadFloat());
}

[[noreturn]] void NegativeKeyCount(int32_t count, const char* what) {
    throw engine::OverflowException("negative " + std::string(what) + " count " + std::to_string(count));
}

}  // namespace

void ParticleSystemReader::PastTheEnd() { throw engine::IOException("Unable to read beyond the end of the stream."); }

engine::Color ParticleSystemReader::ReadColor() {
    Need(at_, 16);
    return ReadColorAt(*this);
}

engine::GradientColorKey ParticleSystemReader::ReadGradientColorKey() {
    Need(at_, kColorKeySize);
    engine::GradientColorKey k;
    k.color = ReadColorAt(*this);
    k.time = ReadFloat();
    return k;
}

engine::GradientAlphaKey ParticleSystemReader::ReadGradientAlphaKey() {
    Need(at_, kAlphaKeySize);
    engine::GradientAlphaKey k;
    k.alpha = ReadFloat();
    k.time = ReadFloat();
    return k;
}

// Bounds a stored count before a caller sizes anything by it; zero and negative counts both give
// 0. Dividing the bytes left, rather than multiplying the count, cannot overflow: with 100 bytes
// left and 28 per entry, 100 / 28 = 3, so a count of 4 throws.
size_t ParticleSystemReader::CheckCount(int32_t count, size_t minimumSize, const char* what) const {
    if (count <= 0) return 0;
    const size_t n = static_cast<size_t>(count);
    if (n > remaining() / minimumSize)
        throw engine::IOException(std::string(what) + " count " + std::to_string(count) + " cannot fit in the " +
                                  std::to_string(remaining()) + " bytes left");
    return n;
}

// ---- extents ----

inline size_t ParticleSystemReader::CurveExtent(size_t at) const {
    // An absent curve is its presence byte alone. A present one has that byte, two wrap modes and
    // the key count, which is why the count sits at offset 9 and the keys start at 13; two keys
    // make 13 + 2 * 28 = 69 bytes.
    if (PeekByte(at) == 0) return 1;
    const int32_t count = PeekInt(at + 9);
    // A negative count measures as no keys, matching FillCurve, whose loop then does not run.
    const size_t size = 13 + kKeyframeSize * static_cast<size_t>(count < 0 ? 0 : count);
    Need(at, size);
    return size;
}

inline size_t ParticleSystemReader::MinMaxCurveExtent(size_t at) const {
    size_t size = kMinMaxCurveFixed;
    Need(at, size);
    // Each curve's start depends on the size of those before it, so the sum so far is also the
    // offset of the next.
    for (int i = 0; i < 3; ++i) size += CurveExtent(at + size);
    return size;
}

inline size_t ParticleSystemReader::GradientExtent(size_t at) const {
    const int32_t colors = PeekInt(at + 4);
    // Unlike a curve, a gradient refuses a negative count: FillGradient casts it to size_t for a
    // resize, where -1 would become an enormous size.
    if (colors < 0) NegativeKeyCount(colors, "colour key");
    size_t size = 8 + kColorKeySize * static_cast<size_t>(colors);
    Need(at, size);
    const int32_t alphas = PeekInt(at + size);
    if (alphas < 0) NegativeKeyCount(alphas, "alpha key");
    // The alpha count lies behind the colour keys, so it is found only once their size is known.
    // Two colour and two alpha keys give 8 + 40 + 4 + 16 = 68 bytes.
    size += 4 + kAlphaKeySize * static_cast<size_t>(alphas);
    Need(at, size);
    return size;
}

inline size_t ParticleSystemReader::MinMaxGradientExtent(size_t at) const {
    size_t size = kMinMaxGradientFixed;
    Need(at, size);
    for (int i = 0; i < 3; ++i) {
        const bool present = PeekByte(at + size) != 0;
        // The presence byte belongs to this record, not to the gradient, so it is counted here;
        // with all three gradients absent the extent is 52 + 3 = 55.
        size += 1;
        if (present) size += GradientExtent(at + size);
    }
    return size;
}

// ---- composites ----

// A composite is mostly small fields, and checking each against the end again would cost as much as reading
// it: once its extent has been measured, its bytes are read unchecked.
struct ParticleSystemReader::Cursor {
    const uint8_t* at;

    const uint8_t* Take(size_t size) {
        const uint8_t* p = at;
        at += size;
        return p;
    }
    bool Bool() { return *Take(1) != 0; }
    int32_t Int() { return static_cast<int32_t>(Load32(Take(4))); }
    float Float() { return std::bit_cast<float>(Load32(Take(4))); }
    engine::Color ColorValue() {
        const float red = Float();
        const float green = Float();
        const float blue = Float();
        return engine::Color(red, green, blue, Float());
    }
    void Key(engine::Keyframe& k) {
        if constexpr (kStoredAsInMemory) {
            std::memcpy(static_cast<void*>(&k), Take(kKeyframeSize), kKeyframeSize);
        } else {
            k.time = Float();
            k.value = Float();
            k.inTangent = Float();
            k.outTangent = Float();
            k.inWeight = Float();
            k.outWeight = Float();
            k.weightedMode = static_cast<engine::WeightedMode>(Int());
        }
    }
    // The keys of a list already sized to their stored count: copied whole, or read one by one with `one`.
    template <typename K, typename One>
    void Keys(std::vector<K>& keys, One one) {
        if constexpr (kStoredAsInMemory) {
            const size_t size = keys.size() * sizeof(K);
            // An empty vector may return a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (size) std::memcpy(static_cast<void*>(keys.data()), Take(size), size);
        } else {
            for (auto& key : keys) one(key);
        }
    }
};

inline ParticleSystemReader::Cursor ParticleSystemReader::Here() const { return Cursor{bytes_.data() + at_}; }

// Moves the position over a composite. The assert compares what the Fill function consumed with
// the measured extent, so it catches a format change made in only one of the two; the position
// must not have moved since Here.
inline void ParticleSystemReader::Past(const Cursor& in, size_t extent) {
    assert(static_cast<size_t>(in.at - (bytes_.data() + at_)) == extent);
    at_ += extent;
}

engine::Keyframe ParticleSystemReader::ReadKeyframe() {
    Need(at_, kKeyframeSize);
    engine::Keyframe k;
    Cursor in = Here();
    in.Key(k);
    Past(in, kKeyframeSize);
    return k;
}

// Reads one optional curve. An absent one clears what the target held, and a present one replaces
// the keys of an existing curve, so a reused value keeps nothing from its last record.
inline void ParticleSystemReader::FillCurve(Cursor& in, std::optional<engine::AnimationCurve>& value) {
    if (!in.Bool()) {
        value.reset();
        return;
    }
    if (value)
        value->ClearKeys();
    else
        value.emplace();
    value->preWrapMode = static_cast<engine::WrapMode>(in.Int());
    value->postWrapMode = static_cast<engine::WrapMode>(in.Int());
    const int32_t count = in.Int();
    // Stored keys may come in any order: placing each in turn would cost time quadratic in their count.
    for (int32_t i = 0; i < count; ++i) in.Key(value->EmplaceKey());
    value->SortKeys();
}

inline void ParticleSystemReader::FillGradient(Cursor& cursor, engine::Gradient& value) {
    Cursor in = cursor;
    value.mode = static_cast<engine::GradientMode>(in.Int());
    // The cast relies on GradientExtent having run over the same bytes: it has ruled out negative
    // counts and checked that the keys are there.
    value.colorKeys.resize(static_cast<size_t>(in.Int()));
    in.Keys(value.colorKeys, [&in](engine::GradientColorKey& key) {
        key.color = in.ColorValue();
        key.time = in.Float();
    });
    value.alphaKeys.resize(static_cast<size_t>(in.Int()));
    in.Keys(value.alphaKeys, [&in](engine::GradientAlphaKey& key) {
        key.alpha = in.Float();
        key.time = in.Float();
    });
    cursor = in;
}

inline void ParticleSystemReader::FillMinMaxCurve(Cursor& cursor, engine::MinMaxCurve& value) {
    // A copy the compiler keeps in a register, where stores to the value cannot touch it.
    Cursor in = cursor;
    FillMinMaxCurveFixed(in.Take(kMinMaxCurveFixed), value);
    FillCurve(in, value.curveMin);
    FillCurve(in, value.curveMax);
    // The second and third stored curves go to the same field, so the third decides, even when it
    // is absent and clears what the second gave.
    FillCurve(in, value.curveMax);
    // Hands the advanced position back; without this the caller would read the same bytes again.
    cursor = in;
}

inline void ParticleSystemReader::FillMinMaxGradient(Cursor& cursor, engine::MinMaxGradient& value) {
    Cursor in = cursor;
    value.mode = static_cast<engine::MinMaxGradientMode>(in.Int());
    value.colorMin = in.ColorValue();
    value.colorMax = in.ColorValue();
    value.SetColor(in.ColorValue());
    // Stored as `gradient`, `gradientMax`, `gradientMin`; the first two are one value, which a record that
    // leaves out both times resets once. True when the gradient is left as a new default one.
    auto fill = [&in](std::optional<engine::Gradient>& gradient, bool isDefault) {
        const bool present = in.Bool();
        if (!gradient) {
            gradient.emplace();
            isDefault = true;
        }
        if (present) {
            FillGradient(in, *gradient);
            return false;
        }
        if (!isDefault) gradient->Reset();
        return true;
    };
    // With both records absent, an existing gradient is reset by the first call and left alone by
    // the second, while a missing one is created and not reset at all. If only the first is
    // present, the second call gets false and resets what was just read.
    const bool maxIsDefault = fill(value.gradientMax, false);
    fill(value.gradientMax, maxIsDefault);
    fill(value.gradientMin, false);
    cursor = in;
}

void ParticleSystemReader::ReadInto(std::optional<engine::AnimationCurve>& value) {
    const size_t extent = CurveExtent(at_);
    Cursor in = Here();
    FillCurve(in, value);
    Past(in, extent);
}

void ParticleSystemReader::ReadInto(engine::Gradient& value) {
    const size_t extent = GradientExtent(at_);
    Cursor in = Here();
    FillGradient(in, value);
    Past(in, extent);
}

void ParticleSystemReader::ReadCurvesInto(engine::MinMaxCurve& value) {
    const size_t extent = MinMaxCurveExtent(at_);
    Cursor in = Here();
    FillMinMaxCurve(in, value);
    Past(in, extent);
}

void ParticleSystemReader::ReadInto(engine::MinMaxGradient& value) {
    const size_t extent = MinMaxGradientExtent(at_);
    Cursor in = Here();
    FillMinMaxGradient(in, value);
    Past(in, extent);
}

void ParticleSystemReader::ReadInto(engine::Burst& value) {
    Need(at_, kBurstFixed);
    // The fixed part and the count curve are measured together, before the first field is written,
    // so a burst cut off inside its curve leaves the target as it was.
    const size_t extent = kBurstFixed + MinMaxCurveExtent(at_ + kBurstFixed);
    Cursor in = Here();
    value.time = in.Float();
    const uint8_t* counts = in.Take(4);
    // The counts are signed 16-bit values, low byte first, put together byte by byte so that the
    // machine's byte order does not matter: 2C 01 gives 300, FF FF gives -1.
    value.SetMinCount(static_cast<int16_t>(uint16_t(counts[0]) | uint16_t(counts[1]) << 8));
    value.SetMaxCount(static_cast<int16_t>(uint16_t(counts[2]) | uint16_t(counts[3]) << 8));
    value.cycleCount = in.Int();
    value.repeatInterval = in.Float();
    value.probability = in.Float();
    FillMinMaxCurve(in, value.count);
    Past(in, extent);
}

// The by-value readers start from a fresh value and use the matching ReadInto, so both ways share
// one format. Here an empty result means that the record marks its curve as absent, not that
// reading failed.
std::optional<engine::AnimationCurve> ParticleSystemReader::ReadAnimationCurve() {
    std::optional<engine::AnimationCurve> value;
    ReadInto(value);
    return value;
}

engine::Gradient ParticleSystemReader::ReadGradient() {
    engine::Gradient value;
    ReadInto(value);
    return value;
}

engine::MinMaxCurve ParticleSystemReader::ReadMinMaxCurve() {
    engine::MinMaxCurve value;
    ReadInto(value);
    return value;
}

engine::MinMaxGradient ParticleSystemReader::ReadMinMaxGradient() {
    engine::MinMaxGradient value;
    ReadInto(value);
    return value;
}

engine::Burst ParticleSystemReader::ReadBurst() {
    engine::Burst value;
    ReadInto(value);
    return value;
}

}  // namespace YarvGame::Effects
