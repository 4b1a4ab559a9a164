/*
 * Tests the bridge between YarvSDK and the Android activity in both directions. Outgoing
 * operations become activity calls by method name with text arguments, which the scripted Activity
 * records and answers. Incoming replies are messages to the YarvSDKEventHandler object; they wait
 * until the test runs Frame(), and then the listener's callback for the handler and result_code is
 * run. RecordingListener exposes those callbacks as strings, while the last two tests install
 * start-up and YarvSDKMgr to follow replies on into SDKManager's state, the quit count and the
 * log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SdkFixture.h"
#include "platform/sdk/YarvSDKListener.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "startup/install/InstallStartUp.h"

using engine::android::Activity;
using engine::android::System;
using namespace YarvGame::Platform;

namespace {

class SdkBridge : public platform_test::SdkFixture {};

// Records the callbacks of a listener installed in place of the client's.
class RecordingListener : public YarvSDKListener {
public:
    // SetListener is given only the type, so a test never holds the instance and reads this static
    // list instead. The list outlives a single test, so it has to be cleared before use.
    static inline std::vector<std::string> seen;
    void OnInitSuccess() override { seen.push_back("InitSuccess"); }
    void OnInitFailure(const std::string& m) override { seen.push_back("InitFailure:" + m); }
    void OnLoginSuccess(const std::string& u, const std::string& t, const std::string& d) override {
        seen.push_back("LoginSuccess:" + u + "|" + t + "|" + d);
    }
    void OnLoginFailure(const std::string& m) override { seen.push_back("LoginFailure:" + m); }
    // Only the user id is kept, so the relogin reply in the table needs neither a token nor extra
    // parameters to match.
    void OnReLoginSuccess(const std::string& u, const std::string&, const std::string&) override {
        seen.push_back("ReLoginSuccess:" + u);
    }
    void OnReLoginFailure(const std::string& m) override { seen.push_back("ReLoginFailure:" + m); }
    void OnLogoutSuccess() override { seen.push_back("LogoutSuccess"); }
    void OnLogoutFailure(const std::string& m) override { seen.push_back("LogoutFailure:" + m); }
    void OnPaySuccess() override { seen.push_back("PaySuccess"); }
    void OnPayFailure(const std::string& m) override { seen.push_back("PayFailure:" + m); }
    void OnExitConfirm() override { seen.push_back("ExitConfirm"); }
    void OnGameExit() override { seen.push_back("GameExit"); }
    void OnExitCancel() override { seen.push_back("ExitCancel"); }
    void OnExtraEventFinished(const std::string& n, const std::string& m, bool ok) override {
        seen.push_back("Extra:" + n + "|" + m + "|" + (ok ? "ok" : "failed"));
    }
    void OnPluginEvent(const std::string& p, const std::string& a, const std::string& m, bool ok) override {
        seen.push_back("Plugin:" + p + "|" + a + "|" + m + "|" + (ok ? "ok" : "failed"));
    }
};

void Send(const std::string& handler, const std::string& text) {
    Activity::SendMessage({"YarvSDKEventHandler", handler, text});
}

}  // namespace

TEST_F(SdkBridge, OperationsCallTheActivityByName) {
    YarvSDK& sdk = YarvSDK::Inst();
    Activity::ScriptText("GetPlatformConfig", R"({"sdk_type":3,"app_id":"a1"})");
    Activity::ScriptInt("GetChannel", 12);
    Activity::ScriptText("DoAnyFunction", "done");
    EXPECT_EQ(sdk.PlatformData().GetData("sdk_type"), "3");
    EXPECT_EQ(sdk.PlatformData().GetData("app_id"), "a1");
    // Two values were read from the platform data but the activity was asked once: the
    // configuration is kept after the first fetch.
    EXPECT_EQ(Activity::CallCount("GetPlatformConfig"), 1u);
    EXPECT_EQ(sdk.ChannelID(), 12);
    EXPECT_EQ(sdk.DoAnyFunction("f", "p"), "done");
    YarvData pay;
    pay.SetData("item_name", std::string("钻石"));
    sdk.Pay(pay);
    sdk.ShowToolBar(true);
    auto calls = Activity::Calls();
    ASSERT_EQ(calls.size(), 5u);
    // Calls are recorded in order: GetPlatformConfig is 0, GetChannel 1, DoAnyFunction 2, PayItem
    // 3 and the tool bar call 4. Adding an operation above shifts these indexes.
    EXPECT_EQ(calls[2].method, "DoAnyFunction");
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"f", "p"}));
    EXPECT_EQ(calls[3].method, "PayItem");
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{R"({"item_name":"\u94bb\u77f3"})"}));
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(Activity::lookups(), 1);

    // A failing activity method is treated in two ways: the permission check turns the failure
    // into the answer "false", while Logout lets it reach the caller as an exception.
    Activity::ScriptFailure("CheckAndroidPermission", "no such method");
    EXPECT_EQ(sdk.CheckPermission("android.permission.CAMERA"), "false");
    Activity::ScriptFailure("Logout", "no such method");
    EXPECT_THROW(sdk.Logout(), engine::InvalidOperationException);
}

TEST_F(SdkBridge, InitNeedsTheListenerAndOneReceiverServesAll) {
    YarvSDK& sdk = YarvSDK::Inst();
    sdk.InitSDK();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "You haven't set YarvSDKListener !!!"));
    EXPECT_EQ(Activity::Calls().size(), 0u);

    sdk.SetListener<RecordingListener>();
    // The second call neither replaces the first listener nor adds another: one listener remains,
    // and the receiver still holds the RecordingListener. To change the listener type, it must be
    // chosen before the first call.
    sdk.SetListener<YarvSDKEventListener>();
    EXPECT_EQ(engine::World::Get().FindObjectsOfType<YarvSDKListener>().size(), 1u);
    ASSERT_NE(sdk.receiver(), nullptr);
    EXPECT_EQ(sdk.receiver()->name(), "YarvSDKEventHandler");
    EXPECT_TRUE(sdk.receiver()->keptAcrossLoads());
    EXPECT_NE(sdk.receiver()->GetComponent<RecordingListener>(), nullptr);
    sdk.InitSDK();
    EXPECT_EQ(Activity::CallCount("InitSDK"), 1u);
}

TEST_F(SdkBridge, RepliesArriveOnTheNextFrameAndBecomeCallbacks) {
    RecordingListener::seen.clear();
    YarvSDK::Inst().SetListener<RecordingListener>();
    struct Case {
        const char* handler;
        const char* reply;
        const char* expected;  // nullptr: no callback
    };
    // Each row is one reply and the single callback it must cause. Codes may come as a number or
    // as text, so 100 and "101" both count, but "abc" and 1.5 are not integers and cause no
    // callback. ExitHandler has its own codes: 401 confirms, 402 cancels, 403 exits, and the usual
    // success code 100 means nothing to it.
    const Case cases[] = {
        {"InitHandler", R"({"result_code":100})", "InitSuccess"},
        {"InitHandler", R"({"result_code":"101","result_msg":"no network"})", "InitFailure:no network"},
        {"LoginHandler", R"({"result_code":100,"user_id":"u9","access_token":"tk","extra_params":"{\"a\":1}"})",
         "LoginSuccess:u9|tk|{\"a\":1}"},
        {"LoginHandler", R"({"result_code":201,"result_msg":"cancel"})", "LoginFailure:cancel"},
        {"ReloginHandler", R"({"result_code":100,"user_id":"u2"})", "ReLoginSuccess:u2"},
        {"LogoutHandler", R"({"result_code":100})", "LogoutSuccess"},
        {"PayHandler", R"({"result_code":501,"result_msg":"declined"})", "PayFailure:declined"},
        {"ExitHandler", R"({"result_code":401})", "ExitConfirm"},
        {"ExitHandler", R"({"result_code":402})", "ExitCancel"},
        {"ExitHandler", R"({"result_code":403})", "GameExit"},
        {"ExitHandler", R"({"result_code":100})", nullptr},
        {"ExtraEventHandler", R"({"result_code":100,"result_msg":"{\"event_name\":\"share\",\"event_msg\":\"m\"}"})",
         "Extra:share|m|ok"},
        {"PluginsHandler",
         R"({"result_code":-100,"result_msg":"{\"name\":\"PUSH\",\"action\":\"INIT\",\"msg\":\"x\"}"})",
         "Plugin:PUSH|INIT|x|failed"},
        {"PayHandler", R"({"result_msg":"no code"})", nullptr},
        {"PayHandler", R"({"result_code":"abc"})", nullptr},
        {"PayHandler", R"({"result_code":1.5})", nullptr},
        {"LoginHandler", "not json at all", nullptr},
    };
    for (const Case& c : cases) {
        RecordingListener::seen.clear();
        // The log is cleared for each row because the error count below must belong to this reply
        // alone.
        log->Clear();
        Send(c.handler, c.reply);
        EXPECT_TRUE(RecordingListener::seen.empty()) << "delivered inside the call";
        Frame();
        if (c.expected) {
            EXPECT_EQ(RecordingListener::seen, std::vector<std::string>{c.expected}) << c.handler << " " << c.reply;
        } else {
            EXPECT_TRUE(RecordingListener::seen.empty()) << c.handler << " " << c.reply;
            // An integer code that ExitHandler has no meaning for is dropped without an error,
            // while a missing, non-integer or unreadable code logs exactly one. The init and
            // logout rows use the same text but expect a callback, so they do not reach this
            // branch.
            const bool exitWithoutMeaning = std::string(c.reply) == R"({"result_code":100})";
            EXPECT_EQ(log->Count(engine::LogLevel::Error), exitWithoutMeaning ? 0u : 1u) << c.reply;
        }
    }
}

TEST_F(SdkBridge, TheClientListenerTurnsRepliesIntoEvents) {
    YarvGame::StartUp::InstallStartUp();
    YarvSDKMgr::Inst().Init();
    Frame();

    // The extra parameters travel as one text value, quotes and braces intact: the login data start-up is
    // given holds them as the object they were.
    Send("LoginHandler",
         R"({"result_code":100,"user_id":"u1","access_token":"SECRET-T","extra_params":"{\"k\":\"v \\\"q\\\"\"}"})");
    Frame();
    ASSERT_TRUE(SDKManager::loginSDKCBInfo);
    const auto login = nlohmann::json::parse(*SDKManager::loginSDKCBInfo);
    EXPECT_EQ(login["id"], "u1");
    EXPECT_EQ(login["token"], "SECRET-T");
    // The value is decoded twice. Parsing the reply turns extra_params into the text {"k":"v
    // \"q\""}, and parsing that text gives an object whose k is v "q". Stopping after the first
    // step would leave a string here.
    EXPECT_EQ(login["data"], nlohmann::json({{"k", "v \"q\""}}));
    EXPECT_FALSE(log->Contains("JsonManager.Deserialize extInfo Error"));

    int payResult = -1;
    SDKManager::payCallback = [&](int32_t r) { payResult = r; };
    Send("PayHandler", R"({"result_code":505,"result_msg":"card declined"})");
    Frame();
    // Code 505 arrives as 1, the general failure result; the starting -1 shows that the callback
    // really ran.
    EXPECT_EQ(payResult, 1);
    EXPECT_TRUE(log->Contains("OnYarvSDKEvent--->eventType:PayeventStr:card declined"));

    // None of these codes may end the game: 401 and 402 only log a line, and 100 has no exit
    // meaning. Only the 403 sent afterwards raises the quit count.
    for (int code : {401, 402, 100}) {
        Send("ExitHandler", "{\"result_code\":" + std::to_string(code) + "}");
        Frame();
    }
    EXPECT_EQ(System::quitCount(), 0);
    EXPECT_TRUE(log->Contains("================>SDK OnExitConfirm NotImplemented"));
    EXPECT_TRUE(log->Contains("================>SDK OnExitCancel NotImplemented"));
    Send("ExitHandler", R"({"result_code":403})");
    Frame();
    EXPECT_EQ(System::quitCount(), 1);

    Send("ExtraEventHandler",
         R"({"result_code":100,"result_msg":"{\"event_name\":\"e\",\"access_token\":\"SECRET-T\"}"})");
    Frame();
    EXPECT_TRUE(log->Contains("[SDKListener] ExtraEventHandler : resultStr:"));
    EXPECT_TRUE(log->Contains("================>SDK OnExtraEventFinished NotImplemented"));
    // The log has not been cleared since the test began, so this covers the login reply above as
    // well as the token nested in this event's message.
    EXPECT_FALSE(log->Contains("SECRET-T"));
}

// Whatever a reply carries, and whether it succeeds, fails or means something else, the log keeps no token:
// neither the reply's own nor one inside the message text a handler passes on.
TEST_F(SdkBridge, NoHandlerLogsATokenItIsGiven) {
    YarvGame::StartUp::InstallStartUp();
    SDKManager::payCallback = [](int32_t) {};
    YarvSDKMgr::Inst().Init();
    Frame();
    // The quotes are already escaped because this text is pasted inside a JSON string. It carries
    // the fields of both the extra event and the plugin event, so one message suits every handler
    // in the loop.
    const std::string message =
        R"({\"access_token\":\"TOKEN-M\",\"session_id\":\"TOKEN-M\",\"token\":\"TOKEN-M\",\"event_name\":\"e\",)"
        R"(\"name\":\"PUSH\",\"action\":\"INIT\",\"msg\":\"m\"})";
    for (const char* handler : {"InitHandler", "LoginHandler", "ReloginHandler", "LogoutHandler", "PayHandler",
                                "ExitHandler", "ExtraEventHandler", "PluginsHandler"}) {
        for (const char* code : {"100", "101", "401", "403"}) {
            // Every planted value starts with TOKEN-, so a single search covers the reply's own
            // fields, the extra parameters and the message. Eight handlers with four codes make 32
            // replies. The log keeps growing, so after a leak the first failure reported names the
            // handler and code that caused it.
            Send(handler, std::string(R"({"result_code":)") + code +
                              R"(,"user_id":"u1","access_token":"TOKEN-A","session_id":"TOKEN-S","token":"TOKEN-T",)"
                              R"("extra_params":"{\"token\":\"TOKEN-E\"}","result_msg":")" +
                              message + R"("})");
            Frame();
            EXPECT_FALSE(log->Contains("TOKEN-")) << handler << " " << code;
        }
    }
    // The lines that carry a reply's text were written, masked.
    EXPECT_TRUE(log->Contains("[SDKListener] ExtraEventHandler : resultStr:{\"result_code\":101,\"user_id\":\"u1\","));
    // Without these checks the test would also pass if the lines were not written at all.
    EXPECT_TRUE(log->Contains("OnYarvSDKEvent--->eventType:PayeventStr:{\"access_token\":\"***\""));
    EXPECT_TRUE(log->Contains("OnYarvSDKEvent--->eventType:LogouteventStr:{\"access_token\":\"***\""));
}
