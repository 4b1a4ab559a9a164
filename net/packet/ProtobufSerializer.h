#pragma once
// Protocol Buffers bytes to messages and back; failures are logged and give nothing.
//
// The protocol writes no field whose value is its default: the peers read a missing field as its default
// and some of them refuse an explicit one. Every message written here follows that rule, whatever the
// sender set (fields of a oneof keep their presence, as the choice itself is information).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <google/protobuf/message.h>
#include <google/protobuf/message_lite.h>

#include "engine/log/Log.h"

namespace YarvGame::Network {

class ProtobufSerializer {
public:
    static std::optional<std::vector<uint8_t>> Serialize(const google::protobuf::MessageLite& instance);

    // Whether any field of `message` (or of a message inside it) is present with its default value.
    static bool HasExplicitDefaults(const google::protobuf::Message& message);
    // Clears every such field.
    static void ClearExplicitDefaults(google::protobuf::Message& message);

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
