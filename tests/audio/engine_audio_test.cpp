// The headless sound layer: clips and mixers read from their bytes, sources on the frame clock, fades.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/audio/AudioEvents.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/VolumeTween.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class EngineAudioTest : public ::testing::Test {
protected:
    void TearDown() override { engine::World::Reset(); }
    // Every call makes a new object with its own source; the world owns both until TearDown resets
    // it.
    engine::AudioSource* Source() { return engine::SceneObject::Create("s")->AddComponent<engine::AudioSource>(); }
    testsupport::ScopedManualClock clock;
};

TEST_F(EngineAudioTest, ClipsAndMixersComeFromTheirBytes) {
    engine::AudioClip clip("c", Bytes(R"({"length": 2.5, "frequency": 1000})"));
    EXPECT_FLOAT_EQ(clip.length(), 2.5f);
    // The sample count is length times frequency: 2.5 s at 1000 gives 2500.
    EXPECT_EQ(clip.samples(), 2500);

    engine::ScopedLogCapture log;
    // The four inputs are text that isn't JSON, a negative length, a zero frequency and an array
    // where an object belongs. Each must still build a clip, with no length and no samples.
    for (const char* bad : {"bytes of click", R"({"length": -1})", R"({"length": 1, "frequency": 0})", "[]"}) {
        engine::AudioClip odd("odd", Bytes(bad));
        EXPECT_EQ(odd.length(), 0.0f) << bad;
        EXPECT_EQ(odd.samples(), 0) << bad;
    }
    // This is a lower bound over four inputs, so the check doesn't require a warning from each of
    // them.
    EXPECT_GE(log->Count(engine::LogLevel::Warning), 3u);

    engine::AudioMixer mixer("m", Bytes(R"({"groups":[{"name":"Master"},{"name":"UI","path":"Master/UI"},
        {"name":"UI2","path":"Master/UI2"}],"parameters":{"volume_UI":-3}})"));
    // A search matches part of a path, so "UI" also finds Master/UI2. The first group gives no
    // path and is still found by "Master".
    EXPECT_EQ(mixer.FindMatchingGroups("UI").size(), 2u);
    EXPECT_EQ(mixer.FindMatchingGroups("Master").size(), 3u);
    EXPECT_TRUE(mixer.FindMatchingGroups("SFX").empty());
    float v = 0;
    EXPECT_TRUE(mixer.GetFloat("volume_UI", v));
    EXPECT_EQ(v, -3.0f);
    // Setting a parameter the mixer doesn't have reports false.
    EXPECT_FALSE(mixer.SetFloat("volume_SFX", 1));
}

TEST_F(EngineAudioTest, SourcesMoveOnTheFrameClockAndStopAtTheEnd) {
    auto clip = engine::AudioClip::Create("c", 1.0f, 1000);
    engine::AudioSource* s = Source();
    // Volume is clamped to 0..1. It stays at 0 for the rest of this test, which shows that
    // position advances without any audible volume.
    s->SetVolume(3);
    EXPECT_EQ(s->volume(), 1.0f);
    s->SetVolume(-1);
    EXPECT_EQ(s->volume(), 0.0f);

    s->Play();
    EXPECT_FALSE(s->isPlaying());  // no clip: nothing to play
    s->SetClip(clip.get());
    // Pitch scales progress through the clip: a 0.4 s frame at 0.5 moves 0.2 s, which is sample
    // 200 at 1000 a second.
    s->pitch = 0.5f;
    s->Play();
    engine::Player::Step(0.4f);
    EXPECT_NEAR(s->time(), 0.2f, 1e-5);
    EXPECT_EQ(s->timeSamples(), 200);
    s->Pause();
    engine::Player::Step(0.4f);
    EXPECT_NEAR(s->time(), 0.2f, 1e-5);
    EXPECT_FALSE(s->isPlaying());
    // Playback goes on from 0.2 s at normal pitch, so the next 0.9 s reach 1.1 s in a 1 s clip.
    // The source stops and its time returns to 0.
    s->UnPause();
    s->pitch = 1;
    engine::Player::Step(0.9f);
    EXPECT_FALSE(s->isPlaying());  // past the end, not looping
    EXPECT_EQ(s->time(), 0.0f);

    s->loop = true;
    s->Play();
    // A looping source carries the overshoot into the next round: 1.25 s into a 1 s clip leaves
    // 0.25 s.
    engine::Player::Step(1.25f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 1e-5);
    // A position past the end is clamped to the clip's sample count, 1000, and not to the last
    // index, 999.
    s->SetTimeSamples(5000);
    EXPECT_EQ(s->timeSamples(), 1000);
}

TEST_F(EngineAudioTest, FadesAreQuarticOnScaledTime) {
    auto clip = engine::AudioClip::Create("c", 10.0f);
    engine::AudioSource* s = Source();
    s->SetClip(clip.get());
    s->SetVolume(1);
    int done = 0;
    // The change grows with the fourth power of elapsed time over duration. Halfway through, 0.5^4
    // = 0.0625 of the way from 1 to 0 is done, so the volume is 0.9375.
    engine::FadeVolume(*s, 0.0f, 1.0f, [&done] { ++done; });
    engine::Player::Step(0.5f);
    EXPECT_NEAR(s->volume(), 1.0f - 0.0625f, 1e-4);
    // With the scale at 0 a frame adds no scaled time, so the fade holds its value and later
    // resumes from the same point.
    engine::Time::SetTimeScale(0);
    engine::Player::Step(0.5f);
    EXPECT_NEAR(s->volume(), 1.0f - 0.0625f, 1e-4);
    engine::Time::SetTimeScale(1);
    // The second half-second completes the fade. The volume must equal the target exactly, and the
    // callback must have run once.
    engine::Player::Step(0.5f);
    EXPECT_EQ(s->volume(), 0.0f);
    EXPECT_EQ(done, 1);

    // A zero duration sets the volume and runs the callback inside the call itself, before any
    // frame is stepped.
    engine::FadeVolume(*s, 0.7f, 0.0f, [&done] { ++done; });  // no time: at once
    EXPECT_FLOAT_EQ(s->volume(), 0.7f);
    EXPECT_EQ(done, 2);
}

TEST_F(EngineAudioTest, NoticesReachTheirSubscribersAndRandomIsSeedable) {
    int changes = 0;
    // The callback refers to a local variable, so it has to be unsubscribed before the test
    // returns. The second notice, raised after that, must leave the count at 1.
    int32_t token = engine::AudioSettings::SubscribeConfigurationChanged([&changes](bool) { ++changes; });
    engine::AudioSettings::RaiseConfigurationChanged(true);
    engine::AudioSettings::UnsubscribeConfigurationChanged(token);
    engine::AudioSettings::RaiseConfigurationChanged(true);
    EXPECT_EQ(changes, 1);

    std::vector<int32_t> first, second;
    // Seeding again with the same value restarts the sequence, so both runs of 20 draws must
    // agree.
    engine::Random::InitState(7);
    for (int i = 0; i < 20; ++i) first.push_back(engine::Random::Range(0, 5));
    engine::Random::InitState(7);
    for (int i = 0; i < 20; ++i) second.push_back(engine::Random::Range(0, 5));
    EXPECT_EQ(first, second);
    // The integer upper bound is exclusive, so 3..3 is an empty range and gives its lower bound.
    EXPECT_EQ(engine::Random::Range(3, 3), 3);
}

TEST(RandomSource, DrawsStayInTheirRangesAndSpreadEvenly) {
    engine::Random::InitState(3);
    std::map<int32_t, int> counts;
    constexpr int kDraws = 60000;
    // Both extremes start outside the drawn range on the wrong side, so the first draw replaces
    // them.
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < kDraws; ++i) {
        ++counts[engine::Random::Range(-3, 3)];
        const float f = engine::Random::Range(-0.5f, 0.5f);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        // The span from INT32_MIN to INT32_MAX is 2^32 - 1, too large for an int32_t, so this draw
        // exercises the width of the range arithmetic. The lower bound needs no check because the
        // type cannot go below it.
        const int32_t wide = engine::Random::Range(INT32_MIN, INT32_MAX);
        ASSERT_LT(wide, INT32_MAX);
    }
    ASSERT_EQ(counts.size(), 6u) << "-3 .. 2, never 3";
    EXPECT_EQ(counts.begin()->first, -3);
    // Six values share 60000 draws, about 10000 each, with 1000 allowed either way. Chance alone
    // spreads a count by only about 91, so an even source stays well inside.
    for (const auto& [value, n] : counts) EXPECT_NEAR(n, kDraws / 6, kDraws / 60) << value;
    EXPECT_GE(lowest, -0.5f);
    EXPECT_LE(highest, 0.5f);
    // About 60 of the 60000 draws should fall within 0.001 of each end, so both ends must come
    // close to being reached.
    EXPECT_LT(lowest, -0.499f);
    EXPECT_GT(highest, 0.499f);
    EXPECT_EQ(engine::Random::Range(2.0f, 2.0f), 2.0f);
    // A reversed float range gives its first argument, not a value in between.
    EXPECT_EQ(engine::Random::Range(2.0f, 1.0f), 2.0f);
}

TEST(RandomSource, TheIntegerTestOfADrawAgainstAValueAnswersAsTheFloatOne) {
    // Turns a 24-bit draw, 0 to 16777215, into a float from 0 to 1 with both ends reachable. A
    // float holds each of these integers exactly, so rounding enters only in the multiplication.
    auto closed01 = [](int32_t raw) { return float(raw) * (1.0f / 16777215.0f); };
    const float exact = closed01(12345678);  // a value a draw can take: equal is not above
    const float cases[] = {-0.5f,
                           0.0f,
                           1e-9f,
                           0.3f,
                           exact,
                           std::nextafter(exact, 1.0f),
                           0.89f,
                           0.99f,
                           1.0f,
                           2.0f,
                           std::numeric_limits<float>::quiet_NaN()};
    for (float value : cases) {
        // The limit is the largest raw draw whose float is not above the value, so "raw > limit"
        // can stand in for the float comparison. The loop below checks up to three draws on either
        // side, cut to the valid range: a limit of -1 checks raw 0 to 2.
        const int32_t limit = engine::RandomSource::Closed01Limit(value);
        // Right at the limit, where rounding decides.
        for (int32_t raw = std::max(0, limit - 3); raw <= std::min((1 << 24) - 1, limit + 3); ++raw)
            EXPECT_EQ(closed01(raw) > value, raw > limit) << value << " raw " << raw;
        // Two sources with one seed move in step, one draw each per round, so the float and
        // integer answers are compared on the same draw.
        engine::RandomSource a(42), b(42);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.Closed01() > value, b.Closed01Raw() > limit) << value;
    }
    // A limit of -1 lets every draw pass, since all are above a negative value. NaN gets the
    // highest raw draw instead, because no comparison with NaN is true and so none may pass.
    EXPECT_EQ(engine::RandomSource::Closed01Limit(-0.5f), -1);
    EXPECT_EQ(engine::RandomSource::Closed01Limit(exact), 12345678);
    EXPECT_EQ(engine::RandomSource::Closed01Limit(std::numeric_limits<float>::quiet_NaN()), (1 << 24) - 1);
}

// Draws read ahead (one at a time, or in words of 64 with their comparison bits, in one read or word by
// word) are the draws Next() then takes, also where the counter's high half moves on inside a word or
// between words and where the reads start past it.
TEST(RandomSource, DrawsReadAheadAreTheOnesTakenNext) {
    // These are the draws left before the counter's low 32 bits wrap. With 20 the wrap falls
    // inside the first word, with 64 exactly between two words, and with 200 after all 192 draws
    // read here. Zero leaves the source at its starting position.
    for (uint64_t beforeBlockEnd : {uint64_t(0), uint64_t(1), uint64_t(20), uint64_t(64), uint64_t(200)}) {
        SCOPED_TRACE(beforeBlockEnd);
        engine::RandomSource source(11);
        // Skips to the wrap less beforeBlockEnd draws, subtracting the low half of the position
        // already reached.
        if (beforeBlockEnd) source.Skip((uint64_t(1) << 32) - (source.Position() & 0xFFFFFFFFu) - beforeBlockEnd);
        const int32_t limit = engine::RandomSource::Closed01Limit(0.7f);
        // The three words in one read, and word by word.
        std::vector<int32_t> raw(192), rawByWord(192);
        uint64_t bits[3], bitsByWord[3];
        source.Peek64(0, 3, limit, bits, raw.data());
        for (int w = 0; w < 3; ++w)
            source.Peek64(uint64_t(w) * 64, 1, limit, &bitsByWord[w], &rawByWord[size_t(w) * 64]);
        const uint32_t peeked = source.Peek(150);
        // Reading ahead doesn't move the source, so a copy made now starts at the first draw read.
        // The copy takes the draws while the source stays put for the Skip check at the end.
        engine::RandomSource taken = source;
        for (size_t i = 0; i < raw.size(); ++i) {
            const uint32_t next = taken.Next();
            // The raw value is the top 24 bits of the 32-bit draw.
            ASSERT_EQ(raw[i], int32_t(next >> 8)) << i;
            ASSERT_EQ(rawByWord[i], raw[i]) << i;
            // Draw i has bit i % 64 of word i / 64, set when its raw value is above the limit.
            // Draw 150, for example, is bit 22 of word 2.
            ASSERT_EQ((bits[i / 64] >> (i % 64)) & 1, uint64_t(raw[i] > limit)) << i;
            ASSERT_EQ(bitsByWord[i / 64], bits[i / 64]) << i;
            if (i == 150) {
                EXPECT_EQ(next, peeked);
            }
        }
        // Skipping 192 draws must leave the source where 192 calls of Next() left the copy, in
        // position and in the value that follows.
        source.Skip(raw.size());
        EXPECT_EQ(source.Position(), taken.Position());
        EXPECT_EQ(source.Next(), taken.Next());
    }
}

TEST(RandomSource, NeighbouringSeedsDoNotGiveOneSequenceShifted) {
    std::vector<uint32_t> first;
    engine::RandomSource a(100), b(101);
    for (int i = 0; i < 4096; ++i) first.push_back(a.Next());
    // Two draws in a row are compared because a single equal value among 4096 could be chance.
    // Braces evaluate from left to right, so the two calls keep their order.
    const uint32_t second[2] = {b.Next(), b.Next()};
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        ASSERT_FALSE(first[i] == second[0] && first[i + 1] == second[1]) << "seed 101 is seed 100 from draw " << i;
    }
}

TEST(RandomSource, TheSharedSourceContinuesTheSequenceOfTheStaticCalls) {
    // Runs the same mix of float and integer draws from seed 9 either through a copy of the shared
    // source or through the static calls. Mixing them shows that both kinds use up the sequence
    // alike on either path.
    auto sequence = [](bool throughSource) {
        engine::Random::InitState(9);
        std::vector<float> out;
        for (int i = 0; i < 6; ++i) {
            if (throughSource) {
                // A loop may work on a copy and give it back, as the noise walk does.
                engine::RandomSource copy = engine::Random::Source();
                out.push_back(copy.Range(0.0f, 1.0f));
                out.push_back(float(copy.Range(0, 1000)));
                // Writing the copy back moves the shared source on; without it each round would
                // repeat the same two draws.
                engine::Random::Source() = copy;
            } else {
                out.push_back(engine::Random::Range(0.0f, 1.0f));
                out.push_back(float(engine::Random::Range(0, 1000)));
            }
        }
        return out;
    };
    const std::vector<float> nine = sequence(false);
    EXPECT_EQ(sequence(true), nine);
    engine::Random::InitState(10);
    EXPECT_NE(engine::Random::Range(0.0f, 1.0f), nine[0]) << "another seed, another sequence";
}

}  // namespace
