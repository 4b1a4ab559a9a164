/*
 * Turns seven kinds of incoming packet into calls on the player and guild mirrors. Each handler
 * passes its packet id to the PacketHandler base, decodes the content it receives and hands the
 * message to Player::Self() or Guild::Self(), which create their object on first use. The handlers
 * keep no state of their own. They exist once OnStart has run on the module instance, which owns
 * them.
 */
#include "host/mirror/MessageManagerHelper.h"

#include "host/frame/GameManager.h"
#include "host/mirror/Mirror.h"
#include "net/packet/ProtobufSerializer.h"
#include "proto/Packet.pb.h"

namespace YarvGame::Mirror {

using YarvGame::Network::ProtobufSerializer;

PacketHandlerScriptCallNtf::PacketHandlerScriptCallNtf() : PacketHandler(Packet::SCRIPTCALL_NTF) {}
void PacketHandlerScriptCallNtf::OnMessage(std::span<const uint8_t> content) {
    // A failed decode gives an empty result and ends the handler here, so the mirror is neither
    // changed nor created. The other handlers follow the same pattern.
    if (auto m = ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(content))
        Player::Self().OnRemoteScriptCall(m->buff());
}

PacketHandlerPlayerBaseInfoSync::PacketHandlerPlayerBaseInfoSync() : PacketHandler(Packet::PLAYER_BASEINFO_SYNC) {}
void PacketHandlerPlayerBaseInfoSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::PlayerBaseInfoSync>(content))
        Player::Self().OnBaseInfoSync(*m);
}

PacketHandlerPlayerValuesSync::PacketHandlerPlayerValuesSync() : PacketHandler(Packet::PLAYER_VALUES_SYNC) {}
void PacketHandlerPlayerValuesSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::PlayerValuesSync>(content)) Player::Self().OnValuesSync(*m);
}

PacketHandlerPlayerVarsSync::PacketHandlerPlayerVarsSync() : PacketHandler(Packet::PLAYER_VARS_SYNC) {}
void PacketHandlerPlayerVarsSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::PlayerVarsSync>(content)) Player::Self().OnVarsSync(*m);
}

PacketHandlerGuildBaseInfoSync::PacketHandlerGuildBaseInfoSync() : PacketHandler(Packet::GUILD_BASEINFO_SYNC) {}
// Guild messages are applied without a look at the player's GuildId, so they are stored even while
// it is 0.
void PacketHandlerGuildBaseInfoSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::GuildBaseInfoSync>(content)) Guild::Self().OnBaseInfoSync(*m);
}

PacketHandlerGuildValuesSync::PacketHandlerGuildValuesSync() : PacketHandler(Packet::GUILD_VALUES_SYNC) {}
void PacketHandlerGuildValuesSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::GuildValuesSync>(content)) Guild::Self().OnValuesSync(*m);
}

PacketHandlerGuildVarsSync::PacketHandlerGuildVarsSync() : PacketHandler(Packet::GUILD_VARS_SYNC) {}
void PacketHandlerGuildVarsSync::OnMessage(std::span<const uint8_t> content) {
    if (auto m = ProtobufSerializer::Deserialize<Packet::GuildVarsSync>(content)) Guild::Self().OnVarsSync(*m);
}

namespace {
// A function-local static is built on first use, so it is ready however early Instance() is
// called.
std::shared_ptr<MessageManagerHelper>& slot() {
    static std::shared_ptr<MessageManagerHelper> s;
    return s;
}
}  // namespace

std::shared_ptr<MessageManagerHelper> MessageManagerHelper::Instance() {
    if (!slot()) slot() = std::make_shared<MessageManagerHelper>();
    return slot();
}

// Drops only this reference; a copy held elsewhere keeps the old instance and its handlers alive.
// The next Instance() makes a new one without handlers, which needs its own OnStart.
void MessageManagerHelper::ResetInstance() { slot().reset(); }

bool MessageManagerHelper::ProvideToGameManager() {
    // The lambda defers creation until it is called. The cast shares ownership with the slot
    // instead of making a second owner.
    return LuaFramework::GameManager::ProvideModule(
        "MessageManagerHelper", [] { return std::static_pointer_cast<LuaFramework::GameModule>(Instance()); });
}

void MessageManagerHelper::OnStart() {
    // A repeated start would otherwise create a second handler for each packet id.
    if (!handlers_.empty()) return;
    handlers_.push_back(std::make_unique<PacketHandlerScriptCallNtf>());
    handlers_.push_back(std::make_unique<PacketHandlerPlayerBaseInfoSync>());
    handlers_.push_back(std::make_unique<PacketHandlerPlayerValuesSync>());
    handlers_.push_back(std::make_unique<PacketHandlerPlayerVarsSync>());
    handlers_.push_back(std::make_unique<PacketHandlerGuildBaseInfoSync>());
    handlers_.push_back(std::make_unique<PacketHandlerGuildValuesSync>());
    handlers_.push_back(std::make_unique<PacketHandlerGuildVarsSync>());
}

}  // namespace YarvGame::Mirror
