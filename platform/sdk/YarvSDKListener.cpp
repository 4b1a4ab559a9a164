/*
 * Turns the text messages of the platform SDK into typed events. ReceiveMessage picks a handler by
 * name; the handler parses the text into a YarvData, reads its result code and calls the matching
 * success or failure method. YarvSDKEventListener implements those methods and passes the main
 * outcomes to YarvSDKMgr as an event type with a text. On success that text is a newly written
 * record, on failure the SDK's bare message.
 */
#include "platform/sdk/YarvSDKListener.h"

#include <optional>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "platform/sdk/YarvSDKMgr.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {
namespace {

// The reply's result code, or none (after the error log) when it has no integer code.
std::optional<int32_t> ResultCode(const YarvData& reply, const char* handler) {
    // An unreadable code is caught here, so a malformed reply costs one error line and does not
    // throw into the code that delivered the message.
    try {
        return reply.GetInt(AttName::RESULT_CODE);
    } catch (const engine::Exception& e) {
        engine::Log::ErrorF("[SDKListener] {} : no result code, {}", handler, e.what());
        return std::nullopt;
    }
}

YarvData Parse(const std::string& text) {
    YarvData data;
    data.StringToData(text);
    return data;
}

// Rebuilds a minimal record holding only the code, since the success methods without parameters
// have nothing else to pass on.
std::string SuccessText() {
    YarvData data;
    data.SetData(AttName::RESULT_CODE, "100");
    return data.DataToString();
}

// The token changes its key on the way: the handlers read it as ACCESS_TOKEN from the reply, and
// it is written here as SESSION_ID, the key that readers of the event have to use.
std::string LoginText(const std::string& uid, const std::string& token, const std::string& extra) {
    YarvData data;
    data.SetData(AttName::RESULT_CODE, "100");
    data.SetData(AttName::USER_ID, uid);
    data.SetData(AttName::SESSION_ID, token);
    data.SetData(AttName::EXTRA_PARAMS, extra);
    return data.DataToString();
}

}  // namespace

// The name has to match exactly, including case. True means that a handler was found, not that the
// reply was usable: one without a result code still returns true.
bool YarvSDKListener::ReceiveMessage(const std::string& method, const std::string& text) {
    using Handler = void (YarvSDKListener::*)(const std::string&);
    // A new message needs an entry here besides its handler; without one ReceiveMessage returns
    // false for it.
    static const std::pair<const char*, Handler> kHandlers[] = {
        {"InitHandler", &YarvSDKListener::InitHandler},
        {"LoginHandler", &YarvSDKListener::LoginHandler},
        {"ReloginHandler", &YarvSDKListener::ReloginHandler},
        {"LogoutHandler", &YarvSDKListener::LogoutHandler},
        {"PayHandler", &YarvSDKListener::PayHandler},
        {"ExitHandler", &YarvSDKListener::ExitHandler},
        {"ExtraEventHandler", &YarvSDKListener::ExtraEventHandler},
        {"PluginsHandler", &YarvSDKListener::PluginsHandler},
    };
    for (const auto& [name, handler] : kHandlers) {
        if (method == name) {
            (this->*handler)(text);
            return true;
        }
    }
    return false;
}

void YarvSDKListener::InitHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "InitHandler");
    // Without a code neither outcome is reported, so whoever waits for the initialisation hears
    // nothing from this reply. The other handlers keep the same rule.
    if (!code) return;
    if (*code == ErrorCode::SUCCESS)
        OnInitSuccess();
    else
        OnInitFailure(reply.GetData(AttName::RESULT_MSG));
}

// A success passes on the user id, token and extra parameters, a failure only the message. For
// example, a reply with the success code and user id "42" ends in OnLoginSuccess with "42" as its
// first argument.
void YarvSDKListener::LoginHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "LoginHandler");
    if (!code) return;
    if (*code == ErrorCode::SUCCESS)
        OnLoginSuccess(reply.GetData(AttName::USER_ID), reply.GetData(AttName::ACCESS_TOKEN),
                       reply.GetData(AttName::EXTRA_PARAMS));
    else
        OnLoginFailure(reply.GetData(AttName::RESULT_MSG));
}

// Reads the same fields as LoginHandler but reports them through separate methods, so a change of
// account by relogin stays distinct from a first login.
void YarvSDKListener::ReloginHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "ReloginHandler");
    if (!code) return;
    if (*code == ErrorCode::SUCCESS)
        OnReLoginSuccess(reply.GetData(AttName::USER_ID), reply.GetData(AttName::ACCESS_TOKEN),
                         reply.GetData(AttName::EXTRA_PARAMS));
    else
        OnReLoginFailure(reply.GetData(AttName::RESULT_MSG));
}

void YarvSDKListener::LogoutHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "LogoutHandler");
    if (!code) return;
    if (*code == ErrorCode::SUCCESS)
        OnLogoutSuccess();
    else
        OnLogoutFailure(reply.GetData(AttName::RESULT_MSG));
}

// The success call carries no order details; of the reply only the code, and on failure the
// message, is used.
void YarvSDKListener::PayHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "PayHandler");
    if (!code) return;
    if (*code == ErrorCode::SUCCESS)
        OnPaySuccess();
    else
        OnPayFailure(reply.GetData(AttName::RESULT_MSG));
}

// The code is not a success or failure here but names one of three outcomes of the exit dialogue;
// any other code is ignored.
void YarvSDKListener::ExitHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "ExitHandler");
    if (!code) return;
    switch (*code) {
        case ErrorCode::EXIT_COMFIRM: OnExitConfirm(); break;
        case ErrorCode::EXIT_CANCEL: OnExitCancel(); break;
        case ErrorCode::EXIT_GAME_OWN: OnGameExit(); break;
        default: break;
    }
}

void YarvSDKListener::ExtraEventHandler(const std::string& result) {
    // The whole reply may carry the account's token: its secret values are masked in the line.
    engine::Log::Info("[SDKListener] ExtraEventHandler : resultStr:" + MaskSecrets(result) + " ");
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "ExtraEventHandler");
    if (!code) return;
    // The message field holds a second record as text, with the event's name and content inside
    // it. The success flag comes from the outer reply's code.
    YarvData inner = Parse(reply.GetData(AttName::RESULT_MSG));
    OnExtraEventFinished(inner.GetData(AttName::EVENT_NAME), inner.GetData(AttName::EVENT_MSG),
                         *code == ErrorCode::SUCCESS);
}

void YarvSDKListener::PluginsHandler(const std::string& result) {
    YarvData reply = Parse(result);
    auto code = ResultCode(reply, "PluginsHandler");
    if (!code) return;
    // Nested in the same way as an extra event, but the inner record uses the plain keys "name",
    // "action" and "msg".
    YarvData inner = Parse(reply.GetData(AttName::RESULT_MSG));
    OnPluginEvent(inner.GetData("name"), inner.GetData("action"), inner.GetData("msg"), *code == ErrorCode::SUCCESS);
}

// Success and failure share one event type, so the receiver tells them apart by the text: a record
// with a result code, or the bare message.
void YarvSDKEventListener::OnInitSuccess() { YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Init, SuccessText()); }
void YarvSDKEventListener::OnInitFailure(const std::string& msg) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Init, msg);
}
void YarvSDKEventListener::OnLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Login, LoginText(uid, token, data));
}
void YarvSDKEventListener::OnLoginFailure(const std::string& msg) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Login, msg);
}
// Same record as for a login; only the event type tells YarvSDKMgr that it was a relogin.
void YarvSDKEventListener::OnReLoginSuccess(const std::string& uid, const std::string& token, const std::string& data) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Relogin, LoginText(uid, token, data));
}
void YarvSDKEventListener::OnReLoginFailure(const std::string& msg) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Relogin, msg);
}
// Logout carries no account data, so the user and role records are not cleared by this text but
// are left to whoever handles the event.
void YarvSDKEventListener::OnLogoutSuccess() {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Logout, SuccessText());
}
void YarvSDKEventListener::OnLogoutFailure(const std::string& msg) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Logout, msg);
}
void YarvSDKEventListener::OnPaySuccess() { YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Pay, SuccessText()); }
void YarvSDKEventListener::OnPayFailure(const std::string& msg) {
    YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::Pay, msg);
}
void YarvSDKEventListener::OnExitConfirm() { engine::Log::Info("================>SDK OnExitConfirm NotImplemented"); }
// Of the three exit outcomes this is the one passed on to YarvSDKMgr; confirm and cancel only
// write a log line.
void YarvSDKEventListener::OnGameExit() { YarvSDKMgr::Inst().OnYarvSDKEvent(YarvEventType::ExitGame, SuccessText()); }
void YarvSDKEventListener::OnExitCancel() { engine::Log::Info("================>SDK OnExitCancel NotImplemented"); }
void YarvSDKEventListener::OnExtraEventFinished(const std::string&, const std::string&, bool) {
    engine::Log::Info("================>SDK OnExtraEventFinished NotImplemented");
}
void YarvSDKEventListener::OnPluginEvent(const std::string&, const std::string&, const std::string&, bool) {
    engine::Log::Info("================>SDK OnPluginEvent NotImplemented");
}

}  // namespace YarvGame::Platform
