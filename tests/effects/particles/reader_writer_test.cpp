/*
 * Pins the binary layout of particle records and what happens when a record is broken. Tests write
 * values with ParticleSystemWriter, cut out the used bytes with Written, and read them back with
 * ParticleSystemReader or the module-level Deserialize. Some compare with literal bytes, so that
 * the same mistake in writer and reader would still show. Records carry no field tags and a value
 * is found by its place alone, which is why many tests end by checking that nothing remains.
 * Broken input ends in an exception, and several tests also fix what the target holds afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/particles/ParticleSystemReader.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "effects/particles/ParticleSystemWriter.h"
#include "engine/common/Exceptions.h"

// Under the address sanitizer an allocation above 64 MB aborts this program, so a count that reserved the
// memory it names before checking it would not pass as a logged failure. A trapping check is reported with
// its stack, as in every test program (tests/support/sanitizer).
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its C name at start-up, so it needs C linkage
    // and must stay outside the unnamed namespace below. Nothing in this program calls it.
    return "max_allocation_size_mb=64:allocator_may_return_null=0:handle_sigill=1";
}

namespace {

using namespace engine;
using YarvGame::Effects::ParticleSystemReader;
using YarvGame::Effects::ParticleSystemSerializedMgr;
using YarvGame::Effects::ParticleSystemWriter;
using Bytes = std::vector<uint8_t>;

// GetAllBytes returns the whole buffer with its spare tail, so only the first Length() bytes are
// the record. With the tail left in, the checks for zero remaining bytes would fail, and the tests
// of records that end too early would find zeros to read on.
Bytes Written(const ParticleSystemWriter& w) {
    return Bytes(w.GetAllBytes().begin(), w.GetAllBytes().begin() + static_cast<ptrdiff_t>(w.Length()));
}

TEST(ParticleWriter, AMinMaxCurveConstantIsItsTwentyThreeBytes) {
    MinMaxCurve c;
    c.mode = CurveMode::Constant;
    c.constantMin = 0.0f;
    c.SetConstant(1.0f);
    c.curveMultiplier = 1.0f;
    ParticleSystemWriter w;
    w.Write(c);
    // Four floats (constant 1, constantMin 0, constantMax 1, multiplier 1) take 16 bytes, the mode
    // is a 4-byte integer, and three one-byte flags say that curveMin, curveMax and curve are
    // absent: 16 + 4 + 3 = 23. The constant appears twice because it is stored under both of its
    // names.
    const Bytes want = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
                        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Written(w), want);
    ParticleSystemReader r(want);
    EXPECT_EQ(r.ReadMinMaxCurve(), c);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ParticleWriter, PrimitivesAreLittleEndianAndChain) {
    ParticleSystemWriter w;
    w.Write(int32_t{-2}).Write(uint32_t{0x01020304}).Write(int16_t{-3}).Write(true).Write(false).Write(0.5f);
    w.Write(glm::vec2(1.0f, -1.0f)).Write(Color(0.0f, 0.25f, 0.5f, 1.0f));
    // The sizes are 4 + 4 + 2 + 1 + 1 + 4 for the scalars, 8 for the vector and 16 for the colour,
    // 40 bytes with no padding: the float 0.5 starts at offset 12 only because the fields before
    // it add up to that.
    const Bytes want = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFD, 0xFF, 0x01, 0x00, 0x00, 0x00,
                        0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(Written(w), want);
    ParticleSystemReader r(want);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(r.ReadShort(), -3);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_FALSE(r.ReadBool());
    EXPECT_EQ(r.ReadFloat(), 0.5f);
    EXPECT_EQ(r.ReadVector2(), glm::vec2(1.0f, -1.0f));
    EXPECT_EQ(r.ReadColor(), Color(0.0f, 0.25f, 0.5f, 1.0f));
    // All 40 bytes are used up, so even a one-byte read has to throw instead of returning false.
    EXPECT_THROW(r.ReadBool(), IOException);

    const Bytes seven = {7};
    EXPECT_TRUE(ParticleSystemReader(seven).ReadBool()) << "any non-zero byte is true";
}

TEST(ParticleWriter, TextIsUtf8AfterItsLengthInSevenBitGroups) {
    ParticleSystemWriter w;
    w.Write("粒子");
    // The prefix counts bytes, not characters: two characters of three UTF-8 bytes each give 6.
    EXPECT_EQ(Written(w), (Bytes{6, 0xE7, 0xB2, 0x92, 0xE5, 0xAD, 0x90}));

    ParticleSystemWriter longer;
    longer.Write(std::string(200, 'a'));
    // 200 needs two groups. The low seven bits are 72 (0x48), and the continuation bit makes that
    // 0xC8; the rest, 200 >> 7, is 1. Two prefix bytes and 200 letters make 202.
    ASSERT_EQ(longer.Length(), 202u);
    EXPECT_EQ(longer.GetAllBytes()[0], 0xC8);
    EXPECT_EQ(longer.GetAllBytes()[1], 0x01);

    ParticleSystemWriter bad;
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, so the text is not valid
    // UTF-8.
    EXPECT_THROW(bad.Write(std::string("\xC3\x28")), ArgumentException);
}

TEST(ParticleWriter, TheBufferGrowsWithAZeroTail) {
    ParticleSystemWriter w;
    for (int i = 0; i < 300; ++i) w.Write(true);
    EXPECT_EQ(w.Length(), 300u);
    const Bytes& all = w.GetAllBytes();
    // Without a spare tail the loop below would check no zeros at all, so the test first insists
    // that the buffer is larger than what was written.
    ASSERT_GT(all.size(), 300u);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i < 300 ? 1 : 0) << i;
}

TEST(ParticleReader, TheLaterOfTwoNamesForOneValueDecides) {
    ParticleSystemWriter w;
    // constant 1, constantMin 0, constantMax 2, multiplier, mode, curveMin none, curveMax a one-key curve,
    // curve a two-key curve.
    w.Write(1.0f).Write(0.0f).Write(2.0f).Write(1.0f).Write(CurveMode::TwoCurves).Write(false);
    // This one-key curve stands in the curveMax place and must lose to the two-key curve after it,
    // just as constantMax 2 replaces the constant 1 written first.
    w.Write(true).Write(WrapMode::Loop).Write(WrapMode::Once).Write(int32_t{1}).Write(Keyframe{0.0f, 9.0f});
    w.Write(true).Write(WrapMode::PingPong).Write(WrapMode::Loop).Write(int32_t{2});
    w.Write(Keyframe{1.0f, 3.0f, 0.5f, 0.25f, 0.1f, 0.2f, WeightedMode::Both}).Write(Keyframe{0.0f, 4.0f});
    // Then a min-max gradient: mode, colorMin, colorMax, color, and the gradients absent.
    w.Write(MinMaxGradientMode::TwoColors).Write(Color(0.1f)).Write(Color(0.2f)).Write(Color(0.3f));
    w.Write(false).Write(false).Write(false);
    const Bytes bytes = Written(w);
    ParticleSystemReader r(bytes);

    const MinMaxCurve c = r.ReadMinMaxCurve();
    EXPECT_EQ(c.constant(), 2.0f);
    EXPECT_EQ(c.constantMin, 0.0f);
    EXPECT_FALSE(c.curveMin);
    ASSERT_TRUE(c.curve());
    EXPECT_EQ(c.curve()->preWrapMode, WrapMode::PingPong);
    EXPECT_EQ(c.curve()->postWrapMode, WrapMode::Loop);
    ASSERT_EQ(c.curve()->keys().size(), 2u);
    EXPECT_EQ(c.curve()->keys()[0].value, 4.0f) << "keys are added, so they stand in time order";
    EXPECT_EQ(c.curve()->keys()[1], (Keyframe{1.0f, 3.0f, 0.5f, 0.25f, 0.1f, 0.2f, WeightedMode::Both}));

    const size_t before = r.position();
    const MinMaxGradient g = r.ReadMinMaxGradient();
    // 4 bytes of mode, three colours of 16 bytes and three absence flags: 4 + 48 + 3 = 55.
    EXPECT_EQ(r.position() - before, 55u);
    EXPECT_EQ(g.mode, MinMaxGradientMode::TwoColors);
    EXPECT_EQ(g.colorMin, Color(0.1f));
    EXPECT_EQ(g.color(), Color(0.3f));
    ASSERT_TRUE(g.gradient());
    ASSERT_TRUE(g.gradientMin);
    EXPECT_EQ(*g.gradient(), Gradient()) << "an absent gradient is read as a new one";
    EXPECT_EQ(*g.gradientMin, Gradient());
    EXPECT_EQ(g.gradientMin->colorKeys.size(), 2u);
}

// A pooled system's values are read into where they are: whatever curves and gradients they held before,
// they come out as a new value reads, constants without curves and left-out gradients new ones.
TEST(ParticleReader, AValueReadIntoOneThatHeldAnotherReadsAsANewOne) {
    // Fixed mode and three keys differ from a new gradient, which has two colour keys, so anything
    // left over from the held value shows in the comparison.
    Gradient three;
    three.mode = GradientMode::Fixed;
    three.SetKeys({{Color(0.1f), 0.0f}, {Color(0.2f), 0.5f}, {Color(0.3f), 1.0f}},
                  {{0.5f, 0.0f}, {0.25f, 0.5f}, {0.0f, 1.0f}});
    AnimationCurve rise({{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}});
    auto curves = [&](std::optional<AnimationCurve> min, std::optional<AnimationCurve> max) {
        MinMaxCurve c(5.0f);
        c.constantMin = 2.0f;
        c.mode = CurveMode::TwoCurves;
        c.curveMin = std::move(min);
        c.curveMax = std::move(max);
        return c;
    };
    auto gradients = [&](std::optional<Gradient> min, std::optional<Gradient> max) {
        MinMaxGradient g(Color(0.7f));
        g.mode = MinMaxGradientMode::TwoGradients;
        g.gradientMin = std::move(min);
        g.gradientMax = std::move(max);
        return g;
    };
    // The cases hold no curve, only a maximum, only a minimum, and both. The last maximum is
    // present but has no keys, and must not read back as absent.
    const std::vector<MinMaxCurve> curveCases = {MinMaxCurve(3.0f), curves(std::nullopt, rise),
                                                 curves(rise, std::nullopt), curves(rise, AnimationCurve())};
    const std::vector<MinMaxGradient> gradientCases = {MinMaxGradient(Color(0.4f)), gradients(std::nullopt, three),
                                                       gradients(three, std::nullopt), gradients(three, three)};
    // What a read gives: a left-out gradient is a new one.
    auto read = [](MinMaxGradient g) {
        if (!g.gradientMin) g.gradientMin.emplace();
        if (!g.gradientMax) g.gradientMax.emplace();
        return g;
    };
    // Every stored value read into every held one.
    const auto everyPair = [](const auto& cases, const auto& expected) {
        // Four cases on each side give 16 pairs, among them a value read over its own equal.
        for (const auto& held : cases)
            for (const auto& stored : cases) {
                ParticleSystemWriter w;
                w.Write(stored);
                const Bytes bytes = Written(w);
                ParticleSystemReader r(bytes);
                // Reading changes its target, so it works on a copy and the held case stays intact
                // for the next stored one.
                auto into = held;
                r.ReadInto(into);
                EXPECT_EQ(into, expected(stored));
                EXPECT_EQ(r.remaining(), 0u);
            }
    };
    // Curves are expected exactly as stored: an absent curve stays absent, even over a held one.
    // Gradients go through `read`, because an absent one comes back as a new gradient.
    everyPair(curveCases, [](const MinMaxCurve& c) { return c; });
    everyPair(gradientCases, read);
}

// Keys stored out of time order stand as AddKey one by one would put them: in time order, ties in their
// stored order.
TEST(ParticleReader, CurveKeysStoredInAnyOrderAreOrderedOnceAndStably) {
    const auto Read = [](const std::vector<Keyframe>& stored) {
        ParticleSystemWriter w;
        // The leading true marks the curve as present; without it the wrap modes and the count
        // would not be read as part of a curve.
        w.Write(true).Write(WrapMode::Clamp).Write(WrapMode::Clamp).Write(static_cast<int32_t>(stored.size()));
        for (const Keyframe& k : stored) w.Write(k);
        const Bytes bytes = Written(w);
        ParticleSystemReader r(bytes);
        return r.ReadAnimationCurve()->keys();
    };
    const std::vector<std::vector<float>> orders = {{3, 1, 2, 1, 0, 3, 2}, {5, 4, 3, 2, 1, 0}, {0, 0, 0},
                                                    {1, 0, 1, 0},          {0, 1, 2},          {2, 2, 1, 1, 1, 0}};
    for (const auto& times : orders) {
        std::vector<Keyframe> stored;
        AnimationCurve added;
        for (size_t i = 0; i < times.size(); ++i) {
            // The value records the stored position, so keys with equal times can be told apart.
            // In the first order the two keys at time 1 hold values 1 and 3 and must come out in
            // that sequence.
            stored.push_back(Keyframe{times[i], float(i)});
            added.AddKey(stored.back());
        }
        EXPECT_EQ(Read(stored), added.keys()) << "stored " << ::testing::PrintToString(times);
    }

    // A long record in falling order with pairs of ties, as a fuzzed record may hold: placing each key in
    // turn took seconds per ten thousand keys.
    constexpr int kKeys = 100000;
    std::vector<Keyframe> falling;
    // Integer division makes the pairs: keys 0 and 1 both get time 49999, and the last two both
    // get 0. These whole numbers are exact in a float, so the ties are real.
    for (int i = 0; i < kKeys; ++i) falling.push_back(Keyframe{float((kKeys - 1 - i) / 2), float(i)});
    const std::vector<Keyframe> keys = Read(falling);
    ASSERT_EQ(keys.size(), size_t(kKeys));
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        ASSERT_LE(keys[i].time, keys[i + 1].time) << i;
        if (keys[i].time == keys[i + 1].time) {
            ASSERT_LT(keys[i].value, keys[i + 1].value) << "ties keep their order";
        }
    }

    // NaN compares false with every number, so a plain less-than does not give a sort the
    // consistent order it needs. The key needs a place of its own, and the other three must still
    // be ordered around it.
    const std::vector<Keyframe> withNaN = Read({Keyframe{2, 0}, Keyframe{NAN, 1}, Keyframe{1, 2}, Keyframe{0, 3}});
    ASSERT_EQ(withNaN.size(), 4u);
    EXPECT_EQ(withNaN[0].value, 3.0f);
    EXPECT_EQ(withNaN[1].value, 2.0f);
    EXPECT_EQ(withNaN[2].value, 0.0f);
    EXPECT_TRUE(std::isnan(withNaN[3].time)) << "a key without a time goes last";
}

TEST(ParticleReader, ANegativeCurveKeyCountIsACurveWithoutKeys) {
    ParticleSystemWriter w;
    // The 42 is a marker behind the count: it is only read correctly if the -5 neither skips bytes
    // nor moves the position back.
    w.Write(true).Write(WrapMode::Clamp).Write(WrapMode::Clamp).Write(int32_t{-5}).Write(42.0f);
    const Bytes bytes = Written(w);
    ParticleSystemReader r(bytes);
    const auto curve = r.ReadAnimationCurve();
    ASSERT_TRUE(curve);
    EXPECT_TRUE(curve->keys().empty());
    EXPECT_EQ(r.ReadFloat(), 42.0f) << "reading goes on after the count";
}

TEST(ParticleReader, NegativeListCountsReadAsEmptyOrFail) {
    // A custom data stream with -3 vector components reads none and goes on to the second stream.
    ParticleSystemWriter custom;
    custom.Write(true).Write(CustomDataMode::Vector).Write(int32_t{-3}).Write(CustomDataMode::Color);
    custom.Write(MinMaxGradient(Color(0.5f)));
    const Bytes customBytes = Written(custom);
    ParticleSystemReader cr(customBytes);
    CustomDataModule m;
    ParticleSystemSerializedMgr::Deserialize(m, cr);
    EXPECT_EQ(cr.remaining(), 0u);
    EXPECT_EQ(m.GetMode(0), CustomDataMode::Vector);
    EXPECT_EQ(m.GetVector(0, 0), MinMaxCurve());
    EXPECT_EQ(m.GetColor(1).color(), Color(0.5f));

    // A negative burst count is no list the module can hold.
    ParticleSystemWriter bursts;
    // Unlike the curve keys and vector components, a negative count throws here, and with another
    // exception type than the IOException for a count too large for the remaining bytes.
    bursts.Write(true).Write(MinMaxCurve()).Write(MinMaxCurve()).Write(1.0f).Write(int32_t{-1});
    const Bytes burstBytes = Written(bursts);
    ParticleSystemReader br(burstBytes);
    EmissionModule emission;
    EXPECT_THROW(ParticleSystemSerializedMgr::Deserialize(emission, br), ArgumentOutOfRangeException);
}

TEST(ParticleReader, ACountThatCannotFitFailsBeforeAnythingIsReserved) {
    // A gradient: mode, 2^30 colour keys, and four bytes of what would be the first key.
    const Bytes gradient = {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0};
    ParticleSystemReader r(gradient);
    Gradient kept;
    try {
        r.ReadInto(kept);
        FAIL() << "no error";
    } catch (const IOException&) {
    }
    EXPECT_EQ(kept, Gradient()) << "a value that does not fit is left as it was";
    // The mode and the count could be read, yet the position is back at the start of the gradient:
    // a failed read consumes nothing here.
    EXPECT_EQ(r.position(), 0u);

    // The same for a curve's keys, a burst list and a custom data stream's components, each in a short slice.
    ParticleSystemWriter curve;
    // The largest int32 count, with no key bytes behind it. Multiplied by a key's size in 32 bits
    // it would wrap, so a size check has to work in a wider type.
    curve.Write(true).Write(int32_t{0}).Write(int32_t{0}).Write(int32_t{0x7FFFFFFF});
    const Bytes curveBytes = Written(curve);
    EXPECT_THROW(ParticleSystemReader(curveBytes).ReadAnimationCurve(), IOException);

    EmissionModule emission;
    ParticleSystemWriter bursts;
    bursts.Write(true).Write(MinMaxCurve()).Write(MinMaxCurve()).Write(1.0f).Write(int32_t{1 << 30});
    const Bytes burstBytes = Written(bursts);
    ParticleSystemReader br(burstBytes);
    EXPECT_THROW(ParticleSystemSerializedMgr::Deserialize(emission, br), IOException);
    // The count was refused before it reached the module. A count that fits is applied first, as
    // the burst test further down shows.
    EXPECT_EQ(emission.burstCount(), 0);

    CustomDataModule custom;
    ParticleSystemWriter components;
    components.Write(true).Write(CustomDataMode::Vector).Write(int32_t{1 << 30});
    const Bytes componentBytes = Written(components);
    ParticleSystemReader cr(componentBytes);
    EXPECT_THROW(ParticleSystemSerializedMgr::Deserialize(custom, cr), IOException);
}

TEST(ParticleReader, AGridSheetReadsItsRowIndexTwiceAndKeepsTheSecond) {
    ParticleSystemWriter w;
    w.Write(true).Write(SheetAnimationMode::Grid).Write(int32_t{4}).Write(int32_t{2});
    // The first row index, 3, stands before the row mode and the second, 5, after it. Both must be
    // consumed, or all later fields would be read from the wrong place.
    w.Write(SheetAnimationType::SingleRow).Write(int32_t{3}).Write(SheetRowMode::Custom).Write(int32_t{5});
    w.Write(SheetTimeMode::Speed).Write(glm::vec2(1.0f, 2.0f));
    w.Write(MinMaxCurve(1.0f)).Write(0.5f).Write(int32_t{6}).Write(int32_t{3});
    const Bytes bytes = Written(w);
    ParticleSystemReader r(bytes);
    TextureSheetAnimationModule m;
    ParticleSystemSerializedMgr::Deserialize(m, r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(m.numTilesX, 4);
    EXPECT_EQ(m.animation, SheetAnimationType::SingleRow);
    EXPECT_EQ(m.rowIndex, 5);
    EXPECT_EQ(m.speedRange, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(m.startFrame, MinMaxCurve(1.0f));
    EXPECT_EQ(m.cycleCount, 6);
    EXPECT_EQ(m.uvChannelMask, 3);
}

TEST(ParticleReader, TheBurstCountIsAppliedBeforeTheBurstsAreRead) {
    Burst first;
    first.time = 0.25f;
    first.count = MinMaxCurve(12.0f);
    first.cycleCount = 3;
    ParticleSystemWriter w;
    w.Write(true).Write(MinMaxCurve(4.0f)).Write(MinMaxCurve()).Write(2.0f).Write(int32_t{2}).Write(first);
    // The second burst fits by size but its first curve names 1000 keys that are not there.
    w.Write(0.5f).Write(int16_t{1}).Write(int16_t{1}).Write(int32_t{1}).Write(0.1f).Write(1.0f);
    // The second burst has 20 bytes before its curve and 33 in it, 53 in all. A burst with a
    // constant curve needs 20 + 23 = 43, so the count of 2 passes and the failure comes only
    // inside the curve.
    w.Write(1.0f).Write(0.0f).Write(1.0f).Write(1.0f).Write(CurveMode::Curve);
    w.Write(true).Write(WrapMode::Loop).Write(WrapMode::Loop).Write(int32_t{1000});
    const Bytes bytes = Written(w);
    ParticleSystemReader r(bytes);
    EmissionModule m;
    // Starts as the opposite of the stored flag, so the check after the throw shows that the flag
    // was applied.
    m.enabled = false;
    EXPECT_THROW(ParticleSystemSerializedMgr::Deserialize(m, r), IOException);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.rateOverTime, MinMaxCurve(4.0f));
    // Nothing is rolled back: the fields before the list, its new length and the first burst stay,
    // while the second keeps the default value it got when the list was sized.
    ASSERT_EQ(m.burstCount(), 2);
    EXPECT_EQ(m.GetBurst(0), first);
    EXPECT_EQ(m.GetBurst(1), Burst());
}

TEST(ParticleReader, ABurstsCountsAreTheConstantsOfItsCurve) {
    Burst b;
    // The minimum becomes 70000, which does not fit 16 bits and wraps to 4464; the constant -2.9
    // loses its fraction towards zero and becomes -2.
    b.count.constantMin = 70000.75f;
    b.count.SetConstant(-2.9f);
    ParticleSystemWriter w;
    w.Write(b);
    const Bytes bytes = Written(w);
    ParticleSystemReader r(bytes);
    r.ReadFloat();
    EXPECT_EQ(r.ReadShort(), static_cast<int16_t>(70000 - 65536)) << "truncated, then cut to 16 bits";
    EXPECT_EQ(r.ReadShort(), -2);
    // A second reader starts again at the first byte. The 16-bit counts have lost the fractions
    // and the high bits, so equality with `b` is only possible from the curve's own floats.
    ParticleSystemReader again(bytes);
    EXPECT_EQ(again.ReadBurst(), b) << "the curve after the counts decides";
}

}  // namespace
