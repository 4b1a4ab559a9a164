/*
 * Routes a message body to the handler registered under its id. Constructing a handler enters it
 * in one shared table, Process() looks it up there, and destruction removes it.
 */
#include "net/packet/PacketHandler.h"

#include <unordered_map>

#include "engine/log/Log.h"

namespace YarvGame::Network {
namespace {

// Main thread only, like every caller of the packet layer.
std::unordered_map<uint16_t, PacketHandler*>& table() {
    // Built on first use, so handlers that are static objects in other source files can register
    // before main().
    static std::unordered_map<uint16_t, PacketHandler*> t;
    return t;
}

}  // namespace

// The id must be stored before Register() reads it; the derived part is not built yet, so nothing
// virtual may be called here.
PacketHandler::PacketHandler(uint16_t packetid) : packetid_(packetid) { PacketHandlerFactory::Register(this); }

PacketHandler::~PacketHandler() { PacketHandlerFactory::Unregister(this); }

void PacketHandlerFactory::Register(PacketHandler* handler) {
    if (handler) table()[handler->id()] = handler;
}

void PacketHandlerFactory::Unregister(PacketHandler* handler) {
    auto it = table().find(handler->id());
    // A replaced handler must not remove its successor: if B took over A's id, destroying A leaves
    // B registered.
    if (it != table().end() && it->second == handler) table().erase(it);
}

PacketHandler* PacketHandlerFactory::Find(uint16_t packetid) {
    auto it = table().find(packetid);
    return it == table().end() ? nullptr : it->second;
}

bool PacketHandlerFactory::Process(uint16_t packetid, std::span<const uint8_t> content) {
    PacketHandler* h = Find(packetid);
    if (!h) {
        engine::Log::ErrorF("[消息处理]消息未处理，消息ID = {0}", packetid);
        return false;
    }
    h->OnMessage(content);
    return true;
}

void PacketHandlerFactory::Clear() { table().clear(); }

}  // namespace YarvGame::Network
