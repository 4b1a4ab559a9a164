/*
 * Drives the analytics bridge through its static calls and checks what reaches the recording SDK:
 * events, logins, super properties, calibrations and log lines. A settings template and the ids
 * have to be in place before the bridge is started, because starting it reads both. The bridge,
 * the SDK, the resource loader and the platform facts are process-wide state, so the fixture's
 * teardown puts them back for the next test. The cases cover the bridge before its start, running,
 * without its template and in review mode, where it stays off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SdkFixture.h"
#include "assets/resource/IResourceLoader.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "engine/analytics/AnalyticsSdk.h"
#include "engine/io/Platform.h"
#include "platform/devicefacts/DeviceFacts.h"
#include "proto/Packet.pb.h"
#include "startup/controller/StartUpController.h"
#include "startup/install/InstallStartUp.h"
#include "tests/support/ManualClock.h"

using engine::analytics::AnalyticsSettings;
using engine::analytics::Sdk;
using namespace YarvGame::Platform;

namespace {

// A resource loader that only names the configuration variant.
class VariantLoader : public YarvGame::IResourceLoader {
public:
    // The name is what ThinkingBridging::IsReviewMode goes by in these tests: "cfg_review" and
    // "cfg_sp1" switch review mode on, "cfg_main" does not.
    explicit VariantLoader(std::string variant) : variant_(std::move(variant)) {}
    // The callback runs before the call returns and gets null, so a caller waiting for the load to
    // finish is not left hanging.
    void LoadPrefabAsync(const std::string&, std::function<void(engine::Object*)> done, const std::string&) override {
        done(nullptr);
    }
    engine::SceneObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
    void ReleaseResource(const std::string&, const std::string&, bool) override {}
    void LoadVideoClipAsync(const std::string&, std::function<void(engine::Object*)> done) override { done(nullptr); }
    std::optional<std::string> LoadConfigString(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string&) override { return {}; }
    std::string ConfigVariantName() const override { return variant_; }
    std::string LanguageVariantName() const override { return ""; }
    // The callback is neither kept nor run; false is the whole answer.
    bool CheckAndListenLoadFinish(std::function<void()>) override { return false; }

private:
    std::string variant_;
};

// Adds the start-up, resource and platform statics to the cleanup of the SDK fixture. A test calls
// Start for a running bridge, or Settings alone when something else is to start it.
class Analytics : public platform_test::SdkFixture {
protected:
    // SetUp is inherited and does not touch these four, so a loader or phone set by one test would
    // still be there in the next. The base teardown comes last.
    void TearDown() override {
        YarvGame::StartUp::StartUpController::ResetStatics();
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::LocalResources::Clear();
        engine::Platform::Reset();
        SdkFixture::TearDown();
    }

    // The SDK's settings template among the built-in resources, and the bridge started on a root object.
    void Start() {
        // Has to precede Init: with no template registered, Init logs an error and leaves isInit
        // false.
        Settings();
        root = engine::SceneObject::Create("StartUpController");
        ThinkingBridging::Init(root);
    }
    static void Settings() {
        engine::SceneObject* settings = engine::SceneObject::CreateTemplate(AnalyticsSettings::kTemplateName);
        settings->AddComponent<AnalyticsSettings>()->appId = "app-1";
        YarvGame::LocalResources::Register(AnalyticsSettings::kTemplateName, settings);
        // Set before the bridge starts, since Init asks the SDK for both ids and keeps them in
        // VIVARiv.
        Sdk::SetIds("dist-1", "dev-1");
    }

    // Names come in the order of sending, and tests compare the whole list, so an extra event
    // fails them as well as a missing one.
    static std::vector<std::string> TrackNames() {
        std::vector<std::string> names;
        for (const auto& t : Sdk::tracks()) names.push_back(t.eventName);
        return names;
    }

    // Set by Start; stays null in tests that start the bridge another way or not at all.
    engine::SceneObject* root = nullptr;
};

}  // namespace

TEST_F(Analytics, NothingIsSentBeforeInit) {
    ThinkingBridging::CallTrack("GameActivation", {{"step", 1}});
    ThinkingBridging::CallPlugin("SET_USER_LOGIN_ID", R"({"UserID":"r1"})");
    ThinkingBridging::PerformanceReport({});
    ThinkingBridging::LoginWithRoleIDAndGroupID("a@b");
    EXPECT_TRUE(Sdk::tracks().empty());
    EXPECT_TRUE(Sdk::logins().empty());
    Packet::Token token;
    // Filling a token works without a started bridge. The presence check tells an id field that
    // was set from one left out, which reading the value alone cannot do.
    ThinkingBridging::FillLoginToken(token);
    EXPECT_TRUE(token.has_distinct_id());
    EXPECT_EQ(token.distinct_id(), "");
    EXPECT_EQ(token.device(), "");
    EXPECT_EQ(token.os(), "Android");
}

TEST_F(Analytics, InitSetsTheSdkUpAndAsksTheIds) {
    Start();
    EXPECT_TRUE(VIVARiv::isInit);
    EXPECT_EQ(Sdk::setupCount(), 1);
    EXPECT_EQ(Sdk::appId(), "app-1");
    EXPECT_EQ(VIVARiv::DistinctId, "dist-1");
    EXPECT_EQ(VIVARiv::DeviceId, "dev-1");
    EXPECT_TRUE(log->Contains("[VIVARiv]InitPlugin"));
    EXPECT_TRUE(log->Contains("[VIVARiv]DistinctId:dist-1"));

    Packet::Token token;
    ThinkingBridging::FillLoginToken(token);
    EXPECT_EQ(token.distinct_id(), "dist-1");
    EXPECT_EQ(token.device(), "dev-1");
    // Expected values are read from the platform rather than written out, so a change of the
    // default phone does not break the test.
    EXPECT_EQ(token.hardware(), engine::Platform::Info()->deviceModel);
    EXPECT_EQ(token.os_version(), engine::Platform::Info()->operatingSystem);
    Packet::CreateRoleReq req;
    ThinkingBridging::FillCreateRoleReq(req);
    // The request carries the memory as text, after dividing the platform's megabyte figure by
    // 1024.
    EXPECT_EQ(req.memory(), std::to_string(engine::Platform::Info()->systemMemorySizeMb / 1024));
    EXPECT_EQ(req.device_id(), "dev-1");
    EXPECT_EQ(req.os(), "Android");
}

TEST_F(Analytics, AMissingTemplateLeavesTheBridgeOff) {
    // Settings is skipped on purpose; the root object alone is not enough to start the bridge.
    ThinkingBridging::Init(engine::SceneObject::Create("root"));
    EXPECT_FALSE(VIVARiv::isInit);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[VIVARiv]InitPlugin"));
    ThinkingBridging::CallTrack("x", nlohmann::ordered_json::object());
    EXPECT_TRUE(Sdk::tracks().empty());
}

// The login itself goes through with the full text in each case. Only the split depends on the
// sign: "a@b" gives role a and group b, while "ab" and "a@b@c" set no group properties.
TEST_F(Analytics, RoleLoginSetsGroupPropertiesOnlyForOneAtSign) {
    Start();
    const std::pair<const char*, bool> cases[] = {{"a@b", true}, {"ab", false}, {"a@b@c", false}};
    for (const auto& [rid, split] : cases) {
        // Without this the pair set by "a@b" would still be there when the next two cases expect
        // nothing. The event count is taken afresh because tracks pile up over the loop.
        Sdk::SetSuperProperties(nlohmann::ordered_json::object());
        const size_t before = Sdk::tracks().size();
        ThinkingBridging::LoginWithRoleIDAndGroupID(rid);
        EXPECT_EQ(Sdk::loginId(), rid);
        // Asserted, because otherwise back() would read the event of the previous case, or of an
        // empty list in the first one.
        ASSERT_EQ(Sdk::tracks().size(), before + 1);
        EXPECT_EQ(Sdk::tracks().back().eventName, "EnterGame");
        EXPECT_TRUE(Sdk::tracks().back().properties.contains("LoginTime"));
        if (split) {
            // The comparison is on text, so the order of the keys counts too: role_id before
            // group_id.
            EXPECT_EQ(Sdk::superProperties().dump(), R"({"role_id":"a","group_id":"b"})");
        } else {
            EXPECT_TRUE(Sdk::superProperties().empty()) << rid;
        }
    }
    ThinkingBridging::OnLogout();
    EXPECT_EQ(Sdk::loginId(), "");
    EXPECT_EQ(Sdk::logoutCount(), 1);
}

TEST_F(Analytics, TrackCommands) {
    Start();
    VIVARiv& riv = ThinkingBridging::instant();
    // event_data is JSON text inside JSON and is parsed a second time. The first command goes out
    // under its data_type, "dt", with k as a number. The second one's data does not parse, so it
    // leaves a log line and no event.
    riv.CallPlugin("TRACK", R"({"event_name":"","data_type":"dt","event_data":"{\"k\":1}"})");
    riv.CallPlugin("TRACK", R"({"event_name":"named","event_data":"not json"})");
    EXPECT_EQ(TrackNames(), std::vector<std::string>{"dt"});
    EXPECT_EQ(Sdk::tracks().back().properties.dump(), R"({"k":1})");
    EXPECT_TRUE(log->Contains("[VIVARiv]Deserialize Error:"));

    // An empty data text keeps the last command's data.
    riv.CallPlugin("SET_SUPER_PROPERTIES", R"({"vip":"3"})");
    // Cleared so that the "vip" found below can only have come from the data the bridge
    // remembered.
    Sdk::SetSuperProperties(nlohmann::ordered_json::object());
    riv.CallPlugin("SET_SUPER_PROPERTIES", "");
    EXPECT_EQ(Sdk::superProperties().dump(), R"({"vip":"3"})");
    // Nothing is checked after it: an unknown command merely has to return without throwing.
    riv.CallPlugin("SOMETHING_ELSE", R"({"a":"b"})");

    ThinkingBridging::Upload(UploadTDType::LuaInitFinish, R"({"x":"y"})");
    EXPECT_EQ(TrackNames().back(), "LuaInitFinish");
    // Asserted before the record is dereferenced in the next check.
    ASSERT_NE(riv.eventRecord(), nullptr);
    EXPECT_FALSE(riv.eventRecord()->GetData("data_ins_key").empty());

    // The caller's pairs come first, then the trigger and the result code, which is turned from
    // the number 100 into the text "100".
    ThinkingBridging::UloSDKEvent2SSTD("sdk_login", "auto", 100, {{"k", "v"}});
    EXPECT_EQ(Sdk::tracks().back().properties.dump(), R"({"k":"v","trigger":"auto","resultCode":"100"})");

    // The callback's values land among the event's super properties, not in its own properties,
    // which are empty here.
    ThinkingBridging::SetDynamicSuperProperties([] { return nlohmann::ordered_json{{"hp", 5}}; });
    ThinkingBridging::CallTrack("after", nlohmann::ordered_json::object());
    EXPECT_EQ(Sdk::tracks().back().superProperties["hp"], 5);
    ThinkingBridging::SetCalibrateTime(1700000000123);
    EXPECT_EQ(Sdk::calibrations(), std::vector<int64_t>{1700000000123});

    // The SDK's failure must end as a log line inside the bridge; if it escaped from CallTrack,
    // the test would stop here.
    Sdk::FailTracks("offline");
    ThinkingBridging::CallTrack("lost", nlohmann::ordered_json::object());
    EXPECT_TRUE(log->Contains("[VIVARiv]CallTrack Error:offline"));
}

TEST_F(Analytics, PerformanceReportAddsTheDeviceFacts) {
    Start();
    // A caller's key that is also a device fact is refused with an exception, and the report is
    // not sent, not even in part.
    EXPECT_THROW(ThinkingBridging::PerformanceReport({{"GPUName", "mine"}}), engine::ArgumentException);
    EXPECT_TRUE(Sdk::tracks().empty());

    ThinkingBridging::PerformanceReport({{"scene", "city"}});
    ASSERT_EQ(TrackNames(), std::vector<std::string>{"PerfReport"});
    // Refers into the recorded list, which the second report below may move; that is why the last
    // check asks for back() again.
    const auto& props = Sdk::tracks().back().properties;
    // Collected in iteration order, which is insertion order: the caller's "scene" leads and the
    // device facts follow.
    std::vector<std::string> keys;
    for (auto it = props.begin(); it != props.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"scene", "processorType", "deviceUID", "DeviceMemory", "GPUName",
                                        "graphicsMemorySize", "BatteryLevel", "ComputeShaders", "graphicsversion"}));
    EXPECT_EQ(props["GPUName"], DeviceFacts::GPUName());
    EXPECT_EQ(props["BatteryLevel"], "-1");  // the stand-in phone cannot read its battery
    EXPECT_EQ(props["ComputeShaders"], true);
    EXPECT_EQ(props["deviceUID"], engine::Platform::Info()->deviceUniqueIdentifier);
    // The device id goes to analytics, not into the log; braces are doubled for the log's formatter.
    EXPECT_FALSE(log->Contains(engine::Platform::Info()->deviceUniqueIdentifier));
    EXPECT_TRUE(log->Contains("[VIVARiv][PerformanceReport]{{"));

    engine::PlatformInfo phone;
    phone.batteryLevel = 0.8f;
    // The battery level travels as short text: 0.8f becomes "0.8", with no trailing digits.
    engine::Platform::Set(phone);
    ThinkingBridging::PerformanceReport({});
    EXPECT_EQ(Sdk::tracks().back().properties["BatteryLevel"], "0.8");
}

// The start-up controller starts the bridge when it wakes, and the scripts' readiness tells how long after.
TEST_F(Analytics, ScriptReadyEventCarriesTheDeviceFactsAndTheControllersAwakeTime) {
    testsupport::ScopedManualClock clock;
    // This instant is 2023-11-14 22:13:20.000 UTC, the expected game_awake. It has to be set
    // before the controller is created, because the controller notes the time as it wakes.
    clock->SetUtcMilliseconds(1'700'000'000'000);
    YarvGame::StartUp::InstallStartUp();
    Settings();
    using YarvGame::StartUp::StartUpController;
    // Stands in place of Start: adding the component wakes the controller, so the installer and
    // the template must already be there.
    engine::SceneObject::Create(StartUpController::kObjectName)->AddComponent<StartUpController>();
    // Separates the two times by 2.5 seconds, so that game_inited reads 22:13:22.500 and mixing up
    // the two fields would show.
    clock->Advance(2.5);
    ThinkingBridging::OnInitEnd();
    ASSERT_EQ(TrackNames(), std::vector<std::string>{"LuaInitFinish"});
    const auto& props = Sdk::tracks().back().properties;
    std::vector<std::string> keys;
    for (auto it = props.begin(); it != props.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"InnerIp", "Memory", "DeviceModel", "bundle_id", "game_awake", "game_inited"}));
    EXPECT_EQ(props["game_awake"], "2023-11-14 22:13:20.000");
    EXPECT_EQ(props["game_inited"], "2023-11-14 22:13:22.500");
    // The address depends on the machine running the test, so no exact value can be expected.
    EXPECT_FALSE(props["InnerIp"].get<std::string>().empty());
}

TEST_F(Analytics, ReviewModeSendsNothingButKeepsItsLogAndRequest) {
    YarvGame::ResourceModule::SetLoader(std::make_shared<VariantLoader>("cfg_review"));
    // The mode has to be on before Start, as it is what keeps Init from starting the bridge.
    ASSERT_TRUE(ThinkingBridging::IsReviewMode());
    Start();
    EXPECT_FALSE(VIVARiv::isInit);
    ThinkingBridging::SetCalibrateTime(42);
    EXPECT_TRUE(log->Contains("[VIVARiv][SetCalibrateTime]42"));
    EXPECT_TRUE(Sdk::calibrations().empty());
    Packet::CreateRoleReq req;
    ThinkingBridging::FillCreateRoleReq(req);
    EXPECT_TRUE(req.has_distinct_id());
    EXPECT_EQ(req.os(), "Android");
    Packet::Token token;
    ThinkingBridging::FillLoginToken(token);
    // Unlike a bridge that has merely not started, which still fills in the os, review mode leaves
    // it out of the login token. The create-role request above is filled either way.
    EXPECT_FALSE(token.has_os());

    // Swapping the loader changes the answer at once, so the mode is worked out from the current
    // variant and not remembered from the start.
    YarvGame::ResourceModule::SetLoader(std::make_shared<VariantLoader>("cfg_sp1"));
    EXPECT_TRUE(ThinkingBridging::IsReviewMode());
    YarvGame::ResourceModule::SetLoader(std::make_shared<VariantLoader>("cfg_main"));
    EXPECT_FALSE(ThinkingBridging::IsReviewMode());
}

TEST(DeviceFacts, AddressNeverHoldsTheCallerUp) {
    // Forgets an address found earlier in the process, so the next call has to look it up. If no
    // address is found, kNoIp comes back, which is not empty either.
    DeviceFacts::ResetIp();
    const std::string ip = DeviceFacts::IP();
    EXPECT_FALSE(ip.empty());
    // Once answered, the address is served at once.
    if (ip != DeviceFacts::kNoIp) {
        EXPECT_EQ(DeviceFacts::IP(std::chrono::milliseconds(0)), ip);
    }
}
