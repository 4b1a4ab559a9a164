#pragma once
// The game module that registers the handlers of the script call (101) and the player and guild syncs
// (102-107) when the game manager starts its modules.

#include <memory>
#include <vector>

#include "host/frame/GameModule.h"
#include "net/packet/PacketHandler.h"

namespace YarvGame::Mirror {

class PacketHandlerScriptCallNtf : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerScriptCallNtf();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerPlayerBaseInfoSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerPlayerBaseInfoSync();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerPlayerValuesSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerPlayerValuesSync();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerPlayerVarsSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerPlayerVarsSync();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerGuildBaseInfoSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerGuildBaseInfoSync();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerGuildValuesSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerGuildValuesSync();
    void OnMessage(std::span<const uint8_t> content) override;
};
class PacketHandlerGuildVarsSync : public YarvGame::Network::PacketHandler {
public:
    PacketHandlerGuildVarsSync();
    void OnMessage(std::span<const uint8_t> content) override;
};

class MessageManagerHelper : public LuaFramework::GameModule {
public:
    static std::shared_ptr<MessageManagerHelper> Instance();
    // Teardown of tests: drops the instance and its handlers.
    static void ResetInstance();
    // Fills the game manager's "MessageManagerHelper" slot with Instance().
    static bool ProvideToGameManager();

    // Creates the seven handlers once; they stay registered for the life of the process.
    void OnStart() override;

private:
    std::vector<std::unique_ptr<YarvGame::Network::PacketHandler>> handlers_;
};

}  // namespace YarvGame::Mirror
