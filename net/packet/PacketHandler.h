#pragma once
// Message handlers by id. A handler registers itself on construction; the table is process-wide and only
// grows (a later handler for the same id replaces the earlier one). A handler that is destroyed takes
// itself out so the table never points at a dead object.

#include <cstdint>
#include <span>

namespace YarvGame::Network {

class PacketHandler {
public:
    explicit PacketHandler(uint16_t packetid);
    virtual ~PacketHandler();
    PacketHandler(const PacketHandler&) = delete;
    PacketHandler& operator=(const PacketHandler&) = delete;

    uint16_t id() const { return packetid_; }
    virtual void OnMessage(std::span<const uint8_t> content) = 0;

protected:
    uint16_t packetid_;
};

class PacketHandlerFactory {
public:
    static void Register(PacketHandler* handler);
    static void Unregister(PacketHandler* handler);
    // Calls the handler for the id and returns true; false (logged) when none is registered.
    static bool Process(uint16_t packetid, std::span<const uint8_t> content);
    static PacketHandler* Find(uint16_t packetid);
    // Tests only: forgets every handler.
    static void Clear();
};

}  // namespace YarvGame::Network
