#pragma once
// The message head (id, seq, ack; unsigned 16-bit little-endian) and a message with its body.

#include <cstdint>
#include <span>
#include <vector>

namespace YarvGame::Network {

// The seq value that stands in for the handshake phase while it is not NONE.
enum class CONNECTION_VERIFYING_SEQ : int32_t { NONE = 0, LOGIN_SYN = 1, LOGIN_ACK = 2 };

class PacketHead {
public:
    static constexpr int Length = 6;

    PacketHead() = default;
    PacketHead(uint16_t id, uint16_t seq, uint16_t ack) : _id(id), _seq(seq), _ack(ack) {}

    std::vector<uint8_t> ToArray() const;
    void WriteTo(uint8_t* out) const;
    // Reads the first 6 bytes; false (head unchanged) when fewer are given.
    bool ParseFromArray(std::span<const uint8_t> bytes);

    uint16_t _id = 0;
    uint16_t _seq = 0;
    uint16_t _ack = 0;
};

class PacketData {
public:
    PacketData() = default;
    PacketData(PacketHead head, std::vector<uint8_t> body) : _head(head), _body(std::move(body)) {}
    // Head from the first 6 bytes, the rest is the body. A shorter payload gives a zero head and no body;
    // check Parse() where that matters.
    explicit PacketData(std::span<const uint8_t> payload);

    static bool Parse(std::span<const uint8_t> payload, PacketData& out);

    size_t Length() const { return _body.size() + PacketHead::Length; }
    std::vector<uint8_t> ToArray() const;

    PacketHead _head;
    std::vector<uint8_t> _body;
};

// True when a queued reliable message with `seq` is acknowledged by `ack`, in 16-bit wrap-around order.
bool IsAcknowledged(uint16_t seq, uint16_t ack);

}  // namespace YarvGame::Network
