// The login and game-server replies through the client's handlers, as the packet layer hands them over,
// and the server's public key of a handshake reply through the key reader: a reply of any bytes is acted
// on or dropped, never more.
//
// Input: byte 0 selects the reply (account check, roles, role list, creation, removal, entry, logout
// notice, clock, ready and queue notices, handshake and acknowledgement); the remaining bytes are its body.
#include <cstdint>
#include <exception>
#include <span>

#include "engine/log/Log.h"
#include "net/packet/PacketHandler.h"
#include "net/packet/ProtobufSerializer.h"
#include "proto/Packet.pb.h"
#include "startup/login/Login.h"
#include "startup/login/MessageManager.h"
#include "startup/steps/StartUpUtility.h"

using namespace YarvGame;

namespace {

constexpr uint16_t kReplies[] = {
    Packet::LOGIN_REP,      Packet::LOGINROLES_REP, Packet::LISTROLE_REP,  Packet::CREATEROLE_REP,
    Packet::REMOVEROLE_REP, Packet::ENTERROLE_REP,  Packet::LOGOUT_NTF,    Packet::SERVERTIME_SYNC,
    Packet::GAMEREADY_NTF,  Packet::QUEUEINFO_SYNC, Packet::LOGIN_SYN_REP, Packet::LOGIN_ACK_REP,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::ClearSinks();
        StartUp::Login::MessageManager::Instance().Start();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint16_t id = kReplies[data[0] % std::size(kReplies)];
    const std::span<const uint8_t> body(data + 1, size - 1);
    try {
        Network::PacketHandlerFactory::Process(id, body);
        if (id == Packet::LOGIN_SYN_REP)
            if (auto rep = Network::ProtobufSerializer::Deserialize<Packet::LoginSynRep>(body))
                (void)StartUp::StartUpUtility::PublicKeyDigest(
                    StartUp::StartUpUtility::ReadPublicKey(rep->public_key()));
    } catch (const std::exception&) {
        // Refused: logged by whoever waits for the reply.
    }
    StartUp::Login::Login::ResetState();
    return 0;
}
