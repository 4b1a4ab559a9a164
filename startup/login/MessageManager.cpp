/*
 * Turns the replies that arrive during login into progress of the login flow. Start builds the
 * handlers; each decodes its packet body into a protobuf message, drops a body that does not
 * decode, and translates the server's result into an error code, a message box type or a log line.
 * Account check, handshake, ready and queue results go to static functions of Login, role replies
 * go mainly to RoleController, and a logout notice goes to Login and StartUpModule. The handlers
 * keep no data between packets, so the state of the login lives in those receivers.
 */
#include "startup/login/MessageManager.h"

#include <google/protobuf/generated_enum_reflection.h>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/PacketHandlers.h"
#include "net/packet/ProtobufSerializer.h"
#include "proto/Packet.pb.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Login.h"
#include "startup/login/LoginRecord.h"
#include "startup/login/RoleController.h"

namespace YarvGame::StartUp::Login {

using Network::ProtobufSerializer;

namespace {

// The enum's name of a value, or its number when the enum does not list it.
template <typename Enum>
std::string EnumName(int32_t value) {
    // FindValueByNumber gives null for a number the enum does not list, so a code this build does
    // not know, say 99, is logged as "99" instead of being lost.
    const auto* descriptor = google::protobuf::GetEnumDescriptor<Enum>();
    const auto* entry = descriptor ? descriptor->FindValueByNumber(value) : nullptr;
    return entry ? entry->name() : std::to_string(value);
}

}  // namespace

// The instance is allocated once and not deleted, so no destructor runs at exit in an uncertain
// order against other statics; the reset hook empties it instead. The hook calls Instance() again,
// so it must not run while this initialiser is still under way: re-entering a local static's
// initialiser is undefined behaviour.
MessageManager& MessageManager::Instance() {
    static MessageManager* instance = [] {
        engine::World::RegisterReset("MessageManager", [] { MessageManager::Instance().Reset(); });
        return new MessageManager();
    }();
    return *instance;
}

// Builds the set in a local vector and takes it over at the end, so a repeated call leaves no
// moment in which an id has no handler. A new reply type must be added here, because a handler
// registers only by being constructed.
void MessageManager::Start() {
    // The new handlers replace the old ones by id before the old ones go.
    std::vector<std::unique_ptr<Network::PacketHandler>> made;
    made.push_back(std::make_unique<PacketHandlerLoginRep>());
    made.push_back(std::make_unique<PacketHandlerLoginRolesRep>());
    made.push_back(std::make_unique<PacketHandlerLogoutNtf>());
    made.push_back(std::make_unique<PacketHandlerServerTimeSync>());
    made.push_back(std::make_unique<PacketHandlerGameReadyNtf>());
    made.push_back(std::make_unique<PacketHandlerQueueInfoSync>());
    made.push_back(std::make_unique<PacketHandlerListRoleRep>());
    made.push_back(std::make_unique<PacketHandlerCreateRoleRep>());
    made.push_back(std::make_unique<PacketHandlerRemoveRoleRep>());
    made.push_back(std::make_unique<PacketHandlerEnterRoleRep>());
    made.push_back(std::make_unique<Network::PacketHandlerClientPingRep>());
    made.push_back(std::make_unique<Network::PacketHandlerServerTimeSyncRep>());
    made.push_back(std::make_unique<PacketHandlerLoginSynRep>());
    made.push_back(std::make_unique<PacketHandlerLoginAckRep>());
    // After the swap the local vector holds the previous set, which is destroyed on return, when
    // the new handlers are already registered.
    handlers_.swap(made);
}

// ---- 4: account check ----

PacketHandlerLoginRep::PacketHandlerLoginRep() : PacketHandler(Packet::LOGIN_REP) {}

// Reports the outcome of the account check to Login. A refusal gives two results: the
// StartUpErrorCode passed with the report, and the message type stored in errorCodeVerify. For
// example, PASSWORD_ERROR reports LOGIN_VERIFY_FAILED_PASSWORD_ERROR and stores
// VerifyErrorLoginPassword.
void PacketHandlerLoginRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::LoginRep>(content);
    if (!rep) return;
    // Each case that leaves the switch by break sets this, and the default covers unlisted codes.
    // SUCCESS returns early, so errorCodeVerify then keeps its earlier value.
    MessageType kind;
    switch (rep->errcode()) {
        case Packet::LoginRep::SUCCESS: {
            // On a reply without a token, token() returns protobuf's default message, so this line
            // can still be logged; the call below passes null to tell Login that none came.
            engine::Log::InfoF("登陆成功，accid = {0}, expiretime = {1}", rep->token().accid(),
                               rep->token().expirytime());
            // The pointer leads into rep, which is destroyed when this handler returns, so
            // whatever is needed later has to be copied during the call.
            Login::OnLoginVerifyRep(true, 0, rep->has_token() ? &rep->token() : nullptr);
            return;
        }
        case Packet::LoginRep::PARAM_ERROR:
            engine::Log::Info("登陆失败，参数错误");
            Login::OnLoginVerifyRep(false, StartUpErrorCode::LOGIN_VERIFY_FAILED_PARAM_ERROR, nullptr);
            kind = MessageType::VerifyErrorLoginParam;
            break;
        case Packet::LoginRep::PASSWORD_ERROR:
            engine::Log::Info("登陆失败，密码错误");
            Login::OnLoginVerifyRep(false, StartUpErrorCode::LOGIN_VERIFY_FAILED_PASSWORD_ERROR, nullptr);
            kind = MessageType::VerifyErrorLoginPassword;
            break;
        case Packet::LoginRep::NUMLIMIT_ERROR:
            engine::Log::Info("登陆失败，数量限制");
            Login::OnLoginVerifyRep(false, StartUpErrorCode::LOGIN_VERIFY_FAILED_NUMLIMIT_ERROR, nullptr);
            kind = MessageType::VerifyErrorGameOverload;
            break;
        default:
            engine::Log::Info("登陆失败，未知错误");
            Login::OnLoginVerifyRep(false, StartUpErrorCode::LOGIN_VERIFY_FAILED_UNKNOWED_ERROR, nullptr);
            kind = MessageType::Unknown;
            break;
    }
    // Stored after the report, so code running inside OnLoginVerifyRep still sees the old value.
    // The sub-steps act on a report at their next poll, by which time it is set.
    Login::errorCodeVerify = kind;
}

// ---- 24: role list per zone ----

PacketHandlerLoginRolesRep::PacketHandlerLoginRolesRep() : PacketHandler(Packet::LOGINROLES_REP) {}

// Passes the roles on as a pointer to a local vector, valid only during the call. Every result
// other than SUCCESS becomes the single code LOGIN_ROLES_SYNC_ERROR with a null list, whereas a
// success without roles gives an empty list.
void PacketHandlerLoginRolesRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::LoginRolesRep>(content);
    if (!rep) return;
    if (rep->errcode() == Packet::LoginRolesRep::SUCCESS) {
        engine::Log::Info("登录角色列表同步成功");
        std::vector<Packet::LoginRolesRep::Role> roles(rep->roles().begin(), rep->roles().end());
        Login::OnLoginRolesRep(true, &roles, 0);
    } else {
        engine::Log::Info("登录角色列表同步失败，未知错误");
        Login::OnLoginRolesRep(false, nullptr, StartUpErrorCode::LOGIN_ROLES_SYNC_ERROR);
    }
}

// ---- 16: logout notice ----

PacketHandlerLogoutNtf::PacketHandlerLogoutNtf() : PacketHandler(Packet::LOGOUT_NTF) {}

void PacketHandlerLogoutNtf::OnMessage(std::span<const uint8_t> content) {
    auto ntf = ProtobufSerializer::Deserialize<Packet::LogoutNtf>(content);
    if (!ntf) return;
    // Stays 0 for a logout the player asked for and for a reason not listed below; the raw reason
    // is passed on beside it, so the two can still be told apart.
    int32_t code = 0;
    switch (ntf->reason()) {
        case Packet::LogoutNtf::LOGOUT_ACTIVE: engine::Log::Info("退出游戏成功"); break;
        case Packet::LogoutNtf::LOGOUT_KICKOUT:
            engine::Log::Info("您已被踢出游戏，请重新登陆");
            code = StartUpErrorCode::LOGOUT_REASON_KICKOUT;
            break;
        case Packet::LogoutNtf::LOGOUT_REPLACE:
            engine::Log::Info("该账号已在其它地方登陆，请重新登陆");
            code = StartUpErrorCode::LOGOUT_REASON_REPLACE;
            break;
        case Packet::LogoutNtf::LOGOUT_CLOSE:
            engine::Log::Info("服务器关闭");
            code = StartUpErrorCode::LOGOUT_REASON_SERVER_CLOSE;
            break;
        case Packet::LogoutNtf::LOGOUT_UNKNOWN:
            engine::Log::Info("退出游戏，未知原因");
            code = StartUpErrorCode::LOGOUT_REASON_UNKNOWN;
            break;
        default: break;
    }
    // The watcher goes first, so that a connection lost through this logout is not taken for a
    // drop and answered with a reverify.
    Login::StopAutoRelogin();
    StartUpModule::OnLogout(ntf->reason(), code);
}

// ---- 19: server clock ----

PacketHandlerServerTimeSync::PacketHandlerServerTimeSync() : PacketHandler(Packet::SERVERTIME_SYNC) {}

// Sets the clock from the server's time together with the local time carried in the same packet.
// The conversion to double is exact for whole numbers up to 2^53, about 9.0e15.
void PacketHandlerServerTimeSync::OnMessage(std::span<const uint8_t> content) {
    auto sync = ProtobufSerializer::Deserialize<Packet::ServerTimeSync>(content);
    if (!sync) return;
    Network::ServerTime::Init(static_cast<double>(sync->time()), static_cast<double>(sync->local_time()));
    Network::ServerTime::SetStartTime(static_cast<uint64_t>(sync->start_time()));
    Network::ServerTime::SetMergeTime(static_cast<uint64_t>(sync->merge_time()));
}

// ---- 20 and 22: ready and queue ----

PacketHandlerGameReadyNtf::PacketHandlerGameReadyNtf() : PacketHandler(Packet::GAMEREADY_NTF) {}

void PacketHandlerGameReadyNtf::OnMessage(std::span<const uint8_t> content) {
    // The message is decoded only as a check that the body is well formed; its arrival is the
    // signal, and no field is read.
    if (!ProtobufSerializer::Deserialize<Packet::GameReadyNtf>(content)) return;
    Login::LoginReady();
}

PacketHandlerQueueInfoSync::PacketHandlerQueueInfoSync() : PacketHandler(Packet::QUEUEINFO_SYNC) {}

// Forwards the number waiting as it came, including 0; the queue sub-step decides what to show.
void PacketHandlerQueueInfoSync::OnMessage(std::span<const uint8_t> content) {
    auto sync = ProtobufSerializer::Deserialize<Packet::QueueInfoSync>(content);
    if (!sync) return;
    Login::LoginQueue(sync->waitnum());
}

// ---- 8, 10, 12, 14: roles ----

namespace {

// Shows a box with a single button and hands it the action for OK. With no box set up, the error
// is logged and ok is dropped without being called, so callers must not rely on it running.
void OkBox(MessageType type, int32_t code, std::function<void()> ok) {
    // A copy is called, not the module's own callback, so the box code may replace or clear that
    // one while it runs.
    MessageOkCallBack box = StartUpModule::messageOkCallBack;
    if (!box) {
        engine::Log::ErrorF("[Login.Step7] no message box is set up; the error {0} is not shown", code);
        return;
    }
    box(type, code, std::move(ok));
}

// Gives OkBox a plain function without arguments to store as its OK action.
void Logout() { StartUpModule::Logout(); }

}  // namespace

PacketHandlerListRoleRep::PacketHandlerListRoleRep() : PacketHandler(Packet::LISTROLE_REP) {}

// A success hands the roles to RoleController, which picks the next move: enter a role, go on
// without one, or report a full server. An empty list is therefore a success here, not an error.
void PacketHandlerListRoleRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::ListRoleRep>(content);
    if (!rep) return;
    switch (rep->errcode()) {
        case Packet::ListRoleRep::SUCCESS: {
            engine::Log::Info("列举角色成功");
            std::vector<Packet::ListRoleRep::RoleInfo> list(rep->rolelist().begin(), rep->rolelist().end());
            RoleController::Instance().OnListRoleResponse(list);
            break;
        }
        // A refused list would leave the login waiting in the ready sub-step for ever: the player is
        // told, and OK logs out as for a refused entry.
        case Packet::ListRoleRep::PARAM_ERROR:
            engine::Log::Info("列举角色失败，参数错误");
            OkBox(MessageType::SDKLoginError, StartUpErrorCode::LIST_ROLE_FAILED_PARAM_ERROR, Logout);
            break;
        case Packet::ListRoleRep::UNKNOWN_ERROR:
            engine::Log::Info("列举角色失败，未知错误");
            OkBox(MessageType::SDKLoginError, StartUpErrorCode::LIST_ROLE_FAILED_UNKNOWN_ERROR, Logout);
            break;
        default: break;
    }
}

PacketHandlerCreateRoleRep::PacketHandlerCreateRoleRep() : PacketHandler(Packet::CREATEROLE_REP) {}

// On success RoleController goes straight on to enter the new role, so no further input is needed
// between creation and entry.
void PacketHandlerCreateRoleRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::CreateRoleRep>(content);
    if (!rep) return;
    switch (rep->errcode()) {
        case Packet::CreateRoleRep::SUCCESS:
            engine::Log::Info("创建角色成功");
            RoleController::Instance().OnCreateRoleResponse(rep->roleid());
            break;
        case Packet::CreateRoleRep::PARAM_ERROR:
            // The null action means that OK does not log out, unlike a refused list or entry: a
            // failed creation does not end the login by itself.
            OkBox(MessageType::CreateRoleErrorParam, StartUpErrorCode::CREATE_ROLE_FAILED_PARAM_ERROR, nullptr);
            engine::Log::Info("创建角色失败，参数错误");
            break;
        case Packet::CreateRoleRep::UNKNOWN_ERROR:
            OkBox(MessageType::CreateRoleErrorUnknown, StartUpErrorCode::CREATE_ROLE_FAILED_UNKNOWN_ERROR, nullptr);
            engine::Log::Info("创建角色失败，未知错误");
            break;
        default: break;
    }
}

PacketHandlerRemoveRoleRep::PacketHandlerRemoveRoleRep() : PacketHandler(Packet::REMOVEROLE_REP) {}

// Only a confirmed removal touches the role list held by RoleController. A refusal is just logged,
// so the list keeps matching what the server last sent.
void PacketHandlerRemoveRoleRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::RemoveRoleRep>(content);
    if (!rep) return;
    switch (rep->errcode()) {
        case Packet::RemoveRoleRep::SUCCESS:
            engine::Log::Info("删除角色成功");
            RoleController::Instance().OnRemoveRoleResponse(rep->roleid());
            break;
        case Packet::RemoveRoleRep::PARAM_ERROR: engine::Log::Info("删除角色失败，参数错误"); break;
        case Packet::RemoveRoleRep::UNKNOWN_ERROR: engine::Log::Info("删除角色失败，未知错误"); break;
        default: break;
    }
}

PacketHandlerEnterRoleRep::PacketHandlerEnterRoleRep() : PacketHandler(Packet::ENTERROLE_REP) {}

// The last reply of the role phase: success lets Login::OnEnterGame continue the waiting ready
// sub-step. Both listed refusals use the SDKLoginError box and differ only in the code shown.
void PacketHandlerEnterRoleRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::EnterRoleRep>(content);
    if (!rep) return;
    switch (rep->errcode()) {
        case Packet::EnterRoleRep::SUCCESS:
            engine::Log::Info("进入游戏成功");
            Login::OnEnterGame(true);
            break;
        case Packet::EnterRoleRep::PARAM_ERROR:
            engine::Log::Info("进入游戏失败，参数错误");
            OkBox(MessageType::SDKLoginError, StartUpErrorCode::ENTER_GAME_FAILED_PARAM_ERROR, Logout);
            break;
        case Packet::EnterRoleRep::UNKNOWN_ERROR:
            engine::Log::Info("进入游戏失败，未知错误");
            OkBox(MessageType::SDKLoginError, StartUpErrorCode::ENTER_GAME_FAILED_UNKNOWN_ERROR, Logout);
            break;
        // An unlisted result still gets a box, with code 0, because the ready sub-step would
        // otherwise go on waiting with no way out for the player.
        default: OkBox(MessageType::SDKLoginError, 0, Logout); break;
    }
}

// ---- 28 and 30: the game-server handshake ----

PacketHandlerLoginSynRep::PacketHandlerLoginSynRep() : PacketHandler(Packet::LOGIN_SYN_REP) {}

// First half of the handshake. OnLoginSynRep signals a refusal by throwing, so the version is
// confirmed only after it has returned normally; swapping the two calls would confirm the version
// of a server that is then turned down.
void PacketHandlerLoginSynRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::LoginSynRep>(content);
    if (!rep) return;
    try {
        Login::OnLoginSynRep(rep->syn(), rep->task_id(), rep->public_key());
    } catch (const std::exception&) {
        // Refused and logged by the waiting syn; the version of a server not taken is not confirmed.
        return;
    }
    Login::OnServerVersionConfirm(rep->version());
}

PacketHandlerLoginAckRep::PacketHandlerLoginAckRep() : PacketHandler(Packet::LOGIN_ACK_REP) {}

// Second half of the handshake, for a first login as well as a reverify. Login gets the go-back
// code with refusals too, since a failed reverify passes it to the scripts, which choose what
// happens next.
void PacketHandlerLoginAckRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::LoginAckRep>(content);
    if (!rep) return;
    const GoBackCode goback = rep->gobackcode();
    engine::Log::InfoF("登录响应，错误码：{0},返回码：{1}", EnumName<Packet::LoginAckRep::ErrorCode>(rep->errcode()),
                       EnumName<Packet::LoginAckRep::GoBackCode>(goback));
    switch (rep->errcode()) {
        case Packet::LoginAckRep::SUCCESS:
            // Reported before the record is written, so that a failure to save the zone cannot
            // hold up or undo a login the server has accepted.
            Login::OnGameVerifyRep(true, goback, 0);
            try {
                LoginRecord::AddRecord(Login::Zone);
            } catch (const std::exception& e) {
                // The login goes on; the record is rewritten at its next save.
                engine::Log::Exception(engine::DescribeException(e));
            }
            return;
        case Packet::LoginAckRep::VERIFY_ERROR:
            engine::Log::Info("登陆失败，验证错误");
            Login::OnGameVerifyRep(false, goback, StartUpErrorCode::GAME_VERIFY_FAILED_VERIFY_ERROR);
            Login::errorCodeVerify = MessageType::VerifyErrorGameVerify;
            return;
        case Packet::LoginAckRep::LOAD_ERROR:
            engine::Log::Info("登陆失败，超过负载");
            Login::OnGameVerifyRep(false, goback, StartUpErrorCode::GAME_VERIFY_FAILED_OVERLOAD_ERROR);
            // Overload has its own message type, the one the account check uses for
            // NUMLIMIT_ERROR. The other three refusals share VerifyErrorGameVerify and are told
            // apart by the StartUpErrorCode alone.
            Login::errorCodeVerify = MessageType::VerifyErrorGameOverload;
            return;
        case Packet::LoginAckRep::SEQ_ERROR:
            engine::Log::Info("登陆失败，序列号错误");
            Login::OnGameVerifyRep(false, goback, StartUpErrorCode::GAME_VERIFY_FAILED_SEQ_ERROR);
            Login::errorCodeVerify = MessageType::VerifyErrorGameVerify;
            return;
        case Packet::LoginAckRep::UNKNOWN_ERROR:
            engine::Log::Info("登陆失败，未知错误");
            Login::OnGameVerifyRep(false, goback, StartUpErrorCode::GAME_VERIFY_FAILED_UNKNOWN_ERROR);
            Login::errorCodeVerify = MessageType::VerifyErrorGameVerify;
            return;
        default: return;
    }
}

}  // namespace YarvGame::StartUp::Login
