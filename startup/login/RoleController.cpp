/*
 * Sends the role requests and acts on their replies, which arrive through the packet handlers or
 * from the scripts. The list reply steers the login: a role found is entered at once, an empty
 * list goes on without a role if the zone accepts new ones, and otherwise the player is sent back
 * to choose a zone. Creating a role ends in the same entry request as finding one.
 */
#include "startup/login/RoleController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "net/packet/Net.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Login.h"
#include "startup/login/LoginSubSteps.h"

namespace YarvGame::StartUp::Login {

using engine::Log;
using Network::Net;

RoleController& RoleController::Instance() {
    static RoleController* instance = [] {
        engine::World::RegisterReset("RoleController", [] { RoleController::Instance().Reset(); });
        return new RoleController();
    }();
    return *instance;
}

void RoleController::ListRole() {
    Log::Info("列举角色列表...");
    Net::Instance().Send(Packet::LISTROLE_REQ, Packet::ListRoleReq(), true);
}

void RoleController::OnListRoleResponse(const std::vector<Packet::ListRoleRep::RoleInfo>& list) {
    // Stored even when empty, so that an empty list differs from one not yet received.
    _rolelist = list;
    if (!list.empty()) {
        // The first role is taken without asking: for ids 7 and 9, the entry request is for 7.
        SelectRoleToEnterGame(list.front().id());
        return;
    }
    if (Login::IsSelectServerCanCreateRole()) {
        Login::OnEnterGame(false);
        return;
    }
    MessageOkCallBack box = StartUpModule::messageOkCallBack;
    if (!box) {
        Log::Error("[Login.Step7] no message box is set up; the full server is not shown");
        return;
    }
    box(MessageType::VerifyErrorGameOverload, StartUpErrorCode::LIST_ROLE_FAILED_SERVER_OVERLOAD, [] {
        // Checked at the press of OK, since the login may have ended while the box was open.
        if (Login::Inst) Login::Inst->GoStep<SubStepSelectZone>();
    });
}

void RoleController::SelectRoleToEnterGame(uint64_t roleid) {
    // Set when the request is sent, not when it is granted, so a refused entry leaves the id here.
    roleId = roleid;
    Log::InfoF("登陆角色{0}...", roleid);
    Packet::EnterRoleReq req;
    req.set_roleid(roleid);
    Net::Instance().Send(Packet::ENTERROLE_REQ, req, true);
}

void RoleController::CreateRole(const std::string& nickname, int32_t role) {
    Log::InfoF("创建角色{0}...", nickname);
    Packet::CreateRoleReq req;
    req.set_nickname(nickname);
    req.set_role(role);
    _nickname = nickname;
    // Runs after the name and role are set and just before sending, so it works on a request that
    // is otherwise complete.
    if (_fillCreateRoleReqCallBack) {
        auto fill = _fillCreateRoleReqCallBack;
        fill(req);
    }
    Net::Instance().Send(Packet::CREATEROLE_REQ, req, true);
}

void RoleController::OnCreateRoleResponse(uint64_t roleid) { SelectRoleToEnterGame(roleid); }

void RoleController::RemoveRole(uint64_t roleid) {
    Log::InfoF("删除角色{0}...", roleid);
    Packet::RemoveRoleReq req;
    req.set_roleid(roleid);
    Net::Instance().Send(Packet::REMOVEROLE_REQ, req, true);
}

// Does nothing if no list has been received or the id is not in it, so a repeated reply is
// harmless.
void RoleController::OnRemoveRoleResponse(uint64_t roleid) {
    if (!_rolelist) return;
    auto found =
        std::find_if(_rolelist->begin(), _rolelist->end(), [roleid](const auto& r) { return r.id() == roleid; });
    if (found != _rolelist->end()) _rolelist->erase(found);
}

void RoleController::SetFillCreateRoleReqCallBack(FillCreateRoleReqCallBack callback) {
    _fillCreateRoleReqCallBack = std::move(callback);
}

void RoleController::Reset() {
    _nickname.clear();
    _rolelist.reset();
    _fillCreateRoleReqCallBack = nullptr;
    roleId = 0;
}

}  // namespace YarvGame::StartUp::Login

YARV_LUA_PUBLISH(RoleController) {
    using YarvGame::StartUp::Login::RoleController;
    // A list from the scripts is a list of role ids.
    engine::LuaClass<RoleController>("YarvGame.StartUp.Login.RoleController")
        .StaticProperty("Instance", [] { return &RoleController::Instance(); })
        .Field("roleId", &RoleController::roleId)
        .Method("ListRole", &RoleController::ListRole)
        .Method("OnListRoleResponse",
                [](RoleController& c, const std::vector<uint64_t>& ids) {
                    // Only the ids are filled in, which is enough because OnListRoleResponse reads
                    // nothing else. Ids 5 and 8 from a script make two entries, and role 5 is
                    // entered.
                    std::vector<Packet::ListRoleRep::RoleInfo> list(ids.size());
                    for (size_t i = 0; i < ids.size(); ++i) list[i].set_id(ids[i]);
                    c.OnListRoleResponse(list);
                })
        .Method("CreateRole", &RoleController::CreateRole)
        .Method("OnCreateRoleResponse", &RoleController::OnCreateRoleResponse)
        .Method("RemoveRole", &RoleController::RemoveRole)
        .Method("OnRemoveRoleResponse", &RoleController::OnRemoveRoleResponse);
}
