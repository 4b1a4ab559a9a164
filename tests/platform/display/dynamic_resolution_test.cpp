/*
 * Checks how a measured frame rate moves the render scale, by driving the controller through
 * frames on a manual clock. Frame moves the clock and the player by the same time; Run repeats it
 * and collects the scale changes. The scales, the ratio and the last scene's average are static,
 * so the world is reset around each test, and SetMaxSize has to follow a new ScaleRatio. A
 * controller starts stopped: Begin restarts it and then announces a scene, in that order.
 * JudgeFixedRate puts a chosen average in place of the measured one, which separates judging from
 * measuring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "platform/display/DisplayComponents.h"
#include "platform/display/DynamicResolution.h"
#include "tests/support/ManualClock.h"

namespace {

using engine::SceneObject;
using YarvGame::Device::DynamicResolution;

// The scale the pipeline renders with. It can lag behind currentScale, which holds the
// controller's choice until that is applied.
float RenderScale() { return engine::RenderPipelineAsset::Current().renderScale; }

class DynamicResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        clock->Advance(10);
    }
    void TearDown() override { engine::World::Reset(); }

    DynamicResolution* Make(bool withText = true) {
        SceneObject* o = SceneObject::Create("DynamicResolution");
        if (withText) o->AddComponent<engine::Text>();
        auto* d = o->AddComponent<DynamicResolution>();
        // This frame runs with the default fields, so whatever a test sets on the returned
        // controller comes too late for it.
        Frame(0.05);  // its first frame
        return d;
    }
    void Frame(double dt) {
        clock->Advance(dt);
        engine::Player::Step(static_cast<float>(dt));
    }
    // Frames at a steady rate; returns each new currentScale a refresh set, in order.
    std::vector<float> Run(double seconds, double fps) {
        std::vector<float> steps;
        // Rounded, so that a product a hair below a whole number does not cost a frame.
        const int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) {
            const float before = DynamicResolution::currentScale;
            Frame(1.0 / fps);
            if (DynamicResolution::currentScale != before) steps.push_back(DynamicResolution::currentScale);
        }
        return steps;
    }
    // Started and given a scene, with its measuring boundaries half a frame off the frames so that no frame
    // lands on one.
    void Begin(DynamicResolution* d) {
        d->ReStart();
        d->SceneChange();
        clock->Advance(0.025);
    }
    // Started with unlimited refreshes and measuring stopped, so that each refresh judges `rate`.
    void JudgeFixedRate(DynamicResolution* d, int rate) {
        // InvokeRecursively is left to the caller: -1 for no limit, 3 in the budget test.
        Begin(d);
        // Set directly because Stop would also drop the scheduled refresh, and the refresh has to
        // come.
        d->stopCompute = true;
        // Set last, because SceneChange clears the average to 0, which counts as no measurement.
        DynamicResolution::lastSceneAvgFps = rate;
    }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
};

TEST_F(DynamicResolutionTest, SlowFramesStepTheScaleDownToTheMinimumAndFastOnesBackUp) {
    DynamicResolution::ScaleRatio = 0.7f;
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution::ScaleRatio = 0.5f;  // taken at the next SetMaxSize only
    DynamicResolution* d = Make();
    d->InvokeRecursively = -1;
    d->OnlyOnSceneChange = false;
    Begin(d);

    const std::vector<float> down = Run(60, 20);
    // 0.98^17 is about 0.709 and 0.98^18 about 0.695, below 0.7, so the eighteenth step is held at
    // the minimum.
    ASSERT_EQ(down.size(), 18u);
    for (size_t i = 0; i < 17; ++i) EXPECT_NEAR(down[i], std::pow(0.98, double(i + 1)), 1e-5) << "step " << i + 1;
    EXPECT_FLOAT_EQ(down.back(), 0.7f) << "the eighteenth step stops at the minimum";
    EXPECT_FLOAT_EQ(RenderScale(), 0.7f) << "applied at once during the scene";
    EXPECT_FLOAT_EQ(DynamicResolution::minimalScale, 0.7f);

    const std::vector<float> up = Run(60, 30);
    ASSERT_EQ(up.size(), 18u);
    // 0.7 / 0.98^17 is about 0.987 and the next division would give 1.007, so the last step lands
    // on the base scale.
    for (size_t i = 0; i + 1 < up.size(); ++i) EXPECT_NEAR(up[i], 0.7 / std::pow(0.98, double(i + 1)), 1e-4);
    EXPECT_EQ(up.back(), 1.0f) << "held at the base scale";
    EXPECT_EQ(RenderScale(), 1.0f);
    EXPECT_EQ(d->currentFps, 30);
}

TEST_F(DynamicResolutionTest, RefreshLimitsTable) {
    const struct {
        int rate;
        float before;
        bool resized;
        float after;
    } cases[] = {
        {22, 1.0f, true, 1.0f},          // at the lower limit: no step down
        {21, 1.0f, true, 0.98f},         // below it
        {0, 1.0f, true, 1.0f},           // no measurement yet
        {27, 0.9f, true, 0.9f / 0.98f},  // at the upper limit: up
        {26, 0.9f, true, 0.9f},          // between the limits
        {27, 0.9f, false, 0.9f},         // nothing applied or judged yet since the base scale
        {60, 0.995f, true, 1.0f},        // never above the base scale
        {10, 0.51f, true, 0.5f},         // never below the minimum
    };
    DynamicResolution* d = Make();
    d->InvokeRecursively = -1;
    for (const auto& c : cases) {
        DynamicResolution::ScaleRatio = 0.5f;
        // SetMaxSize also clears the mark of having judged, so a row with resized false really
        // starts without it.
        DynamicResolution::SetMaxSize(1.0f);
        if (c.resized) {
            // 24 lies between the limits 22 and 27, so the warm-up changes no scale.
            JudgeFixedRate(d, 24);
            Run(2.1, 20);  // one refresh without a step marks the controller as having judged
        }
        DynamicResolution::currentScale = c.before;
        JudgeFixedRate(d, c.rate);
        // Long enough for the refresh due 2 s after the scene change, and for that one only. 0.51
        // * 0.98 = 0.4998 is held at 0.5, and 0.995 / 0.98 = 1.015 at 1.
        Run(2.1, 20);
        EXPECT_NEAR(DynamicResolution::currentScale, c.after, 1e-6) << "rate " << c.rate << " from " << c.before;
    }
}

TEST_F(DynamicResolutionTest, TheBudgetCountsStepsOnly) {
    DynamicResolution::ScaleRatio = 0.5f;
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution* d = Make();
    d->InvokeRecursively = 3;
    JudgeFixedRate(d, 24);
    EXPECT_TRUE(Run(10, 20).empty());
    EXPECT_EQ(d->recursively, 3) << "refreshes without a step spend nothing";
    ASSERT_TRUE(d->scheduledRefresh());

    // Measuring is still stopped, so this average stays put. 15 is below 22, so each refresh steps
    // down and spends one of the three.
    DynamicResolution::lastSceneAvgFps = 15;
    EXPECT_EQ(Run(20, 20).size(), 3u);
    EXPECT_EQ(d->recursively, 0);
    EXPECT_FALSE(d->scheduledRefresh()) << "the budget is spent";
}

TEST_F(DynamicResolutionTest, TheDefaultsScheduleNothingAndStartStopped) {
    DynamicResolution* d = Make();
    EXPECT_TRUE(d->stopCompute);
    EXPECT_EQ(DynamicResolution::Inst(), d);
    EXPECT_EQ(d->DefaultInvokeRecursively, 0) << "replaced by the refresh budget on the first frame";
    Run(3, 20);
    EXPECT_EQ(d->fpsAccumulator, 0) << "nothing is measured while stopped";
    // With no limit set, only the stopped state can be what keeps the refresh away.
    d->InvokeRecursively = -1;
    d->SceneChange();
    EXPECT_FALSE(d->scheduledRefresh()) << "a stopped controller ignores scene changes";

    // A budget of 0 schedules nothing, even once the controller is started.
    d->InvokeRecursively = 0;
    d->ReStart();
    d->SceneChange();
    EXPECT_FALSE(d->scheduledRefresh());
    d->InvokeRecursively = -1;
    d->SceneChange();
    ASSERT_TRUE(d->scheduledRefresh());
    EXPECT_FLOAT_EQ(*d->scheduledRefresh(), engine::Time::time() + 2.0f);
    d->Stop();
    EXPECT_FALSE(d->scheduledRefresh());
}

TEST_F(DynamicResolutionTest, TemplatesSetTheAuthoredFields) {
    engine::ComponentRegistry registry;
    YarvGame::Device::RegisterDisplayComponents(registry);
    const auto* type = registry.Find("DynamicResolution");
    ASSERT_NE(type, nullptr);
    auto component = type->factory();
    auto& d = static_cast<DynamicResolution&>(*component);
    // Numbers arrive as doubles, and a setter returns false for one that does not fit the field,
    // which then keeps its value: the refused limits still read 22 and 27 below.
    EXPECT_TRUE(type->fields.at("InvokeRecursively")(d, 3.0));
    EXPECT_TRUE(type->fields.at("OnlyOnSceneChange")(d, false));
    EXPECT_TRUE(type->fields.at("RegimePeriod")(d, 1.5));
    EXPECT_FALSE(type->fields.at("InferiorFpsLimit")(d, 1e12)) << "out of an int's range";
    EXPECT_FALSE(type->fields.at("SuperiorFpsLimit")(d, std::nan("")));
    EXPECT_FALSE(type->fields.at("InvokeRecursively")(d, 2.5)) << "a fraction for a count";
    EXPECT_FALSE(type->fields.at("EnableText")(d, 1.0)) << "a number for a switch";
    EXPECT_EQ(d.InvokeRecursively, 3);
    EXPECT_FALSE(d.OnlyOnSceneChange);
    EXPECT_FLOAT_EQ(d.RegimePeriod, 1.5f);
    EXPECT_EQ(d.InferiorFpsLimit, 22);
    EXPECT_EQ(d.SuperiorFpsLimit, 27);
    EXPECT_NE(registry.Find("ScreenOrientationControl"), nullptr);
}

TEST_F(DynamicResolutionTest, DisablingEvaluationDeactivatesTheObjectOnItsFirstFrame) {
    SceneObject* o = SceneObject::Create("DynamicResolution");
    // Built without Make, which would run the first frame before the flag is set.
    auto* d = o->AddComponent<DynamicResolution>();
    d->DisableResolutionChangesAndEvaluation = true;
    Frame(0.05);
    EXPECT_FALSE(o->activeSelf());
}

TEST_F(DynamicResolutionTest, OnlyOnSceneChangeHoldsTheScaleUntilTheNextScene) {
    DynamicResolution::ScaleRatio = 0.5f;
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution* d = Make();
    d->InvokeRecursively = -1;
    Begin(d);
    Run(8.1, 20);
    // One step leaves 0.98, so a value below 0.97 takes at least two (0.9604), while the pipeline
    // still renders at 1.
    EXPECT_LT(DynamicResolution::currentScale, 0.97f);
    EXPECT_EQ(RenderScale(), 1.0f) << "not during the scene";

    DynamicResolution::lastSceneAvgFps = 18;
    d->SceneChange();
    EXPECT_FLOAT_EQ(RenderScale(), DynamicResolution::currentScale);
    EXPECT_EQ(DynamicResolution::lastSceneAvgFps, 0);
}

TEST_F(DynamicResolutionTest, AStartingOverrideScalesTheFirstSceneChange) {
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution* d = Make();
    // Set before ReStart and taken at the scene change after it: 0.8 of the base scale 1.0 is 0.8.
    d->StartingRatioOverride = 0.8f;
    d->ReStart();
    d->SceneChange();
    EXPECT_FLOAT_EQ(RenderScale(), 0.8f);
    EXPECT_TRUE(DynamicResolution::resized());
    DynamicResolution::SetMaxSize(1.0f);
    EXPECT_FALSE(DynamicResolution::resized());
}

TEST_F(DynamicResolutionTest, APauseIsTakenOffTheSceneTimeOnce) {
    DynamicResolution* d = Make();
    Begin(d);
    Run(15, 20);
    EXPECT_NEAR(d->timeSinceLevelLoad, 15.0, 1e-3);

    engine::Player::SetPaused(true);
    clock->Advance(10);
    engine::Player::SetPaused(false);
    Frame(0.05);
    // 15 s of scene and one frame make 15.05, less the 10 s pause 5.05. The next frame only adds
    // its 0.05, so the pause is not taken off again.
    EXPECT_NEAR(d->timeSinceLevelLoad, 5.05, 1e-3);
    Frame(0.05);
    EXPECT_NEAR(d->timeSinceLevelLoad, 5.1, 1e-3);

    engine::Player::SetPaused(true);
    clock->Advance(10);
    engine::Player::SetPaused(false);
    Frame(0.05);
    // 5.1 + 0.05 - 10 is below 0, so the time is held at 0.
    EXPECT_EQ(d->timeSinceLevelLoad, 0.0f) << "never below 0";
}

TEST_F(DynamicResolutionTest, AZeroMeasurePeriodGivesRateZero) {
    DynamicResolution* d = Make();
    // With no period to divide by, the rate and the average must read 0 instead of an undefined
    // figure.
    d->fpsMeasurePeriod = 0;
    d->AvgFpsStartPeriod = -1;
    Begin(d);
    Run(1, 20);
    EXPECT_EQ(d->currentFps, 0);
    EXPECT_EQ(d->currentAvgFps, 0);
}

TEST_F(DynamicResolutionTest, TheOverlayShowsTheStateOnlyWhenEnabled) {
    DynamicResolution::ScaleRatio = 0.7f;
    DynamicResolution::SetMaxSize(1.0f);
    DynamicResolution* d = Make();
    auto* text = d->sceneObject()->GetComponent<engine::Text>();
    Begin(d);
    Run(1, 20);
    EXPECT_EQ(text->text(), "");

    d->EnableText = true;
    d->PrintLog = true;
    d->OnlyOnSceneChange = false;
    Run(1, 20);
    const std::string expected =
        "20 FPS - 20 Avg FPS\nRenderScale at next refresh: 1\nOriginal RenderScale: 1\nMinimalScale 0.7-StepScale "
        "0.98\nMode: can change during scene 0 times\n      based on scene average";
    EXPECT_EQ(text->text(), expected);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, expected));
    d->InvokeRecursively = -1;
    d->SceneChange();
    EXPECT_NE(d->OverlayText().find("can change during scene recursively"), std::string::npos);
}

TEST_F(DynamicResolutionTest, DestroyTakesTheParentAndTheNoticeReachesItsListeners) {
    SceneObject* parent = SceneObject::Create("DynamicRoot");
    SceneObject* o = SceneObject::Create("DynamicResolution", parent->transform());
    auto* d = o->AddComponent<DynamicResolution>();
    EXPECT_TRUE(parent->keptAcrossLoads());
    int notices = 0;
    // Raised once without listeners, which must do no harm; the count of 1 comes from the second
    // call.
    d->OnAdapterOffsetChangeEvent();
    d->OnAdapterSafeAreaChange.AddListener([&] { ++notices; });
    d->OnAdapterOffsetChangeEvent();
    EXPECT_EQ(notices, 1);

    // The handle turns empty when the object is destroyed, which a raw pointer could not show.
    // Inst is cleared at once, while the parent is checked after the next frame.
    engine::Handle<SceneObject> kept(parent);
    d->Destroy();
    EXPECT_EQ(DynamicResolution::Inst(), nullptr);
    Frame(0.05);
    EXPECT_FALSE(kept);
}

}  // namespace
