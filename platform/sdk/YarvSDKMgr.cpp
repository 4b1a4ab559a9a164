/*
 * Passes the client's requests to YarvSDK and turns the SDK's answers into changes of SDKManager's
 * static state. Both the installed listener and SDKEventController end in OnYarvSDKEvent, which
 * parses the text, derives one success flag from the result code and then acts by event type.
 * SDKManager's flags, login info and callbacks are shared with the rest of the client, so the
 * order in which they are written and called matters. SDKHelperMgr stands apart: it logs its calls
 * and keeps one process-wide record that its static methods fill and serialize.
 */
#include "platform/sdk/YarvSDKMgr.h"

#include <charconv>
#include <memory>
#include <optional>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/YarvSDK.h"
#include "platform/sdk/YarvSDKListener.h"

namespace YarvGame::Platform {
namespace {

// Strict parse: the whole text must be the number. "12" gives 12, while "12a" stops at the "a" and
// gives 0, as does a value beyond 32 bits. A caller can't tell a failed parse from a real 0 except
// by the log.
int32_t ParseChannel(const std::string& text, const char* what) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        engine::Log::Error(std::string(what) + "\"" + text + "\" is not a 32-bit integer");
        return 0;
    }
    return value;
}

}  // namespace

const char* YarvEventTypeName(YarvEventType type) {
    switch (type) {
        case YarvEventType::Init: return "Init";
        case YarvEventType::Login: return "Login";
        case YarvEventType::Logout: return "Logout";
        case YarvEventType::Relogin: return "Relogin";
        case YarvEventType::VipInfo: return "VipInfo";
        case YarvEventType::ExitGame: return "ExitGame";
        case YarvEventType::Pay: return "Pay";
        case YarvEventType::CheckReview: return "CheckReview";
    }
    // Reached only by a value cast from outside the enum. Having no default in the switch lets the
    // compiler warn when a new event type gets no name.
    return "Unknown";
}

YarvSDKMgr& YarvSDKMgr::Inst() {
    static YarvSDKMgr mgr;  // stateless
    return mgr;
}

void YarvSDKMgr::Init() {
    // The listener goes in first, so that an answer to InitSDK finds it already installed.
    YarvSDK::Inst().SetListener<YarvSDKEventListener>();
    YarvSDK::Inst().InitSDK();
}

void YarvSDKMgr::Login() { YarvSDK::Inst().Login(); }
void YarvSDKMgr::Logout() { YarvSDK::Inst().Logout(); }
void YarvSDKMgr::SwitchAccount() { YarvSDK::Inst().SwitchAccount(); }
void YarvSDKMgr::ShowToolBar(bool visible) { YarvSDK::Inst().ShowToolBar(visible); }
std::string YarvSDKMgr::GetChannelID() { return std::to_string(YarvSDK::Inst().ChannelID()); }
std::string YarvSDKMgr::GetSubChannelID() { return std::to_string(YarvSDK::Inst().SubChannelID()); }
std::string YarvSDKMgr::GetChannelName() { return YarvSDK::Inst().ChannelName(); }
std::string YarvSDKMgr::GetSdkVersion() { return YarvSDK::Inst().SDKVersion(); }
// Takes the detour through the text of GetChannelID, so the number is held to ParseChannel's
// 32-bit range.
int32_t YarvSDKMgr::channelId() { return ParseChannel(GetChannelID(), "channelid is not type of int:"); }
int32_t YarvSDKMgr::subChannelId() { return ParseChannel(GetSubChannelID(), "subChannelId is not type of int:"); }
void YarvSDKMgr::UploadGameInfo(const YarvData& roleInfoPro) { YarvSDK::Inst().Upload(roleInfoPro); }

// Uploads a record in which only DATA_TYPE is set here; use UploadGameInfo when role details have
// to go along.
void YarvSDKMgr::LogEventsByDataType(const std::string& dataType) {
    YarvData data;
    data.SetData(AttrName::DATA_TYPE, dataType);
    YarvSDK::Inst().Upload(data);
}

void YarvSDKMgr::PayItem(const YarvData& payInfoPro) { YarvSDK::Inst().Pay(payInfoPro); }
void YarvSDKMgr::ExitGame() { YarvSDK::Inst().Exit(); }
void YarvSDKMgr::OnExitGame() { YarvSDK::Inst().Exit(); }
void YarvSDKMgr::DoAnyFunction(const std::string& funcName, const std::string& paramData) {
    (void)YarvSDK::Inst().DoAnyFunction(funcName, paramData);
}

// The keys keep the order in which they are inserted, because the map is an ordered_json: id,
// token, data, version. A missing id or token becomes an empty text, since GetData doesn't fail on
// an absent name.
std::string YarvSDKMgr::ConvertToLoginData(const YarvData& userInfo) {
    using Json::JsonManager;
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["id"] = userInfo.GetData(AttrName::USER_ID);
    map["token"] = userInfo.GetData(AttrName::SESSION_ID);
    const std::string extra = userInfo.GetData(AttrName::EXTRA_PARAMS);
    try {
        auto data = JsonManager::Deserialize<nlohmann::ordered_json>(extra);
        // Valid JSON of another kind is sent down the same path as broken JSON. Extra parameters
        // of {"a":"1"} become a nested object under "data", while [1] ends in the catch block and
        // is kept as the text "[1]".
        if (!data.is_object()) throw Json::JsonException(std::string("not an object but a ") + data.type_name());
        map["data"] = std::move(data);
    } catch (const std::exception& e) {
        // Extra parameters that can't be read don't stop the login; the raw text takes the place
        // of the object.
        engine::Log::Warning(std::string("JsonManager.Deserialize extInfo Error,") + e.what());
        map["data"] = extra;
    }
    map["version"] = GetSdkVersion();
    return JsonManager::Serialize(map);
}

// Runs in three steps: log, work out success, act on the type. Text that isn't a JSON object
// doesn't throw here: StringToData turns it into an empty record, which then counts as a failure
// of that event.
void YarvSDKMgr::OnYarvSDKEvent(YarvEventType eventType, const std::string& eventStr) {
    // Login and relogin texts carry the account's token; the others are logged with any secret masked.
    const bool carriesToken = eventType == YarvEventType::Login || eventType == YarvEventType::Relogin;
    engine::Log::Info(std::string("OnYarvSDKEvent--->eventType:") + YarvEventTypeName(eventType) +
                      "eventStr:" + (carriesToken ? std::string() : MaskSecrets(eventStr)));

    YarvData record;
    record.StringToData(eventStr);
    bool success = false;
    // GetInt throws for a missing name and for an empty text, so both are sorted out first. They
    // leave success false and the event is still handled.
    if (record.Has(AttrName::RESULT_CODE) && !record.GetData(AttrName::RESULT_CODE).empty()) {
        try {
            // Only 100 means success. A code GetInt can't read, such as "1x", drops the event
            // before any state is touched, so a waiting login callback stays in place and even
            // ExitGame has no effect.
            success = record.GetInt(AttrName::RESULT_CODE) == 100;
        } catch (const engine::Exception& e) {
            engine::Log::ErrorF("OnYarvSDKEvent--->eventType:{} ignored, result_code: {}", YarvEventTypeName(eventType),
                                e.what());
            return;
        }
    }

    switch (eventType) {
        case YarvEventType::Init:
            SDKManager::isInitSucc = success;
            // A pending retry means that a login is waiting for this result: success goes on to
            // log in, failure reports the login as failed. The flag is cleared before either call,
            // so an Init event raised from within them isn't taken for the retry again.
            if (SDKManager::isInitRetry) {
                SDKManager::isInitRetry = false;
                if (success)
                    SDKManager::Login();
                else
                    SDKManager::InvokeLoginFailCallback();
            }
            break;
        case YarvEventType::Login:
            if (success) {
                // The login info is stored before the callback runs, so the callback can already
                // read it.
                SDKManager::loginSDKCBInfo = ConvertToLoginData(record);
                engine::Log::Info("=================>SDK    ");
                if (SDKManager::_loginCallback) {
                    // The callback is moved out and the member emptied before the call. It
                    // therefore runs once per login, and a new callback that it registers while
                    // running isn't wiped afterwards.
                    auto callback = std::move(SDKManager::_loginCallback);
                    SDKManager::_loginCallback = nullptr;
                    callback();
                }
            } else {
                SDKManager::InvokeLoginFailCallback();
            }
            // Called for both outcomes, after the login callback. The pointer refers to a local
            // record, so the receiver must copy what it wants to keep beyond the call.
            if (SDKServices::onSDKLoginComplete) SDKServices::onSDKLoginComplete(success, &record);
            break;
        case YarvEventType::Logout:
            // The stored login info goes even when the logout reports a failure.
            SDKManager::loginSDKCBInfo.reset();
            // In this mode nobody waits for the answer: the manager is initialized anew and
            // isLogoutSucc keeps its old value.
            if (SDKManager::logoutDoNotNeedRep) {
                SDKManager::Initialize();
                break;
            }
            SDKManager::isLogoutSucc = success;
            break;
        case YarvEventType::Relogin:
            // Relogin runs no callback; it only leaves flags and login info behind for code that
            // reads them later.
            SDKManager::isSwitchAcc = success;
            // A failed relogin brings no new account: the login state stays as it was, so the next login
            // step asks the SDK instead of verifying empty credentials.
            if (success) {
                SDKManager::hasReceiveRelogin = true;
                SDKManager::loginSDKCBInfo = ConvertToLoginData(record);
            }
            break;
        // Quits without looking at success, so an exit event with no result code still closes the
        // game.
        case YarvEventType::ExitGame: engine::android::System::Quit(); break;
        case YarvEventType::Pay:
            if (SDKManager::payCallback) {
                // The callback gets 0 for success, 2 for code 502 and 1 for the rest. Code 100
                // gives 0, while 501 or a missing code gives 1. The callback stays registered, so
                // a later pay event reaches it too.
                int32_t result = 1;
                if (success)
                    result = 0;
                else if (record.Has(AttrName::RESULT_CODE) && record.GetData(AttrName::RESULT_CODE) == "502")
                    result = 2;
                SDKManager::payCallback(result);
            }
            break;
        // These two are logged and parsed like the others but change no state.
        case YarvEventType::VipInfo:
        case YarvEventType::CheckReview: break;
    }
}

// Maps a handler name to its event type by exact, case-sensitive comparison. The result says
// whether the name was known, not whether the event succeeded; an unknown name returns false and
// touches nothing. A new event needs a row in this table to be reachable by name.
bool SDKEventController::ReceiveMessage(const std::string& method, const std::string& text) {
    static const std::pair<const char*, YarvEventType> kHandlers[] = {
        {"NotifyInitFinish", YarvEventType::Init},   {"NotifyLogin", YarvEventType::Login},
        {"NotifyRelogin", YarvEventType::Relogin},   {"NotifyLogout", YarvEventType::Logout},
        {"NotifyPayResult", YarvEventType::Pay},     {"NotifyVipInfo", YarvEventType::VipInfo},
        {"NotifyExitGame", YarvEventType::ExitGame}, {"NotifyCheckReview", YarvEventType::CheckReview},
    };
    for (const auto& [name, type] : kHandlers) {
        if (method == name) {
            YarvSDKMgr::Inst().OnYarvSDKEvent(type, text);
            return true;
        }
    }
    return false;
}

// This and the handlers below are for direct calls from C++; they take the same route as the
// matching name in ReceiveMessage.
void SDKEventController::NotifyInitFinish(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Init, evtStr);
}
void SDKEventController::NotifyLogin(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Login, evtStr);
}
void SDKEventController::NotifyRelogin(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Relogin, evtStr);
}
void SDKEventController::NotifyLogout(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Logout, evtStr);
}
void SDKEventController::NotifyPayResult(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Pay, evtStr);
}
void SDKEventController::NotifyVipInfo(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::VipInfo, evtStr);
}
void SDKEventController::NotifyExitGame(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::ExitGame, evtStr);
}
void SDKEventController::NotifyCheckReview(const std::string& evtStr) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::CheckReview, evtStr);
}

// ---- SDKHelperMgr ----

namespace {

// The one record behind SDKHelperMgr's static data methods. It is null until ClearData creates it
// and again after Reset, so go through ClearData before dereferencing it.
std::unique_ptr<YarvBaseData>& EventData() {
    static std::unique_ptr<YarvBaseData> data;
    return data;
}

}  // namespace

SDKHelperMgr& SDKHelperMgr::GetInst() {
    static SDKHelperMgr inst;
    return inst;
}

void SDKHelperMgr::DoInitial() { engine::Log::Info("SDKHelperMgr DoInitial"); }
void SDKHelperMgr::DoShowLogin() { engine::Log::Info("SDKHelperMgr DoShowLogin"); }
void SDKHelperMgr::DoLogout() { engine::Log::Info("SDKHelperMgr DoLogout"); }
void SDKHelperMgr::DoSwitchAccount() { engine::Log::Info("SDKHelperMgr DoSwitchAccount"); }
void SDKHelperMgr::DoShowToolBar() { engine::Log::Info("SDKHelperMgr DoShowToolBar"); }
void SDKHelperMgr::DoShowUserCenter() { engine::Log::Info("SDKHelperMgr DoShowUserCenter"); }
void SDKHelperMgr::DoCustomerService() { engine::Log::Info("SDKHelperMgr DoCustomerService"); }
std::string SDKHelperMgr::GetChannelID() { return "0"; }
std::string SDKHelperMgr::GetChannelName() { return "NoChannelName"; }
std::string SDKHelperMgr::GetSdkVersion() { return "0"; }
void SDKHelperMgr::DoUploadGameInfo(const std::string&) { engine::Log::Info("SDKHelperMgr DoUploadGameInfo"); }
void SDKHelperMgr::DoPayItem(const std::string&) { engine::Log::Info("SDKHelperMgr DoPayItem"); }
void SDKHelperMgr::DoExitGame() {
    engine::Log::Info("SDKHelperMgr DoExitGame");
    // Besides logging, the exit is handed to the game's own quit function when one is set.
    if (SDKServices::quitGameOwn) SDKServices::quitGameOwn();
}
void SDKHelperMgr::DoOnExitGame() { engine::Log::Info("SDKHelperMgr DoOnExitGame"); }

void SDKHelperMgr::CustomFunc(const std::string& funcName, const std::vector<std::string>& args) {
    engine::Log::Info("SDKHelperMgr.CustomFunc,funcName:" + funcName);
    for (size_t i = 0; i < args.size(); ++i)
        engine::Log::InfoF("[CustomFunc]funcName:[{0}],args[{1}]:{2}", funcName, i, args[i]);
}

void SDKHelperMgr::CallLuaCallBack(const std::string& funcName, int32_t, const std::string&) {
    engine::Log::Info("SDKHelperMgr.CallLuaCallBack,funcName:" + funcName);
}

// Guarantees that a record exists; isClear matters only for one that was there before. A new
// record carries its "data_ins_key" stamp, while a cleared one has lost it, because StringToData
// replaces the whole map.
void SDKHelperMgr::ClearData(bool isClear) {
    auto& data = EventData();
    if (!data)
        data = std::make_unique<YarvBaseData>();
    else if (isClear)
        data->StringToData("{}");
}

void SDKHelperMgr::SetData(const std::string& name, const std::string& value, bool isClear) {
    // Must come before the write, since it creates the record that the next line dereferences.
    ClearData(isClear);
    EventData()->SetData(name, value);
}
void SDKHelperMgr::SetData(const std::string& name, int32_t value, bool isClear) {
    SetData(name, std::to_string(value), isClear);
}
void SDKHelperMgr::SetData(const std::string& name, int64_t value, bool isClear) {
    SetData(name, std::to_string(value), isClear);
}
// Starts the record over, so set the code first and add other values with isClear false. A value
// written before the code is lost.
void SDKHelperMgr::SetResultCode(int32_t code) { SetData("result_code", code, true); }
void SDKHelperMgr::SetResultCode(const std::string& code) { SetData("result_code", code, true); }

// -1 stands for "no code" and returns the record as collected so far. After SetData("a", "1",
// false), GetData(-1) still contains "a", but GetData(0) returns only "result_code" with "0".
std::string SDKHelperMgr::GetData(int32_t code) { return GetData(code == -1 ? std::string() : std::to_string(code)); }

std::string SDKHelperMgr::GetData(const std::string& code) {
    if (!code.empty()) SetResultCode(code);
    // Without a code nothing may have created the record yet; this makes the dereference below
    // valid.
    ClearData(false);
    return EventData()->DataToString();
}

// The next access through ClearData builds a new record with a new instance number.
void SDKHelperMgr::Reset() { EventData().reset(); }

}  // namespace YarvGame::Platform
