/*
 * Handles two replies: the heartbeat reply needs no action, while the time-sync reply hands its
 * three times to the current Net.
 */
#include "net/packet/PacketHandlers.h"

#include "net/packet/Net.h"
#include "net/packet/ProtobufSerializer.h"
#include "proto/Packet.pb.h"

namespace YarvGame::Network {

PacketHandlerClientPingRep::PacketHandlerClientPingRep() : PacketHandler(Packet::CLIENT_PING) {}

// Being registered is enough: without this handler Process() would log the reply as unhandled.
void PacketHandlerClientPingRep::OnMessage(std::span<const uint8_t>) {}

PacketHandlerServerTimeSyncRep::PacketHandlerServerTimeSyncRep() : PacketHandler(Packet::SERVERTIME_SYNC_REP) {}

void PacketHandlerServerTimeSyncRep::OnMessage(std::span<const uint8_t> content) {
    auto rep = ProtobufSerializer::Deserialize<Packet::SyncTimeRep>(content);
    // Deserialize() has already logged a malformed body.
    if (!rep) return;
    Net::Current().OnSyncTime(rep->time(), rep->local_time(), rep->client_time());
}

}  // namespace YarvGame::Network
