#pragma once
// Handlers of the heartbeat reply (id 1) and the time-sync reply (id 26). The login's message set-up
// creates them once, with its own.

#include "net/packet/PacketHandler.h"

namespace YarvGame::Network {

class PacketHandlerClientPingRep : public PacketHandler {
public:
    PacketHandlerClientPingRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

class PacketHandlerServerTimeSyncRep : public PacketHandler {
public:
    PacketHandlerServerTimeSyncRep();
    void OnMessage(std::span<const uint8_t> content) override;
};

}  // namespace YarvGame::Network
