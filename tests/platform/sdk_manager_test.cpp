/*
 * Tests SDKManager against the scripted Activity, mostly by handing reply texts straight to its
 * SDKEventController, which acts on them inside the call. Replies change SDKManager's static
 * flags, callbacks and login text, while requests and uploads appear as recorded Activity calls
 * whose JSON is checked for values and key order. Order matters: a login waits until
 * initialisation has succeeded, and a payment uploads role data only after some role event.
 * Client, web and debug configuration are shared state too, set up by the tests that depend on
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "startup/install/InstallStartUp.h"
#include "startup/steps/WebConfigFiles.h"
#include "SdkFixture.h"
#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "platform/install/Install.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "tests/foundation/config/FakeConfigSource.h"

using engine::android::Activity;
using engine::android::System;
using namespace YarvGame::Platform;

namespace {

class SdkManager : public platform_test::SdkFixture {
protected:
    // Skips the message queue, so the effects can be checked at once without a Frame().
    static void Event(const std::string& handler, const std::string& text) {
        SDKManager::SDKController()->ReceiveMessage(handler, text);
    }

    // The key order and values of the last record sent to `method`.
    static nlohmann::ordered_json LastRecord(const std::string& method) {
        // Each match overwrites the text, so the last call wins. If the method was never called
        // the text stays empty and the parse below throws, which fails the test. An ordered_json
        // is needed because the plain json type sorts its keys and would hide the order sent.
        std::string text;
        for (const auto& call : Activity::Calls())
            if (call.method == method) text = call.args.at(0);
        return nlohmann::ordered_json::parse(text);
    }

    static std::vector<std::string> Keys(const nlohmann::ordered_json& record) {
        std::vector<std::string> keys;
        for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
        return keys;
    }
};

}  // namespace

TEST_F(SdkManager, InstanceMakesOnePersistentReceiver) {
    SDKEventController* controller = SDKManager::SDKController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(&SDKManager::Instance(), &SDKManager::Instance());
    EXPECT_EQ(engine::World::Get().FindObjectsOfType<SDKEventController>().size(), 1u);
    EXPECT_EQ(controller->sceneObject()->name(), "sdk_receiver");
    EXPECT_TRUE(controller->sceneObject()->keptAcrossLoads());
    // The Android side reaches it by message, on the next frame.
    int result = -1;
    SDKManager::payCallback = [&](int32_t r) { result = r; };
    Activity::SendMessage({"sdk_receiver", "NotifyPayResult", R"({"result_code":"100"})"});
    // A message sent by object name is still waiting here; the result stays -1 until Frame()
    // delivers it, and then success code 100 becomes 0.
    EXPECT_EQ(result, -1);
    Frame();
    EXPECT_EQ(result, 0);
}

TEST_F(SdkManager, PayEventsReachTheCallback) {
    // The callback receives 0 for code 100, 2 for 502 and 1 for 501. A code may be text or a
    // number. A reply with no code, or one that is not JSON, still counts as failure 1, so the
    // payer gets an answer.
    const std::pair<const char*, int> cases[] = {
        {R"({"result_code":"502"})", 2},
        {R"({"result_code":502})", 2},
        {R"({"result_code":"501"})", 1},
        {R"({"result_msg":"x"})", 1},
        {"declined", 1},
        {R"({"result_code":"100"})", 0},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<int> got;
        // Set again in every round because the lambda refers to this round's vector. Collecting
        // results in a vector also shows that the callback runs exactly once.
        SDKManager::payCallback = [&](int32_t r) { got.push_back(r); };
        Event("NotifyPayResult", text);
        EXPECT_EQ(got, std::vector<int>{expected}) << text;
    }
    // A code that is not an integer is ignored altogether.
    std::vector<int> got;
    SDKManager::payCallback = [&](int32_t r) { got.push_back(r); };
    Event("NotifyPayResult", R"({"result_code":"x1"})");
    EXPECT_TRUE(got.empty());
    SDKManager::payCallback = nullptr;
    Event("NotifyPayResult", R"({"result_code":"100"})");  // no callback: nothing happens
}

TEST_F(SdkManager, LoginWaitsForInitialisationThenLogsInOnce) {
    Activity::ScriptMessage("InitSDK", {"YarvSDKEventHandler", "InitHandler", R"({"result_code":100})"});
    int succeeded = 0;
    // The SDK is not initialised yet, so this call stores the callback, marks a retry and sends
    // InitSDK instead of Login.
    SDKManager::Login([&] { ++succeeded; });
    EXPECT_TRUE(SDKManager::isInitRetry);
    EXPECT_EQ(Activity::CallCount("InitSDK"), 1u);
    EXPECT_EQ(Activity::CallCount("Login"), 0u);
    SDKManager::Login();  // no callback: the first one stays
    EXPECT_TRUE(static_cast<bool>(SDKManager::_loginCallback));
    // Delivers the scripted InitHandler reply. Its success ends the retry and sends the waiting
    // login, once, although Login was called twice.
    Frame();
    EXPECT_FALSE(SDKManager::isInitRetry);
    EXPECT_TRUE(SDKManager::isInitSucc);
    EXPECT_EQ(Activity::CallCount("Login"), 1u);

    Activity::ScriptText("GetVersion", "2.1");
    // This route names the token session_id, whereas a LoginHandler reply names it access_token;
    // both end up as "token" in the login text.
    Event("NotifyLogin", R"({"result_code":"100","user_id":"u1","session_id":"TOKEN-1","extra_params":""})");
    EXPECT_EQ(succeeded, 1);
    EXPECT_FALSE(static_cast<bool>(SDKManager::_loginCallback));
    ASSERT_TRUE(SDKManager::loginSDKCBInfo);
    // The text is compared whole, so key order and the two-space indentation count. Empty
    // extra_params cannot be parsed as JSON: "data" falls back to an empty string with a warning,
    // and the login still succeeds.
    EXPECT_EQ(*SDKManager::loginSDKCBInfo,
              "{\n  \"id\": \"u1\",\n  \"token\": \"TOKEN-1\",\n  \"data\": \"\",\n  \"version\": \"2.1\"\n}");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "JsonManager.Deserialize extInfo Error,"));
    EXPECT_FALSE(log->Contains("TOKEN-1"));

    // An initialisation event with no retry pending only records the result.
    Event("NotifyInitFinish", R"({"result_code":"101"})");
    EXPECT_FALSE(SDKManager::isInitSucc);
    EXPECT_EQ(Activity::CallCount("Login"), 1u);
}

// The SDK's own fail callback; start-up hears every failure besides (its box names the channel's reason).
TEST_F(SdkManager, AFailedLoginRunsTheFailCallbackOnce) {
    std::vector<std::string> order;
    SDKManager::SetLoginFailedListener([&] { order.push_back("fail callback"); });
    Event("NotifyLogin", R"({"result_code":"202","channel_code":"101101"})");
    Event("NotifyLogin", R"({"result_code":"202","channel_code":"201101"})");
    // Two failures, one entry: the callback is dropped after its first run, so it has to be set
    // again below.
    EXPECT_EQ(order, std::vector<std::string>{"fail callback"});

    // A failed initialisation during a login retry runs the fail callback too.
    order.clear();
    SDKManager::SetLoginFailedListener([&] { order.push_back("fail callback"); });
    // No InitSDK reply is scripted, so the retry stays pending until the event below reports the
    // failure. No Login call may follow it.
    SDKManager::Login();
    Event("NotifyInitFinish", R"({"result_code":"101"})");
    EXPECT_EQ(order, std::vector<std::string>{"fail callback"});
    EXPECT_EQ(Activity::CallCount("Login"), 0u);
}

TEST_F(SdkManager, LogoutAndReloginSetTheFlagsTheGameLoopReads) {
    SDKManager::loginSDKCBInfo = "old";
    // With this variant the reply still clears the login text, but isLogoutSucc stays false, so
    // the game loop does not act on it. The reply also resets logoutDoNotNeedRep; otherwise the
    // ordinary Logout below would be silenced too.
    SDKManager::LogoutDoNotNeedRep();
    EXPECT_EQ(Activity::CallCount("Logout"), 1u);
    Event("NotifyLogout", R"({"result_code":"100"})");
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    EXPECT_FALSE(SDKManager::logoutDoNotNeedRep);
    EXPECT_FALSE(SDKManager::loginSDKCBInfo);

    SDKManager::Logout();
    Event("NotifyLogout", R"({"result_code":"100"})");
    EXPECT_TRUE(SDKManager::isLogoutSucc);

    // A successful relogin brings the new account; a failed one leaves the login state as it was.
    Activity::ScriptText("GetVersion", "2.1");
    Event("NotifyRelogin", R"({"result_code":"100","user_id":"u2","session_id":"T2","extra_params":"{\"z\":1}"})");
    EXPECT_TRUE(SDKManager::isSwitchAcc);
    EXPECT_TRUE(SDKManager::hasReceiveRelogin);
    const std::string afterSuccess = SDKManager::loginSDKCBInfo.value_or("");
    EXPECT_NE(afterSuccess.find("\"z\": 1"), std::string::npos);
    Event("NotifyRelogin", R"({"result_code":"301","result_msg":"switch failed"})");
    // A failed switch clears isSwitchAcc but leaves hasReceiveRelogin set by the earlier success.
    // After Initialize() has cleared both, a failure alone does not set hasReceiveRelogin.
    EXPECT_FALSE(SDKManager::isSwitchAcc);
    EXPECT_TRUE(SDKManager::hasReceiveRelogin);
    EXPECT_EQ(SDKManager::loginSDKCBInfo.value_or(""), afterSuccess);

    SDKManager::Initialize();
    EXPECT_FALSE(SDKManager::loginSDKCBInfo || SDKManager::isLogoutSucc || SDKManager::isSwitchAcc ||
                 SDKManager::hasReceiveRelogin);
    Event("NotifyRelogin", R"({"result_code":"301"})");
    EXPECT_FALSE(SDKManager::hasReceiveRelogin);
    EXPECT_FALSE(SDKManager::loginSDKCBInfo);

    // The SDK's exit event quits even with a failure code.
    Event("NotifyExitGame", R"({"result_code":"-100"})");
    EXPECT_EQ(System::quitCount(), 1);
}

TEST_F(SdkManager, RoleDataUploads) {
    YarvGame::Client::Zone = 7;
    YarvGame::Client::ZoneName = "七区";
    auto& player = YarvGame::Mirror::Player::Self();
    player.Id = 900;
    player.NickName = "Hero";
    // Values are stored by number: key 6 is uploaded as role_power, key 17 holds the VIP level and
    // key 5 the role level.
    player.GetValues().SetValue(6, 1234);
    player.GetValues().SetValue(17, 2);
    player.GetValues().SetValue(1, 50);
    SDKManager::OnPlayerLogin(1700000000);
    EXPECT_TRUE(log->Contains("OnPlyerLogin-->roleId:0roleLevel:0roleName:roleCT:1700000000roleLUT:"));

    // First setting of the level (0 -> 3) is no level-up; 3 -> 4 is.
    player.GetValues().SetValue(5, 3);
    // The second argument is the change, and the new value is stored beforehand. Here 3 - 3 = 0
    // means there was no earlier level, so nothing is sent; below, 4 - 1 = 3 is a real level-up
    // and uploads one record.
    SDKManager::OnValueChanged(5, 3, 0);
    EXPECT_EQ(Activity::CallCount("SubmitGameData"), 0u);
    player.GetValues().SetValue(5, 4);
    SDKManager::OnValueChanged(5, 1, 0);
    ASSERT_EQ(Activity::CallCount("SubmitGameData"), 1u);
    auto record = LastRecord("SubmitGameData");
    EXPECT_EQ(Keys(record),
              (std::vector<std::string>{"data_type", "user_id", "user_name", "session_id", "server_id", "server_name",
                                        "role_id", "role_name", "role_level", "role_levelup_time", "role_create_time",
                                        "role_power", "vip_level", "party_name", "saved_balance"}));
    // The data_type tells the uploads apart: 1 for role login, 2 for role creation, 3 for level-up
    // and 7 for payment.
    EXPECT_EQ(record["data_type"], "3");
    EXPECT_EQ(record["role_level"], "4");
    EXPECT_EQ(record["role_id"], "900");
    EXPECT_EQ(record["server_name"], "七区");
    EXPECT_EQ(record["role_create_time"], "1700000000");
    EXPECT_EQ(record["role_power"], "1234");
    EXPECT_EQ(record["party_name"], "");

    // VIP 2 -> 1 is no level-up; other keys are ignored.
    player.GetValues().SetValue(17, 1);
    SDKManager::OnValueChanged(17, -1, 0);
    SDKManager::OnValueChanged(3, 10, 0);
    EXPECT_EQ(Activity::CallCount("SubmitGameData"), 1u);

    // A payment reuses the role record with the bill number placed in front of the other fields.
    SDKManager::OnPaySuccess("order-1");
    record = LastRecord("SubmitGameData");
    EXPECT_EQ(Keys(record).front(), "bill_number");
    EXPECT_EQ(record["bill_number"], "order-1");
    EXPECT_EQ(record["data_type"], "7");

    // A new role is uploaded with level 1, although the player's stored level is still 4. Its
    // creation time is remembered and appears again in the role login record.
    SDKManager::OnRoleCreate(901, "新人", 1700000001);
    record = LastRecord("SubmitGameData");
    EXPECT_EQ(record["data_type"], "2");
    EXPECT_EQ(record["role_level"], "1");
    SDKManager::OnRoleLogin();
    EXPECT_EQ(LastRecord("SubmitGameData")["data_type"], "1");
    EXPECT_EQ(LastRecord("SubmitGameData")["role_create_time"], "1700000001");
}

TEST_F(SdkManager, PayBeforeAnyRoleEventUploadsNothing) {
    SDKManager::OnPaySuccess("order-0");
    EXPECT_EQ(Activity::CallCount("SubmitGameData"), 0u);
}

TEST_F(SdkManager, PaymentOrders) {
    testsupport::ScopedConfigSource source;
    // The sdkid 42 is what later selects among the web configuration's channels.
    source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":3,"sdkid":42})";
    YarvGame::Client::Reset();
    // The SDK's channel and the web configuration's channels, through the installers.
    Activity::ScriptInt("GetChannel", 5);
    platform::Install();
    YarvGame::StartUp::InstallStartUp();
    YarvGame::StartUp::WebConfig::InitInstance(R"({"channels": []})");
    const std::string item =
        R"({"pay_type":"1","amount":"6.5","id":"p1","item_local_id":7,"desc":"d","ratio":"10","count":"1",)"
        R"("name":"钻石","goods_info":"g1"})";
    SDKManager::Pay(item, [](int32_t) {});
    auto order = LastRecord("PayItem");
    // Every order starts with these; the item's fields follow for the pay types that carry them.
    const std::vector<std::string> orderHead{"pay_type", "server_id", "server_name", "user_id",
                                             "role_id",  "role_name", "role_level",  "saved_balance"};
    std::vector<std::string> full = orderHead;
    for (const char* k : {"item_id", "item_local_id", "real_price", "item_desc", "ratio", "item_count", "item_name",
                          "vip_level", "bill_number", "cp_callback_url"})
        full.push_back(k);
    // The full order has 18 keys, the 8 head fields and 10 item fields. The item's numeric
    // item_local_id 7 is sent as the text "7", and goods_info becomes bill_number.
    EXPECT_EQ(Keys(order), full);
    EXPECT_EQ(order["real_price"], "6.5");
    EXPECT_EQ(order["item_local_id"], "7");
    EXPECT_EQ(order["bill_number"], "g1");
    EXPECT_EQ(order["cp_callback_url"], "");

    // Nothing matched: the next payment searches again, and keeps what it finds.
    // Base channel 3000000, full channel 3005000: an entry of another SDK id, and one of the full channel.
    YarvGame::StartUp::WebConfig::InitInstance(R"({"channels": [
        {"sdk_id": 41, "channel_id": 3000000, "pay_callback_url": "https://other-sdk.example/cb"},
        {"sdk_id": 42, "channel_id": 3005000, "pay_callback_url": "https://pay.example/cb"}]})");
    // The channel 5 reported by the SDK adds 5000 to the base 3000000. The first entry has the
    // base channel but SDK id 41, so it is passed over; the second matches both SDK id 42 and
    // channel 3005000.
    SDKManager::Pay(R"({"pay_type":"2","amount":"6","id":"p1","item_local_id":"7","desc":"d","ratio":"10",)"
                    R"("count":"1","name":"n","goods_info":"g2"})",
                    [](int32_t) {});
    EXPECT_EQ(LastRecord("PayItem")["cp_callback_url"], "https://pay.example/cb");
    EXPECT_EQ(LastRecord("PayItem")["real_price"], "6");
    // The configuration is emptied to show that the address no longer comes from it.
    YarvGame::StartUp::WebConfig::InitInstance(R"({"channels": []})");
    SDKManager::Pay(item, [](int32_t) {});
    EXPECT_EQ(LastRecord("PayItem")["cp_callback_url"], "https://pay.example/cb") << "a found address is kept";
    YarvGame::StartUp::WebConfig::Reset();

    // Pay types "3" and "4" send only the order's first fields.
    SDKManager::Pay(R"({"pay_type":"4"})", [](int32_t) {});
    EXPECT_EQ(Keys(LastRecord("PayItem")), orderHead);

    // Refused items send nothing, and the callback given stays the current one.
    const size_t sent = Activity::CallCount("PayItem");
    int calls = 0;
    // Items are refused in two ways: text that is not JSON or lacks required fields throws, while
    // a complete item whose amount is not a number logs an error and returns. Callers have to
    // expect both, since the callback runs in neither case.
    EXPECT_THROW(SDKManager::Pay("not json", [&](int32_t) { ++calls; }), engine::ArgumentException);
    EXPECT_THROW(SDKManager::Pay(R"({"pay_type":"1","amount":"6"})", [&](int32_t) { ++calls; }),
                 engine::ArgumentException);
    SDKManager::Pay(R"({"pay_type":"1","amount":"six","id":"p","item_local_id":"1","desc":"","ratio":"",)"
                    R"("count":"","name":"","goods_info":""})",
                    [&](int32_t) { ++calls; });
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "商品价格获取失败，无法支付："));
    EXPECT_EQ(Activity::CallCount("PayItem"), sent);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(static_cast<bool>(SDKManager::payCallback));
}

TEST_F(SdkManager, ExtrasChannelsAndTheHelper) {
    // Only two of these five calls reach the activity. openSupport is sent under the name
    // showGameService, and showPrivate is sent without its argument. copystring puts its first
    // argument on the clipboard and does nothing without one; unknown names are ignored.
    SDKManager::CustomFunc("openSupport", {});
    SDKManager::CustomFunc("showPrivate", {"a"});
    SDKManager::CustomFunc("copystring", {});
    SDKManager::CustomFunc("copystring", {"邀请码 42", "x"});
    SDKManager::CustomFunc("unknown", {});
    auto calls = Activity::Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"showGameService", ""}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"showPrivate", ""}));
    EXPECT_EQ(System::Clipboard(), "邀请码 42");
    EXPECT_TRUE(log->Contains("args[1]:x"));

    Activity::ScriptText("GetChannelName", "official");
    EXPECT_EQ(SDKManager::ChannelName(), "official");
    EXPECT_EQ(SDKManager::ChannelName(), "official");
    // Name and channel id are each asked for once and then kept.
    EXPECT_EQ(Activity::CallCount("GetChannelName"), 1u);
    Activity::ScriptInt("GetChannel", 33);
    EXPECT_EQ(SDKManager::ChannelId(), 33);
    EXPECT_EQ(SDKManager::SubChannelId(), 0);
    SDKManager::ChannelId();
    EXPECT_EQ(Activity::CallCount("GetChannel"), 1u);
    EXPECT_FALSE(YarvSDKMgr::Inst().IsLogin());

    // The do-nothing SDK's event record.
    const int64_t next = YarvBaseData::nextInstance();
    // The instance number was read just before, so the check does not depend on how many records
    // were created earlier.
    EXPECT_EQ(SDKHelperMgr::GetData(-1), "{\n  \"data_ins_key\": \"" + std::to_string(next) + "\"\n}");
    EXPECT_EQ(SDKHelperMgr::GetData(100), "{\n  \"result_code\": \"100\"\n}");
    // Adds to the record that GetData(100) left behind, storing the number as text.
    SDKHelperMgr::SetData("k", int64_t{5}, false);
    EXPECT_EQ(SDKHelperMgr::GetData(""), "{\n  \"result_code\": \"100\",\n  \"k\": \"5\"\n}");
    SDKHelperMgr::GetInst().CustomFunc("f", {"a"});
    EXPECT_TRUE(log->Contains("[CustomFunc]funcName:[f],args[0]:a"));
    EXPECT_EQ(SDKHelperMgr::GetInst().GetChannelName(), "NoChannelName");
}

TEST_F(SdkManager, TheDebugPriceNeedsDeveloperSwitches) {
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"pay_debug_flag":true,"pay_debug_flag_value":"0.01"})")));
    // The item has no "amount", so it can only be paid when the debug price replaces it. With
    // developer switches on, 0.01 is sent with a warning; with them off, the debug configuration
    // has no effect and nothing is sent.
    SDKManager::Pay(R"({"pay_type":"1","id":"p","item_local_id":"1","desc":"","ratio":"","count":"",)"
                    R"("name":"","goods_info":""})",
                    [](int32_t) {});
    if (YarvGame::kDeveloperSwitches) {
        EXPECT_EQ(LastRecord("PayItem")["real_price"], "0.01");
        EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "debug price 0.01"));
    } else {
        EXPECT_EQ(Activity::CallCount("PayItem"), 0u);  // no "amount": refused
    }
    // The debug price is shared state and would otherwise carry over into later payments.
    YarvGame::DebugConfig::Reset();
}
