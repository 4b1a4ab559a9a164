#pragma once
// Protocol Buffers bytes to messages and back; failures are logged and give nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "engine/log/Log.h"

namespace YarvGame::Network {

class ProtobufSerializer {
public:
    static std::optional<std::vector<uint8_t>> Serialize(const google::protobuf::MessageLite& instance) {
        std::string out;
        if (!instance.SerializeToString(&out)) {
            engine::Log::Error("Protobuf serialize error " + instance.GetTypeName() + " could not be written");
            return std::nullopt;
        }
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    template <typename T>
    static std::optional<T> Deserialize(std::span<const uint8_t> bytes) {
        T msg;
        if (bytes.size() > static_cast<size_t>(INT32_MAX) ||
            !msg.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            engine::Log::Error("Protobuf deserialize error " + msg.GetTypeName() + ": malformed body of " +
                               std::to_string(bytes.size()) + " bytes");
            return std::nullopt;
        }
        return msg;
    }
};

}  // namespace YarvGame::Network

namespace YarvGame::Util {
// The same serializer under the utility namespace.
using ProtobufSerializer = YarvGame::Network::ProtobufSerializer;
}  // namespace YarvGame::Util
