/*
 * Decodes particle values from a byte slice by moving one cursor, `at_`, forward through it.
 * Composite values take two passes. An extent function first walks the bytes without moving the
 * cursor and throws if they do not fit; then a fill function reads them into the target. The two
 * passes must agree on the layout byte for byte, so a change to one needs the same change in the
 * other. The operations that return a new value build a default one and pass it to `ReadInto`.
 */
#include "effects/particles/ParticleSystemReader.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/common/Exceptions.h"

namespace YarvGame::Effects {

namespace {

// Sizes in the record, in bytes. A curve key is six floats and an int, 28. A colour key is four
// floats and a time, 20. A min-max curve opens with four floats and a mode, 20, and a min-max
// gradient with a mode and three colours, 4 + 48 = 52.
constexpr size_t kKeyframeSize = 28;
constexpr size_t kColorKeySize = 20;
constexpr size_t kAlphaKeySize = 8;
constexpr size_t kMinMaxCurveFixed = 20;
constexpr size_t kMinMaxGradientFixed = 52;
constexpr size_t kBurstFixed = 20;

// On a little-endian machine a stored key, colour key and alpha key have the bytes of the value in memory,
// so they are copied whole: assembling them field by field costs a stalled load per key.
constexpr bool kStoredAsInMemory =
    std::endian::native == std::endian::little && sizeof(engine::Keyframe) == kKeyframeSize &&
    offsetof(engine::Keyframe, weightedMode) == 24 && std::is_trivially_copyable_v<engine::Keyframe> &&
    sizeof(engine::GradientColorKey) == kColorKeySize && offsetof(engine::GradientColorKey, time) == 16 &&
    std::is_trivially_copyable_v<engine::GradientColorKey> && sizeof(engine::GradientAlphaKey) == kAlphaKeySize &&
    std::is_trivially_copyable_v<engine::GradientAlphaKey>;

// The first three channels go into locals because C++ leaves the order of constructor arguments
// open; only one read may stay in the call.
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

glm::vec2 ParticleSystemReader::ReadVector2() {
    // Asks for all 8 bytes at once, so a short slice throws before the cursor moves rather than
    // after x has been taken.
    Need(at_, 8);
    const float x = ReadFloat();
    return {x, ReadFloat()};
}

glm::vec3 ParticleSystemReader::ReadVector3() {
    Need(at_, 12);
    const float x = ReadFloat();
    const float y = ReadFloat();
    return {x, y, ReadFloat()};
}

engine::Color ParticleSystemReader::ReadColor() {
    Need(at_, 16);
    return ReadColorAt(*this);
}

inline void ParticleSystemReader::ReadKeyInto(engine::Keyframe& k) {
    // Both branches consume 28 bytes. The copy depends on the layout checks in
    // `kStoredAsInMemory`; the other branch keeps the stored order on machines where those fail.
    if constexpr (kStoredAsInMemory) {
        std::memcpy(static_cast<void*>(&k), Take(kKeyframeSize), kKeyframeSize);
    } else {
        Need(at_, kKeyframeSize);
        k.time = ReadFloat();
        k.value = ReadFloat();
        k.inTangent = ReadFloat();
        k.outTangent = ReadFloat();
        k.inWeight = ReadFloat();
        k.outWeight = ReadFloat();
        k.weightedMode = static_cast<engine::WeightedMode>(ReadInt());
    }
}

engine::Keyframe ParticleSystemReader::ReadKeyframe() {
    engine::Keyframe k;
    ReadKeyInto(k);
    return k;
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

size_t ParticleSystemReader::CheckCount(int32_t count, size_t minimumSize, const char* what) const {
    if (count <= 0) return 0;
    const size_t n = static_cast<size_t>(count);
    // Dividing instead of multiplying keeps a huge count from overflowing. With 100 bytes left and
    // a minimum of 43, 100 / 43 is 2, so a count of 3 throws.
    if (n > remaining() / minimumSize)
        throw engine::IOException(std::string(what) + " count " + std::to_string(count) + " cannot fit in the " +
                                  std::to_string(remaining()) + " bytes left");
    return n;
}

// ---- extents ----

inline size_t ParticleSystemReader::CurveExtent(size_t at) const {
    // An absent curve is its flag byte alone.
    if (PeekByte(at) == 0) return 1;
    // The key count follows the flag and two 4-byte wrap modes, 1 + 8 = 9. The fixed part
    // therefore ends at 13, and a curve with two keys takes 13 + 56 = 69 bytes. A negative count
    // measures as none, just as the loop in `FillCurve` runs zero times for it.
    const int32_t count = PeekInt(at + 9);
    const size_t size = 13 + kKeyframeSize * static_cast<size_t>(count < 0 ? 0 : count);
    Need(at, size);
    return size;
}

inline size_t ParticleSystemReader::MinMaxCurveExtent(size_t at) const {
    size_t size = kMinMaxCurveFixed;
    Need(at, size);
    // Each curve starts where the previous one ended, so its offset is known only once that one is
    // measured. Three absent curves make the smallest total, 23.
    for (int i = 0; i < 3; ++i) size += CurveExtent(at + size);
    return size;
}

inline size_t ParticleSystemReader::GradientExtent(size_t at) const {
    const int32_t colors = PeekInt(at + 4);
    // Rejected here because `FillGradient` casts the count straight to an unsigned size, where -1
    // would become an enormous resize.
    if (colors < 0) NegativeKeyCount(colors, "colour key");
    size_t size = 8 + kColorKeySize * static_cast<size_t>(colors);
    // The colour keys must fit before the alpha count behind them can be located. Two keys of each
    // kind give 8 + 40 + 4 + 16 = 68 bytes.
    Need(at, size);
    const int32_t alphas = PeekInt(at + size);
    if (alphas < 0) NegativeKeyCount(alphas, "alpha key");
    size += 4 + kAlphaKeySize * static_cast<size_t>(alphas);
    Need(at, size);
    return size;
}

inline size_t ParticleSystemReader::MinMaxGradientExtent(size_t at) const {
    size_t size = kMinMaxGradientFixed;
    Need(at, size);
    for (int i = 0; i < 3; ++i) {
        const bool present = PeekByte(at + size) != 0;
        // The present flag belongs to this record and not to the gradient, so it is counted here
        // and `GradientExtent` starts after it.
        size += 1;
        if (present) size += GradientExtent(at + size);
    }
    return size;
}

// ---- composites ----

inline void ParticleSystemReader::FillCurve(std::optional<engine::AnimationCurve>& value) {
    // An off flag empties the target, dropping any curve it held before.
    if (!ReadBool()) {
        value.reset();
        return;
    }
    if (value)
        value->ClearKeys();
    else
        value.emplace();
    value->preWrapMode = static_cast<engine::WrapMode>(ReadInt());
    value->postWrapMode = static_cast<engine::WrapMode>(ReadInt());
    const int32_t count = ReadInt();
    // Stored keys may come in any order: placing each in turn would cost time quadratic in their count.
    for (int32_t i = 0; i < count; ++i) ReadKeyInto(value->EmplaceKey());
    // Must follow the loop, since the keys were appended in stored order.
    value->SortKeys();
}

inline void ParticleSystemReader::FillGradient(engine::Gradient& value) {
    value.mode = static_cast<engine::GradientMode>(ReadInt());
    // Relies on `GradientExtent` having run: the count is known to be non-negative and its keys to
    // fit, so the resize is bounded by the slice.
    value.colorKeys.resize(static_cast<size_t>(ReadInt()));
    if constexpr (kStoredAsInMemory) {
        const size_t size = value.colorKeys.size() * kColorKeySize;
        if (size) std::memcpy(static_cast<void*>(value.colorKeys.data()), Take(size), size);
    } else {
        for (auto& key : value.colorKeys) key = ReadGradientColorKey();
    }
    value.alphaKeys.resize(static_cast<size_t>(ReadInt()));
    if constexpr (kStoredAsInMemory) {
        const size_t size = value.alphaKeys.size() * kAlphaKeySize;
        if (size) std::memcpy(static_cast<void*>(value.alphaKeys.data()), Take(size), size);
    } else {
        for (auto& key : value.alphaKeys) key = ReadGradientAlphaKey();
    }
}

inline void ParticleSystemReader::FillMinMaxCurve(engine::MinMaxCurve& value) {
    // `constant` and `constantMax` are one value, and so are `curve` and `curveMax`: the later one decides.
    value.SetConstant(ReadFloat());
    value.constantMin = ReadFloat();
    value.constantMax = ReadFloat();
    value.curveMultiplier = ReadFloat();
    value.mode = static_cast<engine::CurveMode>(ReadInt());
    FillCurve(value.curveMin);
    // Both stored copies must be consumed to keep the cursor in step. The second replaces the
    // first completely, so if it is absent, `curveMax` ends up empty even when the first was
    // present.
    FillCurve(value.curveMax);
    FillCurve(value.curveMax);
}

inline void ParticleSystemReader::FillMinMaxGradient(engine::MinMaxGradient& value) {
    value.mode = static_cast<engine::MinMaxGradientMode>(ReadInt());
    value.colorMin = ReadColorAt(*this);
    value.colorMax = ReadColorAt(*this);
    value.SetColor(ReadColorAt(*this));
    // Stored as `gradient`, `gradientMax`, `gradientMin`; the first two are one value.
    auto fill = [this](std::optional<engine::Gradient>& gradient) {
        // The target holds a gradient afterwards in either case; an off flag resets it, whereas an
        // absent curve leaves an empty optional.
        const bool present = ReadBool();
        if (!gradient) gradient.emplace();
        if (present)
            FillGradient(*gradient);
        else
            gradient->Reset();
    };
    fill(value.gradientMax);
    fill(value.gradientMax);
    fill(value.gradientMin);
}

void ParticleSystemReader::ReadInto(std::optional<engine::AnimationCurve>& value) {
    // Called for its throw, with the result unused. It must come before the fill, which changes
    // the target as it goes.
    CurveExtent(at_);
    FillCurve(value);
}

void ParticleSystemReader::ReadInto(engine::Gradient& value) {
    GradientExtent(at_);
    FillGradient(value);
}

void ParticleSystemReader::ReadInto(engine::MinMaxCurve& value) {
    MinMaxCurveExtent(at_);
    FillMinMaxCurve(value);
}

void ParticleSystemReader::ReadInto(engine::MinMaxGradient& value) {
    MinMaxGradientExtent(at_);
    FillMinMaxGradient(value);
}

void ParticleSystemReader::ReadInto(engine::Burst& value) {
    Need(at_, kBurstFixed);
    // The curve lies behind the 20 fixed bytes, so it is measured at that offset while the cursor
    // is still at the start. Only then is the first field of the burst touched.
    MinMaxCurveExtent(at_ + kBurstFixed);
    value.time = ReadFloat();
    value.SetMinCount(ReadShort());
    value.SetMaxCount(ReadShort());
    value.cycleCount = ReadInt();
    value.repeatInterval = ReadFloat();
    value.probability = ReadFloat();
    FillMinMaxCurve(value.count);
}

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
