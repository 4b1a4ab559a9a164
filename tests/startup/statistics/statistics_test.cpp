// The launch funnel: event properties, the once-per-install flag, the scripts' entry and the statistics
// sub-step.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assets/resource/ResourceModule.h"
#include "engine/analytics/AnalyticsSdk.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "foundation/client/Client.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "startup/statistics/SubStepUploadStatistics.h"
#include "startup/statistics/YarvStatistics.h"
#include "tests/foundation/config/FakeConfigSource.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

using engine::analytics::Sdk;
using namespace YarvGame::StartUp;
using YarvGame::Platform::ThinkingBridging;

namespace {

// Nearly everything under test is static state, so it is reset before and after each case. The
// scoped members are built before SetUp and destroyed after TearDown, so the fake configuration
// and clock cover both.
class Funnel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        // Only the data path differs from the current platform, which keeps the preferences in the
        // temporary folder.
        engine::PlatformInfo info = *engine::Platform::Info();
        info.persistentDataPath = data.str();
        engine::Platform::Set(info);
        engine::PlayerPrefs::Open((data / "prefs.json").string());
        // The sdktype 3 and the channel 5 scripted below are visible in the expected ids: 3000000
        // for the base channel and 3005000 for the full one.
        source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":3,"sdkid":42})";
        // The SDK's channel, as the Android side answers it, reaches the client's identity through the
        // platform's installer.
        engine::android::Activity::ScriptInt("GetChannel", 5);
        platform::Install();
        // The analytics bridge is up; its events land in the SDK's record.
        YarvGame::Platform::VIVARiv::isInit = true;
        // Moves the clock off its start, so a first event that measured from zero would report
        // 1500 ms instead of the expected 0.
        clock->Advance(1.5);
    }
    // The platform info is reset only here and not in ResetAll, because SetUp copies from it right
    // after calling that.
    void TearDown() override {
        ResetAll();
        engine::Platform::Reset();
    }
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        ThinkingBridging::Reset();
        Sdk::Reset();
        YarvStatistics::Reset();
        YarvGame::Client::Reset();
        YarvGame::Platform::SDKManager::Reset();
        engine::android::Activity::Reset();
        engine::PlayerPrefs::Reset();
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
    }
    static size_t Sent() { return Sdk::tracks().size(); }
    // Needs at least one sent event.
    static const engine::analytics::Properties& Last() { return Sdk::tracks().back().properties; }

    testsupport::TempDir data{"yarv-funnel"};
    testsupport::ScopedConfigSource source;
    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture capture;
};

TEST_F(Funnel, AFreshInstallsFirstEventAndTheTimeToTheNext) {
    YarvStatistics::LogActivation(StatisticsEvents::DC_INIT_START);
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(Sdk::tracks()[0].eventName, "GameActivation");
    const auto& first = Last();
    EXPECT_EQ(first["id"], 100010);
    EXPECT_EQ(first["intro"], "初始化开始");
    EXPECT_EQ(first["last_id"], 0);
    EXPECT_EQ(first["last_intro"], "未知激活事件");
    EXPECT_EQ(first["cost_mills"], 0.0);
    EXPECT_EQ(first["base_channel_id"], 3000000);
    EXPECT_EQ(first["full_channel_id"], 3005000);

    clock->Advance(0.25);
    // The unknown key is passed on, but the caller's last_id of 7 loses to the recorded 100010.
    // The cost is the time since the previous event: 0.25 s = 250 ms.
    YarvStatistics::LogActivation(StatisticsEvents::DC_BUGLY_INIT, {{"extra", "kept"}, {"last_id", 7}});
    const auto& second = Last();
    EXPECT_EQ(second["id"], 100020);
    EXPECT_EQ(second["intro"], "Bugly初始化调用");
    EXPECT_EQ(second["last_id"], 100010);
    EXPECT_EQ(second["last_intro"], "初始化开始");
    EXPECT_DOUBLE_EQ(second["cost_mills"].get<double>(), 250.0);
    EXPECT_EQ(second["extra"], "kept");

    // A caller's own id and intro win; a stage without a description is named as unknown.
    YarvStatistics::LogActivation(static_cast<StatisticsEvents>(4242), {{"intro", "mine"}});
    EXPECT_EQ(Last()["id"], 4242);
    EXPECT_EQ(Last()["intro"], "mine");
    // A stage without a description gets the same text as the missing predecessor of the first
    // event.
    EXPECT_EQ(YarvStatistics::GetEventIntroduce(StatisticsEvents::DC_ACTIVATION_END), "未知激活事件");
    EXPECT_EQ(YarvStatistics::Events().size(), 63u);
}

// Being finished and being muted are separate: the flag reads true at once, yet the running pass
// goes on sending.
TEST_F(Funnel, TheFlagTakesEffectAtTheNextStartOfAPassAndSurvivesACacheClear) {
    YarvStatistics::LogActivation(StatisticsEvents::DC_INIT_START);
    YarvStatistics::SetActivationFinish();
    EXPECT_TRUE(YarvStatistics::IsActivationFinshed());
    // The pass that finished the funnel goes on sending until a new pass begins.
    YarvStatistics::LogEvent("Activation", {{"event_id", "109990"}});
    EXPECT_EQ(Sent(), 2u);

    // The flag has to outlive a cache clear, or an installed client would report its activation a
    // second time.
    EXPECT_TRUE(YarvGame::ResourceModule::ClearCache());
    EXPECT_TRUE(YarvStatistics::IsActivationFinshed());

    // None of the three is sent, and the first is already held back although DC_INIT_START comes
    // last.
    for (auto stage : {StatisticsEvents::DC_LOADINGPAGE_INIT, StatisticsEvents::DC_STEP2_LANGUAGE_SYSTEM1_START,
                       StatisticsEvents::DC_INIT_START})
        YarvStatistics::LogActivation(stage);
    EXPECT_EQ(Sent(), 2u);
    // Other script events are not part of the funnel.
    YarvStatistics::LogEvent("OpenShop", {{"shop", 3}});
    EXPECT_EQ(Sent(), 3u);
    EXPECT_EQ(Sdk::tracks().back().eventName, "OpenShop");
    EXPECT_EQ(Last()["shop"], 3);
}

TEST_F(Funnel, ScriptActivationEventsByTheirEventId) {
    struct Case {
        engine::analytics::Properties args;
        int id;
        bool warned;
    };
    // The id may be a number or numeric text. Anything else falls back to 1, and only an id that
    // is present but unreadable is worth a warning.
    const std::vector<Case> cases = {
        {{{"event_id", "105015"}, {"patch_size", 12}}, 105015, false},
        {{{"event_id", 107030}}, 107030, false},
        {{{"event_id", "abc"}}, 1, true},
        {{{"other", 1}}, 1, false},
        {nullptr, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // Without this the warning from the "abc" row would still be found in the rows after it.
        capture->Clear();
        YarvStatistics::LogEvent("Activation", c.args);
        EXPECT_EQ(Last()["id"], c.id);
        if (c.args.is_object()) {
            // Arguments are passed on with their type unchanged, so event_id "105015" stays a
            // string beside the numeric id.
            for (auto it = c.args.begin(); it != c.args.end(); ++it) EXPECT_EQ(Last()[it.key()], it.value());
        }
        // Compared with the flag instead of only expected, so an unwanted warning fails the row
        // too.
        EXPECT_EQ(capture->Contains(engine::LogLevel::Warning,
                                    "LogEvent origin event_id:abc ,parse StatisticsEvents Exception:"),
                  c.warned);
    }
}

TEST_F(Funnel, FailuresAreLoggedAndNothingIsSent) {
    // This key is one the funnel fills in itself, and a caller's value for it makes the event
    // fail. The exception stays inside LogActivation.
    YarvStatistics::LogActivation(StatisticsEvents::DC_INIT_START, {{"base_channel_id", 1}});
    EXPECT_EQ(Sent(), 0u);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "LogActivation Exception:"));
    // A failed event must not become the predecessor reported by the next one.
    EXPECT_EQ(YarvStatistics::lastEventEnum, StatisticsEvents::UNKNOWN);

    Sdk::FailTracks("offline");
    // A failing SDK must not throw into the caller either.
    YarvStatistics::LogEvent("OpenShop", {});
    EXPECT_EQ(Sent(), 0u);
}

// Statistics must not hold up the launch: the sub-step that throws is logged and still ends, so
// the one after it runs and the whole step finishes.
TEST_F(Funnel, TheStatisticsSubStepRunsItsCallbackAndEndsEvenWhenItThrows) {
    auto step = std::make_shared<StartUpStep>();
    auto ok = std::make_shared<SubStepUploadStatistics>();
    auto broken = std::make_shared<SubStepUploadStatistics>();
    // Has no callback at all, which also counts as finished work.
    auto last = std::make_shared<SubStepUploadStatistics>();
    ok->startCallback = [] { YarvStatistics::LogActivation(StatisticsEvents::DC_STEP5_ASSET_UPDATE_FINISH); };
    broken->startCallback = [] { throw engine::InvalidOperationException("no analytics"); };
    step->BindSubSteps({ok, broken, last});
    bool ended = false;
    step->stepEndCallBack = [&] { ended = true; };
    step->Start();
    // True on return from Start: all three sub-steps ran without a frame.
    EXPECT_TRUE(ended);
    EXPECT_EQ(Last()["id"], 105020);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "UploadStatistics Error,Message:no analytics,StackTrace:"));
    EXPECT_TRUE(broken->IsPause());
    EXPECT_EQ(broken->state, SubStepState::End);
}

}  // namespace
