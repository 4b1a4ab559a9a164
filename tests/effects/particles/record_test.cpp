/*
 * Checks the byte record that carries a particle system and its renderer: its size and layout, a
 * round trip through writer and reader, and what stays applied or written when either one fails.
 * Tests build a Stage, turn its system into bytes and read them into a second Stage whose fields
 * show what the reader touched. Failures reach the caller as log lines and not as exceptions, so
 * tests capture the log. Several offsets are worked out from block sizes, so a change to the
 * record's layout has to be followed here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/effects/particles/GeneratedSystem.h"

namespace {

using namespace engine;
using YarvGame::Effects::ParticleSystemReader;
using YarvGame::Effects::ParticleSystemSerializedMgr;
using YarvGame::Effects::ParticleSystemWriter;

constexpr const char* kReadFailed = "反序列化粒子系统数据失败";

// A system on an object of its own, as the pool hands them out.
struct Stage {
    // Stage has no destructor, so the object outlives it and both pointers are borrowed from the
    // world, which TearDown resets.
    Stage() {
        SceneObject* o = SceneObject::Create("Particles");
        system = o->AddComponent<ParticleSystem>();
        renderer = o->AddComponent<ParticleSystemRenderer>();
    }
    ParticleSystem* system;
    ParticleSystemRenderer* renderer;
};

class ParticleRecord : public ::testing::Test {
protected:
    void TearDown() override { World::Reset(); }

    static std::vector<uint8_t> Record(const ParticleSystem& s, const ParticleSystemRenderer& r) {
        // The writer's buffer can be longer than what was written, with zeros behind it, so the
        // copy is cut at Length(). Without the cut, offsets taken from a record's size would be
        // wrong.
        ParticleSystemWriter w = ParticleSystemSerializedMgr::SerializeParticleSystem(&s, &r);
        const auto& all = w.GetAllBytes();
        return {all.begin(), all.begin() + static_cast<ptrdiff_t>(w.Length())};
    }
    // Does not look at the log, so a failed read shows just through the fields a test checks
    // afterwards.
    static void Apply(const Stage& into, std::span<const uint8_t> bytes) {
        ParticleSystemReader reader(bytes);
        ParticleSystemSerializedMgr::DeserializeParticleSystem(into.system, into.renderer, &reader);
    }

    // Every optional module off, no curves, no gradients.
    static void SwitchOffOptional(ParticleSystem& s) {
        // Two switches are enough: the other optional modules of a fresh system are already off,
        // which the flag check in the size test confirms.
        s.emission.enabled = false;
        s.shape.enabled = false;
    }
};

TEST_F(ParticleRecord, TheLeanestRecordIs538BytesInItsFixedParts) {
    Stage a;
    SwitchOffOptional(*a.system);
    // With the automatic seed off, byte 0 is zero and the seed follows. Its four bytes differ, so
    // 0x01020304 comes out as 04 03 02 01 and a swapped byte order would show.
    a.system->useAutoRandomSeed = false;
    a.system->randomSeed = 0x01020304;
    ParticleSystemWriter w = ParticleSystemSerializedMgr::SerializeParticleSystem(a.system, a.renderer);
    // 5 + 433 + 22 + 78 = 538, with one flag byte for each of the 22 optional modules. A new field
    // in main or the renderer, or a new module, moves this total and the offsets below.
    ASSERT_EQ(w.Length(), 538u);
    const auto& bytes = w.GetAllBytes();
    ASSERT_GE(bytes.size(), 538u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0x04) << "the seed, little-endian";
    EXPECT_EQ(bytes[4], 0x01);
    // 5 seed bytes, 433 of main, then one zero flag per optional module, then the renderer's 78.
    for (size_t i = 438; i < 460; ++i) EXPECT_EQ(bytes[i], 0) << "flag byte " << i;
    // The renderer's block begins at 5 + 433 + 22 = 460 and opens with the render mode.
    int32_t renderMode = -1;
    std::memcpy(&renderMode, bytes.data() + 460, 4);
    EXPECT_EQ(renderMode, static_cast<int32_t>(a.renderer->renderMode));
    for (size_t i = 538; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "the buffer's tail is zero";
}

TEST_F(ParticleRecord, ADisabledModuleIsSwitchedOffAndKeepsItsSettings) {
    Stage source;
    SwitchOffOptional(*source.system);
    const std::vector<uint8_t> record = Record(*source.system, *source.renderer);

    Stage target;
    // The record holds a lone zero flag for noise and for shape. The read has to clear the
    // target's flags and leave its 7.5, 3 and 9 alone, since there are no settings in the record
    // to replace them.
    target.system->noise.enabled = true;
    target.system->noise.frequency = 7.5f;
    target.system->noise.strength = MinMaxCurve(3.0f);
    target.system->shape.radius = 9.0f;
    Apply(target, record);
    EXPECT_FALSE(target.system->noise.enabled);
    EXPECT_FALSE(target.system->shape.enabled);
    EXPECT_EQ(target.system->noise.frequency, 7.5f);
    EXPECT_EQ(target.system->noise.strength, MinMaxCurve(3.0f));
    EXPECT_EQ(target.system->shape.radius, 9.0f);
}

// The table fills `branches` by position, so the column order there has to match the field order
// of Branches.
struct RoundTripCase {
    const char* name;
    particletest::Branches branches;
};

// GoogleTest finds this by argument lookup and prints the name in failure messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// ParticleRecord already derives from Test, so GetParam() comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ParticleRoundTrip : public ParticleRecord, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ParticleRoundTrip, AWrittenSystemReadsBackFieldByField) {
    Stage source;
    // The seed is a fixed base plus the length of the case name, so runs repeat: "plain" adds 5,
    // "grid_speed" adds 10. Renaming a case to another length changes its values, and two names of
    // equal length share a seed and differ by their branches alone.
    particletest::Generator(20260101u + static_cast<uint32_t>(std::strlen(GetParam().name)), GetParam().branches)
        .Fill(*source.system, *source.renderer);
    const std::vector<uint8_t> record = Record(*source.system, *source.renderer);

    Stage target;
    // A recognisable seed of the target's own. ExpectedAfterRead gets the same 4242, since a
    // source with automatic seeding leaves the target's seed in place.
    target.system->randomSeed = 4242;
    ScopedLogCapture log;
    ParticleSystemReader reader(record);
    ParticleSystemSerializedMgr::DeserializeParticleSystem(target.system, target.renderer, &reader);
    // The reader logs a failure and returns normally, so the empty log is what shows that the read
    // succeeded.
    EXPECT_EQ(log->Lines().size(), 0u);
    EXPECT_EQ(reader.remaining(), 0u) << "the whole record is read, no more";

    // `want` is the source itself, and the next call turns it into what a reader should end up
    // with, as some state, such as an automatic seed, does not come back. The record has to be
    // taken before that, or it would hold the adjusted values.
    ParticleSystem& want = *source.system;
    particletest::Generator::ExpectedAfterRead(want, 4242);
    const ParticleSystem& got = *target.system;
    EXPECT_EQ(got.useAutoRandomSeed, want.useAutoRandomSeed);
    EXPECT_EQ(got.randomSeed, want.randomSeed);
    EXPECT_TRUE(got.main == want.main);
    EXPECT_TRUE(got.emission == want.emission);
    EXPECT_TRUE(got.shape == want.shape);
    EXPECT_TRUE(got.velocityOverLifetime == want.velocityOverLifetime);
    EXPECT_TRUE(got.limitVelocityOverLifetime == want.limitVelocityOverLifetime);
    EXPECT_TRUE(got.inheritVelocity == want.inheritVelocity);
    EXPECT_TRUE(got.lifetimeByEmitterSpeed == want.lifetimeByEmitterSpeed);
    EXPECT_TRUE(got.forceOverLifetime == want.forceOverLifetime);
    EXPECT_TRUE(got.colorOverLifetime == want.colorOverLifetime);
    EXPECT_TRUE(got.colorBySpeed == want.colorBySpeed);
    EXPECT_TRUE(got.sizeOverLifetime == want.sizeOverLifetime);
    EXPECT_TRUE(got.sizeBySpeed == want.sizeBySpeed);
    EXPECT_TRUE(got.rotationOverLifetime == want.rotationOverLifetime);
    EXPECT_TRUE(got.rotationBySpeed == want.rotationBySpeed);
    EXPECT_TRUE(got.externalForces == want.externalForces);
    EXPECT_TRUE(got.noise == want.noise);
    EXPECT_TRUE(got.collision == want.collision);
    EXPECT_TRUE(got.trigger == want.trigger);
    EXPECT_TRUE(got.subEmitters == want.subEmitters);
    EXPECT_TRUE(got.textureSheetAnimation == want.textureSheetAnimation);
    EXPECT_TRUE(got.lights == want.lights);
    EXPECT_TRUE(got.trails == want.trails);
    EXPECT_TRUE(got.customData == want.customData);
    // ExpectedAfterRead is given no renderer, so these fields have to come back as generated. `r`
    // is the one read, `w` the one written.
    const ParticleSystemRenderer& r = *target.renderer;
    const ParticleSystemRenderer& w = *source.renderer;
    EXPECT_EQ(r.renderMode, w.renderMode);
    EXPECT_EQ(r.lengthScale, w.lengthScale);
    EXPECT_EQ(r.normalDirection, w.normalDirection);
    EXPECT_EQ(r.sortMode, w.sortMode);
    EXPECT_EQ(r.sortingFudge, w.sortingFudge);
    EXPECT_EQ(r.minParticleSize, w.minParticleSize);
    EXPECT_EQ(r.maxParticleSize, w.maxParticleSize);
    EXPECT_EQ(r.alignment, w.alignment);
    EXPECT_EQ(r.flip, w.flip);
    EXPECT_EQ(r.allowRoll, w.allowRoll);
    EXPECT_EQ(r.pivot, w.pivot);
    EXPECT_EQ(r.maskInteraction, w.maskInteraction);
    EXPECT_EQ(r.shadowCastingMode, w.shadowCastingMode);
    EXPECT_EQ(r.shadowBias, w.shadowBias);
    EXPECT_EQ(r.lightProbeUsage, w.lightProbeUsage);
    EXPECT_EQ(r.reflectionProbeUsage, w.reflectionProbeUsage);
    EXPECT_EQ(r.enableGPUInstancing, w.enableGPUInstancing);
}

//                                          auto  limit  size  mesh  coll sheet time trail cd0 cd1 bursts curves grads
INSTANTIATE_TEST_SUITE_P(
    Branches, ParticleRoundTrip,
    ::testing::Values(
        RoundTripCase{"plain", {false, false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false}},
        RoundTripCase{"separate_axes_world_sprites_speed", {true, true, true, true, 1, 1, 1, 1, 1, 2, 1, true, false}},
        RoundTripCase{"grid_fps_ribbon_vectors", {false, true, false, false, 0, 0, 2, 1, 1, 1, 2, false, true}},
        RoundTripCase{"sprites_fps_colours", {false, false, true, true, 1, 1, 2, 0, 2, 2, 3, true, true}},
        RoundTripCase{"grid_lifetime_neither_trail_group", {true, false, true, false, 1, 0, 0, 2, 2, 0, 3, true, true}},
        RoundTripCase{"sprites_lifetime_unknown_custom_mode",
                      {false, true, false, true, 0, 1, 0, 0, 3, 1, 1, true, true}},
        RoundTripCase{"grid_speed", {false, false, false, false, 1, 0, 1, 1, 0, 3, 2, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer over `sections` applied one after another, for records made to fail at a chosen place.
template <typename... Modules>
std::vector<uint8_t> Prefix(const ParticleSystem& s, const Modules&... modules) {
    // The result's size is the offset at which the next module's flag stands in a full record.
    // That holds as long as the caller lists the modules in record order, from main on, and leaves
    // none out.
    ParticleSystemWriter w;
    // A full record opens with these two values. The comma fold below runs left to right, which
    // keeps the modules in argument order.
    w.Write(s.useAutoRandomSeed).Write(s.randomSeed);
    (ParticleSystemSerializedMgr::Serialize(modules, w), ...);
    const auto& all = w.GetAllBytes();
    return {all.begin(), all.begin() + static_cast<ptrdiff_t>(w.Length())};
}

TEST_F(ParticleRecord, AFailedRecordIsLoggedAndKeepsWhatCameBefore) {
    Stage source;
    particletest::Generator(7u, {false, true, true, true, 1, 0, 0, 0, 1, 2, 2, true, true})
        .Fill(*source.system, *source.renderer);
    ParticleSystem& s = *source.system;
    // Forces a gradient, whatever the generator chose, because the negative counts are planted in
    // its key lists.
    s.colorOverLifetime.color.mode = MinMaxGradientMode::Gradient;
    s.colorOverLifetime.color.SetGradient(Gradient());
    const std::vector<uint8_t> full = Record(s, *source.renderer);
    const std::vector<uint8_t> upToColour =
        Prefix(s, s.main, s.emission, s.shape, s.velocityOverLifetime, s.limitVelocityOverLifetime, s.inheritVelocity,
               s.lifetimeByEmitterSpeed, s.forceOverLifetime);
    const std::vector<uint8_t> upToNoise =
        Prefix(s, s.main, s.emission, s.shape, s.velocityOverLifetime, s.limitVelocityOverLifetime, s.inheritVelocity,
               s.lifetimeByEmitterSpeed, s.forceOverLifetime, s.colorOverLifetime, s.colorBySpeed, s.sizeOverLifetime,
               s.sizeBySpeed, s.rotationOverLifetime, s.rotationBySpeed, s.externalForces);
    // Colour over lifetime: enabled, mode, three colours, the gradient's present flag and mode, then its
    // colour key count; the alpha key count follows one colour-key list later.
    const size_t colourKeyCount = upToColour.size() + 1 + 4 + 48 + 1 + 4;
    // The colour key count takes 4 bytes and each key 20: with two keys the alpha count would
    // stand 4 + 40 = 44 bytes further on.
    const size_t alphaKeyCount = colourKeyCount + 4 + 20 * s.colorOverLifetime.color.gradientMax->colorKeys.size();
    // From here `s` is the expected result and no longer what was written, so the records and
    // offsets above have to be complete. The seed passed is arbitrary, as this test compares none.
    particletest::Generator::ExpectedAfterRead(s, 0);

    // Takes the bytes by value, so `full` stays intact for the other cases. Minus one is four 0xFF
    // bytes, the same in either byte order.
    auto negative = [](std::vector<uint8_t> bytes, size_t at) {
        const int32_t minusOne = -1;
        std::memcpy(bytes.data() + at, &minusOne, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool renderer;
        bool pastColour;  // the colour module and the noise module's flag after it are applied
        // Covers the modules after noise too: customData is checked against it.
        bool noiseApplied;
        const char* exception;
    };
    // The cut slice keeps noise's flag and 29 more bytes, so noise is switched on before its
    // settings run out. The case without a renderer uses an undamaged record and fails after the
    // modules are applied.
    const std::vector<Case> cases = {
        {"negative colour key count", negative(full, colourKeyCount), true, false, false, "OverflowException"},
        {"negative alpha key count", negative(full, alphaKeyCount), true, false, false, "OverflowException"},
        {"slice ends inside noise", std::vector<uint8_t>(full.begin(), full.begin() + upToNoise.size() + 30), true,
         true, false, "IOException"},
        {"no renderer", full, false, true, true, "ArgumentNullException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage target;
        // A marker of the target's own: finding -3 afterwards means that noise's settings were not
        // applied.
        target.system->noise.frequency = -3.0f;
        const RenderAlignment before = target.renderer->alignment;
        ScopedLogCapture log;
        ParticleSystemReader reader(c.bytes);
        ParticleSystemSerializedMgr::DeserializeParticleSystem(target.system, c.renderer ? target.renderer : nullptr,
                                                               &reader);
        const auto errors = log->Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], kReadFailed);
        const auto exceptions = log->Texts(LogLevel::Exception);
        ASSERT_EQ(exceptions.size(), 1u);
        EXPECT_NE(exceptions[0].find(c.exception), std::string::npos) << exceptions[0];

        const ParticleSystem& got = *target.system;
        EXPECT_TRUE(got.main == s.main);
        EXPECT_TRUE(got.forceOverLifetime == s.forceOverLifetime) << "the modules before are applied";
        EXPECT_TRUE(got.colorOverLifetime.enabled) << "a module's flag is applied at once";
        // Compares two booleans: with a negative key count the module must differ from the source
        // although its flag is on, otherwise it must match.
        EXPECT_EQ(got.colorOverLifetime == s.colorOverLifetime, c.pastColour);
        EXPECT_EQ(got.noise.enabled, c.pastColour);
        EXPECT_EQ(got.noise.frequency, c.noiseApplied ? s.noise.frequency : -3.0f);
        EXPECT_EQ(got.customData == s.customData, c.noiseApplied);
        // None of the cases gets as far as the renderer's block, even with a renderer passed.
        EXPECT_EQ(target.renderer->alignment, before);
    }
}

TEST_F(ParticleRecord, NoSystemOrNoReaderReadsNothing) {
    Stage target;
    const std::vector<uint8_t> record = Record(*target.system, *target.renderer);
    ParticleSystemReader reader(record);
    ScopedLogCapture log;
    ParticleSystemSerializedMgr::DeserializeParticleSystem(nullptr, target.renderer, &reader);
    ParticleSystemSerializedMgr::DeserializeParticleSystem(target.system, target.renderer, nullptr);
    EXPECT_EQ(log->Texts(LogLevel::Error),
              (std::vector<std::string>{"ParticleSystem is null", "ParticleSystemReader is null"}));
    // A valid reader went in with the null system, so position zero shows that the null check
    // comes before the first read.
    EXPECT_EQ(reader.position(), 0u);
}

TEST_F(ParticleRecord, TheSeedIsReadAndIgnoredWhenTheSystemPicksItsOwn) {
    Stage source;
    source.system->main.duration = 2.5f;
    struct Case {
        bool autoSeed;
        uint32_t want;
    };
    // With automatic seeding in the record the target keeps its 77, otherwise it takes the
    // recorded seed. Either way the four seed bytes are consumed, or the duration would be read
    // from the wrong place.
    for (const Case c : {Case{true, 77u}, Case{false, 0xDEADBEEFu}}) {
        source.system->useAutoRandomSeed = c.autoSeed;
        source.system->randomSeed = 0xDEADBEEF;
        Stage target;
        // Starting from the opposite flag makes sure that the read is what sets it.
        target.system->useAutoRandomSeed = !c.autoSeed;
        target.system->randomSeed = 77;
        Apply(target, Record(*source.system, *source.renderer));
        EXPECT_EQ(target.system->useAutoRandomSeed, c.autoSeed);
        EXPECT_EQ(target.system->randomSeed, c.want);
        EXPECT_EQ(target.system->main.duration, 2.5f) << "the next field is read after the seed";
    }
}

TEST_F(ParticleRecord, BytesAfterTheRendererAreIgnored) {
    Stage source;
    source.renderer->enableGPUInstancing = false;
    std::vector<uint8_t> record = Record(*source.system, *source.renderer);
    const size_t length = record.size();
    // Four bytes that belong to no field: the reader has to stop at the old length.
    record.insert(record.end(), {1, 2, 3, 0xFF});
    Stage target;
    ScopedLogCapture log;
    ParticleSystemReader reader(record);
    ParticleSystemSerializedMgr::DeserializeParticleSystem(target.system, target.renderer, &reader);
    EXPECT_EQ(log->Lines().size(), 0u);
    EXPECT_EQ(reader.position(), length);
    EXPECT_FALSE(target.renderer->enableGPUInstancing);
}

TEST_F(ParticleRecord, AWriterThatFailsLogsAndReturnsWhatItWrote) {
    Stage source;
    const size_t whole = Record(*source.system, *source.renderer).size();
    struct Case {
        const char* name;
        bool system;
        bool renderer;
        int32_t components;
        size_t length;
    };
    // A custom data stream of five vector components: the fifth does not exist.
    const size_t upToCustom = whole - 78 - 1;
    // Without the renderer's 78 bytes and the lone custom data flag, `whole` gives the offset of
    // that flag. The last case fails after the flag, two four-byte values and four curves of 23
    // bytes, so 1 + 4 + 4 + 92 = 101 bytes past it.
    for (const Case& c : {Case{"no renderer", true, false, 4, whole - 78}, Case{"no system", false, true, 4, 0},
                          Case{"a fifth component", true, true, 5, upToCustom + 1 + 4 + 4 + 4 * 23}}) {
        SCOPED_TRACE(c.name);
        // On for the last case alone: while the module is off, the mode and count set below add no
        // bytes.
        source.system->customData.enabled = c.components == 5;
        source.system->customData.SetMode(0, CustomDataMode::Vector);
        source.system->customData.SetVectorComponentCount(0, c.components);
        ScopedLogCapture log;
        ParticleSystemWriter w = ParticleSystemSerializedMgr::SerializeParticleSystem(
            c.system ? source.system : nullptr, c.renderer ? source.renderer : nullptr);
        EXPECT_EQ(log->Texts(LogLevel::Error), std::vector<std::string>{"序列化粒子系统数据失败"});
        EXPECT_EQ(log->Count(LogLevel::Exception), 1u);
        EXPECT_EQ(w.Length(), c.length);
    }
}

TEST_F(ParticleRecord, AVectorStreamSetsItsComponentsButNotTheirCount) {
    Stage source;
    CustomDataModule& cd = source.system->customData;
    cd.enabled = true;
    cd.SetMode(1, CustomDataMode::Vector);
    // Two components are counted although three are set, so component 2 is in the source but not
    // in the record.
    cd.SetVectorComponentCount(1, 2);
    cd.SetVector(1, 0, MinMaxCurve(5.0f));
    cd.SetVector(1, 1, MinMaxCurve(6.0f));
    cd.SetVector(1, 2, MinMaxCurve(7.0f));
    Stage target;
    Apply(target, Record(*source.system, *source.renderer));
    const CustomDataModule& got = target.system->customData;
    EXPECT_EQ(got.GetMode(1), CustomDataMode::Vector);
    // The source's count of two is not carried over; the target still reports the maximum.
    EXPECT_EQ(got.GetVectorComponentCount(1), CustomDataStream::kMaxComponents);
    EXPECT_EQ(got.GetVector(1, 0), MinMaxCurve(5.0f));
    EXPECT_EQ(got.GetVector(1, 1), MinMaxCurve(6.0f));
    EXPECT_EQ(got.GetVector(1, 2), MinMaxCurve()) << "only the written components";
}

}  // namespace
