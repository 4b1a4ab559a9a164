// Arbitrary bytes, cut into arbitrary pieces, through the frame reader (with and without the cipher) and
// every payload it yields through the packet layer's receive path and the message decoders.
//
// Input: byte 0 selects the cipher (bit 0) and the seed of the piece sizes (the rest); the remaining bytes
// are the stream.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/log/Log.h"
#include "net/packet/Net.h"
#include "net/packet/Packet.h"
#include "net/packet/PacketHandler.h"
#include "net/packet/PacketHandlers.h"
#include "net/packet/ProtobufSerializer.h"
#include "net/tcp/FrameCodec.h"
#include "proto/Packet.pb.h"

using namespace YarvGame::Network;

namespace {

template <typename M>
class DecodeHandler : public PacketHandler {
public:
    explicit DecodeHandler(uint16_t id) : PacketHandler(id) {}
    void OnMessage(std::span<const uint8_t> content) override {
        if (auto m = ProtobufSerializer::Deserialize<M>(content)) {
            auto again = ProtobufSerializer::Serialize(*m);
            (void)again;
        }
    }
};

struct Setup {
    Setup() {
        engine::Log::ClearSinks();
        handlers.push_back(std::make_unique<PacketHandlerClientPingRep>());
        handlers.push_back(std::make_unique<DecodeHandler<Packet::ServerTimeSync>>(19));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::SyncTimeRep>>(26));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::ScriptCallNtf>>(101));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::PlayerBaseInfoSync>>(102));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::PlayerValuesSync>>(103));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::PlayerVarsSync>>(104));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::GuildBaseInfoSync>>(105));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::GuildValuesSync>>(106));
        handlers.push_back(std::make_unique<DecodeHandler<Packet::GuildVarsSync>>(107));
    }
    std::vector<std::unique_ptr<PacketHandler>> handlers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 1) return 0;
    const bool cipher = data[0] & 1;
    uint32_t seed = data[0] >> 1;
    std::span<const uint8_t> stream(data + 1, size - 1);

    RC4 decoder;
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    decoder.SetKey(key);

    Net net;
    net.SetSeqForTest(65530, 0);
    Packet::ScriptCallNtf call;
    for (int i = 0; i < 8; ++i) net.Send(101, call, true);  // no client: queued for acknowledgement

    FrameReader reader;
    std::vector<std::vector<uint8_t>> payloads;
    size_t at = 0;
    bool ok = true;
    while (ok && at < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 97;
        piece = std::min(piece, stream.size() - at);
        std::string error;
        ok = reader.Feed(stream.subspan(at, piece), cipher ? &decoder : nullptr, payloads, &error);
        at += piece;
    }
    for (const auto& p : payloads) {
        PacketData packet;
        if (!PacketData::Parse(p, packet)) continue;
        if (!net.OnRecvPacket(packet)) break;  // an unknown id ends the connection
    }
    return 0;
}
