/*
 * Sets values on the six glitch effects and checks the bytes they leave in their parameter rows. A
 * value is divided by its range where it has one, clamped to 0 to 1, multiplied by 255 and
 * truncated, so one half gives 127 and not 128. Most checks run from tables, with a fresh element
 * for each case. Some setters refresh the row at once, while others only store and show at the
 * next refresh. The line-block tests also step frames, because their clock and random interval
 * advance with each refresh.
 */
#include <functional>
#include <vector>

#include "engine/audio/AudioEvents.h"
#include "engine/time/Time.h"
#include "tests/render/ui_glitch/GlitchFixture.h"

namespace glitch_test {
namespace {

// A setter applied to a fresh instance and the byte it leaves in one channel of the instance's row.
template <class T>
struct ChannelCase {
    const char* what;
    std::function<void(T&)> set;
    int channel;
    // The expected byte after division, clamping and truncation: 12.5 with a divisor of 25 is 0.5,
    // then 127.5, then 127.
    int byte;
};

// Each case gets a new element, so a byte can come only from that case's setter or from the
// defaults, never from an earlier case.
template <class T>
void ExpectChannels(GlitchTest& test, const std::vector<ChannelCase<T>>& cases) {
    for (const auto& c : cases) {
        T* fx = test.template Make<T>();
        c.set(*fx);
        EXPECT_EQ(GlitchTest::Byte(fx, c.channel), c.byte) << c.what;
        // Disabling the effect gives its row back to the class, which has 128 of them to share.
        fx->sceneObject()->SetActive(false);
    }
}

using GlitchChannels = GlitchTest;

// The jitter threshold falls as the strength rises: strength 0 gives 1, strength 0.5 gives 0.4 and
// strength 1 ends below 0 and is clamped. The 0.4 is computed and lands just under its exact
// value, so it truncates to 101 where a plain 0.4 would give 102.
TEST_F(GlitchChannels, StripesAndJitterOfTheSmallEffects) {
    ExpectChannels<UIGlitchDigitalStripe>(*this, {
                                                     {"intensity", [](auto& f) { f.SetIntensity(0.5f); }, 0, 127},
                                                     {"clamped", [](auto& f) { f.SetIntensity(4.0f); }, 0, 255},
                                                 });
    // Jitter strength 1: displacement 0.005 + 0.1, threshold clamped to 0; the frequency unscaled.
    ExpectChannels<UIGlitchScanLineJitter>(
        *this, {
                   {"displacement", [](auto& f) { f.SetJitterIndensity(1.0f); }, 0, 26},
                   {"threshold", [](auto& f) { f.SetJitterIndensity(1.0f); }, 1, 0},
                   {"threshold at 0", [](auto& f) { f.SetJitterIndensity(0.0f); }, 1, 255},
                   {"frequency 1 unscaled",
                    [](auto& f) {
                        // This effect stores the frequency undivided, so 1 already fills the byte.
                        // The line-block effect divides its own by 25.
                        f.SetIntervalType(IntervalType::Periodic);
                        f.SetFrequency(1.0f);
                    },
                    2, 255},
                   {"direction", [](auto& f) { f.SetJitterDirection(Direction::Vertical); }, 3, 255},
               });
    ExpectChannels<UIGlitchDigitalStripeAndScanlineJitter>(
        *this, {
                   {"intensity", [](auto& f) { f.SetIntensity(0.2f); }, 0, 51},
                   {"displacement", [](auto& f) { f.SetJitterIndensity(1.0f); }, 1, 26},
                   {"threshold 0.4 truncated", [](auto& f) { f.SetJitterIndensity(0.5f); }, 2, 101},
                   {"frequency unscaled",
                    [](auto& f) {
                        f.SetIntervalType(IntervalType::Infinite);
                        f.SetFrequencyOfScanLineJitter(3.0f);
                    },
                    3, 255},
                   {"direction", [](auto& f) { f.SetJitterDirection(Direction::Vertical); }, 4, 255},
               });
}

// Values with a range beyond 1 are scaled down to fit a byte: 6.5 of 13 and 5 of 10 both become
// 0.5 and so 127.
TEST_F(GlitchChannels, LineBlockValuesAndTheirDivisors) {
    using LB = UIGlitchScanLineJitterAndLineBlock;
    ExpectChannels<LB>(*this,
                       {
                           {"frequency / 25",
                            [](auto& f) {
                                // The interval type is set first, because the mode decides what
                                // goes into the frequency channel.
                                f.SetIntervalType_SLJ(IntervalType::Periodic);
                                f.SetFrequency_SLJ(12.5f);
                            },
                            2, 127},
                           {"amount", [](auto& f) { f.SetAmount(1.0f); }, 6, 255},
                           {"offset / 13", [](auto& f) { f.SetOffset(6.5f); }, 7, 127},
                           {"offset clamps at 13", [](auto& f) { f.SetOffset(20.0f); }, 7, 255},
                           {"lines / 10", [](auto& f) { f.SetLinesWidth(5.0f); }, 8, 127},
                           {"alpha", [](auto& f) { f.SetAlpha(0.2f); }, 9, 51},
                           {"block direction", [](auto& f) { f.SetBlockDirection(Direction::Vertical); }, 10, 255},
                           {"hue", [](auto& f) { f.SetHueIntensity(0.6f); }, 13, 153},
                       });
    LB* fx = Make<LB>();
    fx->SetOffset(20.0f);
    // The setter itself clamps, so the getter also returns 13; the byte alone could not tell this
    // from a clamp at writing.
    EXPECT_EQ(fx->Offset(), 13.0f);
    // Hue and alpha are driven to full so that a value landing in the wrong channel would show up
    // in channel 12.
    fx->SetHueIntensity(1.0f);
    fx->SetAlpha(1.0f);
    EXPECT_EQ(Byte(fx, 12), 0) << "channel 12 is never written";
    // Grey only stores; the next refresh (any setter) shows it.
    fx->SetGrayIntensity(0.6f);
    EXPECT_EQ(Byte(fx, 11), 0);
    // Any refreshing setter would do here; it carries the stored grey along, 0.6 x 255 = 153.
    fx->SetAmount(0.5f);
    EXPECT_EQ(Byte(fx, 11), 153);
}

// The uber effect holds the same scan, fade and mosaic block as the scan-mosaic effect, 13
// channels further on: scan is 13 against 0, and mask speed 18 against 5. Hue does not follow that
// shift, being 12 in one and 11 in the other. The case with an empty setter reads what enabling
// alone has written.
TEST_F(GlitchChannels, UberAndScanMosaicWriteTheirScanMosaicAndFadeBlocks) {
    ExpectChannels<UIGlitchUber>(*this, {
                                            {"lines / 10", [](auto& f) { f.SetLinesHeight(5.0f); }, 8, 127},
                                            {"hue", [](auto& f) { f.SetHueIntensity(0.2f); }, 12, 51},
                                            {"scan", [](auto& f) { f.SetScanFactor(1.0f); }, 13, 255},
                                            {"fade", [](auto& f) { f.SetFadeOut(0.2f); }, 14, 51},
                                            {"mosaic u / 10", [](auto& f) { f.SetMosaic_U(5.0f); }, 15, 127},
                                            {"mosaic v / 10", [](auto& f) { f.SetMosaic_V(20.0f); }, 16, 255},
                                            {"density / 20", [](auto& f) { f.SetMosaicDensity(10.0f); }, 17, 127},
                                            {"mask speed / 10", [](auto& f) { f.SetMosaicMaskSpeed(5.0f); }, 18, 127},
                                            {"stripe", [](auto& f) { f.SetStripeIntensity(0.6f); }, 24, 153},
                                            {"total default", [](auto& f) {}, 25, 255},
                                        });
    ExpectChannels<UIScanAndMosaic>(*this, {
                                               {"scan", [](auto& f) { f.SetScanFactor(0.2f); }, 0, 51},
                                               {"fade", [](auto& f) { f.SetFadeOut(0.6f); }, 1, 153},
                                               {"mosaic u / 10", [](auto& f) { f.SetMosaic_U(5.0f); }, 2, 127},
                                               {"mosaic v / 10", [](auto& f) { f.SetMosaic_V(5.0f); }, 3, 127},
                                               {"density / 20", [](auto& f) { f.SetMosaicDensity(10.0f); }, 4, 127},
                                               {"mask speed / 10", [](auto& f) { f.SetMosaicMaskSpeed(5.0f); }, 5, 127},
                                               {"hue", [](auto& f) { f.SetHueIntensity(1.0f); }, 11, 255},
                                           });
    // Top: (0.5, 0.5, 0, 1, 0.5) in 19 to 23.
    UIGlitchUber* ub = Make<UIGlitchUber>();
    // Top has x sign 0, x offset 0, y sign -1, y offset 1 and scale 1, the same geometry as
    // direction 4 in the table of the next test.
    ub->SetFadeOutTo(FadeOutDirction::Top);
    std::vector<int> bytes;
    for (int c = 19; c <= 23; ++c) bytes.push_back(Byte(ub, c));
    EXPECT_EQ(bytes, (std::vector<int>{127, 127, 0, 255, 127}));
    // Total intensity and scope only store until the next refresh.
    ub->SetTotalIntensity(0.4f);
    EXPECT_EQ(Byte(ub, 25), 255);
    // The value is already 0 or not, but the call refreshes the row, and the stored 0.4 comes out
    // as 102.
    ub->SetScanFactor(0.0f);
    EXPECT_EQ(Byte(ub, 25), 102);
}

TEST_F(GlitchChannels, EveryFadeOutDirectionGivesItsGeometry) {
    struct Row {
        int direction;
        float xSign, xOffset, ySign, yOffset, scale;
    };
    // Signs and offsets run from -1 to 1 and the scale goes up to 2. Directions 0 and 9 share one
    // geometry.
    const std::vector<Row> table = {
        {0, 1, -1, 1, -1, 2}, {1, 1, 0, 1, 0, 1},  {2, 1, 0, 0, 0, 1},  {3, 1, 0, -1, 1, 1}, {4, 0, 0, -1, 1, 1},
        {5, -1, 1, -1, 1, 1}, {6, -1, 1, 0, 0, 1}, {7, -1, 1, 1, 0, 1}, {8, 0, 0, 1, 0, 1},  {9, 1, -1, 1, -1, 2},
    };
    // One instance goes through all directions, so a value that a direction failed to overwrite
    // would be caught as a leftover of the one before.
    UIScanAndMosaic* sam = Make<UIScanAndMosaic>();
    // Repeats the clamp and truncation of the row writer, so that both sides round alike.
    auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    for (const Row& r : table) {
        sam->SetFadeOutTo(FadeOutDirction(r.direction));
        EXPECT_EQ(sam->m_XSign, r.xSign) << r.direction;
        EXPECT_EQ(sam->m_Scale, r.scale) << r.direction;
        // A byte cannot hold a negative value, so signs and offsets are stored as (v + 1) / 2 and
        // the scale as half. Direction 3, with 1, 0, -1, 1 and scale 1, becomes 255, 127, 0, 255,
        // 127.
        const std::vector<int> want = {byte((r.xSign + 1) * 0.5f), byte((r.xOffset + 1) * 0.5f),
                                       byte((r.ySign + 1) * 0.5f), byte((r.yOffset + 1) * 0.5f), byte(r.scale * 0.5f)};
        std::vector<int> got;
        for (int c = 6; c <= 10; ++c) got.push_back(Byte(sam, c));
        EXPECT_EQ(got, want) << r.direction;
    }
}

TEST_F(GlitchChannels, AnimatedValuesSkipTheClampsAndShowAtTheRefresh) {
    UIScanAndMosaic* sam = Make<UIScanAndMosaic>();
    // Writing the field directly bypasses the setter, so neither its clamp nor its refresh takes
    // place. The row still holds 0.2 / 10 x 255 = 5.1, truncated to 5.
    sam->m_Mosaic_U = 30.0f;  // as an animation writes it
    EXPECT_EQ(Byte(sam, 2), 5) << "the default 0.2 until the refresh";
    sam->OnDidApplyAnimationProperties();
    // 30 / 10 is 3, which is clamped only on its way into the byte; the field keeps 30.
    EXPECT_EQ(Byte(sam, 2), 255);
    EXPECT_EQ(sam->Mosaic_U(), 30.0f);
}

using LineBlocks = GlitchTest;

TEST_F(LineBlocks, TimeRunsFromOneByTheFrameTimeAndWrapsPastAHundred) {
    UIGlitchScanLineJitterAndLineBlock* lb =
        Make<UIGlitchScanLineJitterAndLineBlock>([](auto& f) { f.m_Speed = 1.0f; });
    const float afterEnable = lb->TimeX.value;
    // Enabling already counts as one refresh, so the clock has moved from 1 by one frame time
    // before the first Frame.
    EXPECT_EQ(afterEnable, 1.0f + engine::Time::deltaTime());
    Frame(0.5f);
    EXPECT_FLOAT_EQ(lb->TimeX.value, afterEnable + 0.5f);
    // Channel 5 = TimeX x Speed x 0.2 / 20.
    EXPECT_EQ(Byte(lb, 5), int(lb->TimeX.value * 0.2f / 20.0f * 255.0f));
    // A refresh in the same frame as the per-frame step advances the clock twice.
    const float before = lb->TimeX.value;
    // The setter's refresh adds the last frame time of 0.5, and the Frame below adds 0.5 more,
    // hence the 1.0 in total.
    lb->SetAmount(0.3f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(lb->TimeX.value, before + 1.0f);
    lb->TimeX.value = 99.8f;
    Frame(0.5f);
    // 99.8 + 0.5 passes 100, and the clock goes to exactly 0 instead of keeping the 0.3 left over.
    EXPECT_EQ(lb->TimeX.value, 0.0f);
}

TEST_F(LineBlocks, RandomIntervalCountsToTheFrequencyAndDrawsEverySecondCallFromTheThird) {
    // A fixed seed keeps the draws, and so the inequality checked below, the same on each run.
    engine::Random::InitState(7);
    UIGlitchScanLineJitterAndLineBlock* lb = Make<UIGlitchScanLineJitterAndLineBlock>([](auto& f) {
        f.m_IntervalType_LB = IntervalType::Random;
        f.m_Frequency_LB = 1.0f;
    });
    // The first entries come from the refresh at enabling, which is call one; the loop adds calls
    // two to six.
    std::vector<int> counts{lb->m_FrameCount.value};
    std::vector<float> draws{lb->m_RandomFrequency.value};
    for (int i = 0; i < 5; ++i) {
        Frame();
        counts.push_back(lb->m_FrameCount.value);
        draws.push_back(lb->m_RandomFrequency.value);
    }
    // With a frequency of 1 the counter reaches 2, and the following call sets it back to 1 and
    // draws a new value. Draws therefore fall on calls three and five, and call four keeps the
    // value of call three.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(draws[0], 0.0f);
    EXPECT_EQ(draws[1], 0.0f);
    EXPECT_EQ(draws[3], draws[2]) << "no draw on the fourth call";
    EXPECT_NE(draws[4], draws[3]);
    // The drawn value takes the place of the set frequency in channel 4, with the same divisor of
    // 25.
    EXPECT_EQ(Byte(lb, 4), int(draws.back() / 25.0f * 255.0f));
}

// The keyword lives on the material copy, not in the row, so it is read from the material the
// effect renders with.
TEST_F(LineBlocks, OnlyTheInfiniteModeTurnsTheKeywordOn) {
    for (IntervalType mode : {IntervalType::Infinite, IntervalType::Periodic, IntervalType::Random}) {
        UIGlitchScanLineJitterAndLineBlock* lb =
            Make<UIGlitchScanLineJitterAndLineBlock>([mode](auto& f) { f.m_IntervalType_LB = mode; });
        Frame();
        engine::Material* m = lb->TryGetMaterialForRendering();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IsKeywordEnabled("USING_FREQUENCY_INFINITE"), mode == IntervalType::Infinite) << int(mode);
        if (mode == IntervalType::Periodic) {
            // The frequency is left at its default of 1, so the byte is 1 / 25 x 255 = 10.2,
            // truncated to 10.
            EXPECT_EQ(Byte(lb, 4), int(1.0f / 25.0f * 255.0f));
        }
        // Instances of a class share one material copy, so an element left active could set the
        // keyword for its own mode during the next round.
        lb->sceneObject()->SetActive(false);
    }
}

}  // namespace
}  // namespace glitch_test
