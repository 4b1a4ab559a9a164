/*
 * Converts messages between bytes and a head plus body, and compares 16-bit sequence numbers.
 * WriteTo() and ParseFromArray() mirror each other, low byte first, so their offsets must change
 * together.
 */
#include "net/packet/Packet.h"

#include <cstdlib>
#include <cstring>

namespace YarvGame::Network {

// Writes 6 bytes without a bounds check: the caller provides the room.
void PacketHead::WriteTo(uint8_t* out) const {
    out[0] = static_cast<uint8_t>(_id);
    out[1] = static_cast<uint8_t>(_id >> 8);
    out[2] = static_cast<uint8_t>(_seq);
    out[3] = static_cast<uint8_t>(_seq >> 8);
    out[4] = static_cast<uint8_t>(_ack);
    out[5] = static_cast<uint8_t>(_ack >> 8);
}

std::vector<uint8_t> PacketHead::ToArray() const {
    std::vector<uint8_t> out(Length);
    WriteTo(out.data());
    return out;
}

bool PacketHead::ParseFromArray(std::span<const uint8_t> b) {
    if (b.size() < static_cast<size_t>(Length)) return false;
    _id = static_cast<uint16_t>(b[0] | (b[1] << 8));
    _seq = static_cast<uint16_t>(b[2] | (b[3] << 8));
    _ack = static_cast<uint16_t>(b[4] | (b[5] << 8));
    return true;
}

PacketData::PacketData(std::span<const uint8_t> payload) { Parse(payload, *this); }

bool PacketData::Parse(std::span<const uint8_t> payload, PacketData& out) {
    // The head is parsed first, so a short payload leaves both head and body of `out` as they
    // were.
    if (!out._head.ParseFromArray(payload)) return false;
    out._body.assign(payload.begin() + PacketHead::Length, payload.end());
    return true;
}

std::vector<uint8_t> PacketData::ToArray() const {
    std::vector<uint8_t> out(Length());
    _head.WriteTo(out.data());
    if (!_body.empty()) std::memcpy(out.data() + PacketHead::Length, _body.data(), _body.size());
    return out;
}

bool IsAcknowledged(uint16_t seq, uint16_t ack) {
    int d = int(ack) - int(seq);
    // A gap of 0x8000 or more means that one number has wrapped, so the comparison flips: seq
    // 65535 with ack 2 gives d = -65533, and 2 <= 65535 counts as acknowledged.
    if (std::abs(d) < 0x8000) return ack >= seq;
    return ack <= seq;
}

}  // namespace YarvGame::Network
