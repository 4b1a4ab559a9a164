#pragma once
// The roles of the account on the game server: the list, creation, removal and entry. The requests are
// reliable (kept until acknowledged); the replies arrive through the handlers of MessageManager.
// Script-visible. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "proto/Packet.pb.h"

namespace YarvGame::StartUp::Login {

using FillCreateRoleReqCallBack = std::function<void(Packet::CreateRoleReq& req)>;

class RoleController {
public:
    static RoleController& Instance();

    void ListRole();
    // Enters the first role; with none, hands over to the scripts, or on a full server back to the zones.
    void OnListRoleResponse(const std::vector<Packet::ListRoleRep::RoleInfo>& list);
    void SelectRoleToEnterGame(uint64_t roleid);
    void CreateRole(const std::string& nickname, int32_t role);
    void OnCreateRoleResponse(uint64_t roleid);
    void RemoveRole(uint64_t roleid);
    // An id not in the list (or before any list) changes nothing.
    void OnRemoveRoleResponse(uint64_t roleid);
    void SetFillCreateRoleReqCallBack(FillCreateRoleReqCallBack callback);

    // The last list received; none before the first.
    const std::optional<std::vector<Packet::ListRoleRep::RoleInfo>>& RoleList() const { return _rolelist; }
    const std::string& Nickname() const { return _nickname; }

    uint64_t roleId = 0;

    // Teardown and tests.
    void Reset();

private:
    std::string _nickname;
    std::optional<std::vector<Packet::ListRoleRep::RoleInfo>> _rolelist;
    FillCreateRoleReqCallBack _fillCreateRoleReqCallBack;
};

}  // namespace YarvGame::StartUp::Login
