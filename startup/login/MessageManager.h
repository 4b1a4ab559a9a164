/*
 * Declares the owner of the login reply handlers and the handlers themselves. The manager's list
 * keeps them alive, and with that registered; incoming packets then reach OnMessage directly,
 * without passing through the manager. Start must have run before the first login request is sent,
 * or its reply finds no handler from this set.
 */
#pragma once
// The reply handlers of the login phase. Start makes one handler per id; a handler registers itself for
// its id on construction, replacing an earlier one, so a new Login re-registers the same set.

#include <memory>
#include <vector>

#include "net/packet/PacketHandler.h"

namespace YarvGame::StartUp::Login {

class MessageManager {
public:
    static MessageManager& Instance();
    // May be called again: the new set is complete before the old one is destroyed.
    void Start();
    // Teardown and tests: the handlers are dropped (and unregistered).
    void Reset() { handlers_.clear(); }

private:
    // Sole owner of the handlers; removing one from here destroys it and ends its registration.
    std::vector<std::unique_ptr<Network::PacketHandler>> handlers_;
};

// Its refusals also set Login::errorCodeVerify, as those of PacketHandlerLoginAckRep do.
class PacketHandlerLoginRep : public Network::PacketHandler {
public:
    PacketHandlerLoginRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerLoginRolesRep : public Network::PacketHandler {
public:
    PacketHandlerLoginRolesRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

// Stops the relogin watcher before passing the logout on.
class PacketHandlerLogoutNtf : public Network::PacketHandler {
public:
    PacketHandlerLogoutNtf();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerServerTimeSync : public Network::PacketHandler {
public:
    PacketHandlerServerTimeSync();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerGameReadyNtf : public Network::PacketHandler {
public:
    PacketHandlerGameReadyNtf();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerQueueInfoSync : public Network::PacketHandler {
public:
    PacketHandlerQueueInfoSync();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerListRoleRep : public Network::PacketHandler {
public:
    PacketHandlerListRoleRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

// A success leads directly to a request to enter the new role.
class PacketHandlerCreateRoleRep : public Network::PacketHandler {
public:
    PacketHandlerCreateRoleRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerRemoveRoleRep : public Network::PacketHandler {
public:
    PacketHandlerRemoveRoleRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerEnterRoleRep : public Network::PacketHandler {
public:
    PacketHandlerEnterRoleRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

// Comes before PacketHandlerLoginAckRep in the handshake and confirms the server version only if
// the syn was accepted.
class PacketHandlerLoginSynRep : public Network::PacketHandler {
public:
    PacketHandlerLoginSynRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerLoginAckRep : public Network::PacketHandler {
public:
    PacketHandlerLoginAckRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

}  // namespace YarvGame::StartUp::Login
