#pragma once
// The native mirror of the logged-in player's and the player's guild's state, with the script views
// LuaPlayer and LuaGuild. Main thread only; messages arrive from the packet layer's per-frame drain.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"

namespace Packet {
class PlayerBaseInfoSync;
class PlayerValuesSync;
class PlayerVarsSync;
class GuildBaseInfoSync;
class GuildValuesSync;
class GuildVarsSync;
}  // namespace Packet

namespace YarvGame::Mirror {

class Player;
class Guild;
class LuaPlayer;
class LuaGuild;

// What the mirror calls in neighbouring subsystems. An empty slot is skipped.
struct MirrorServices {
    // Replaces the script host's Util.CallMethod for the calls of the mirror (a fixture state in tests).
    // Empty: Util.CallMethod, which does nothing without a running Lua state.
    static inline engine::Slot<void(const std::string& func, const std::vector<engine::LuaValue>& args)> callMethod{
        "MirrorServices.callMethod", "tests", engine::SlotUse::Override};
    // Crash reporter's user id.
    static inline engine::Slot<void(const std::string& userId)> crashReporterSetUserId{
        "MirrorServices.crashReporterSetUserId", "yarv_engine_crash"};
    // SDK bridge: a player value changed.
    static inline engine::Slot<void(uint32_t key, int64_t delta, int32_t source)> sdkOnValueChanged{
        "MirrorServices.sdkOnValueChanged", "yarv_platform_sdk"};
    // The start-up controller's player-login hook; empty while no controller exists.
    static inline engine::Slot<void(const Packet::PlayerBaseInfoSync& message)> startUpOnPlayerLogin{
        "MirrorServices.startUpOnPlayerLogin", "yarv_startup_controller"};
};

class PlayerValues {
public:
    explicit PlayerValues(Player* owner) : owner_(owner) {}
    int64_t GetValue(uint32_t key) const;
    void SetValue(uint32_t key, int64_t value) { _values[key] = value; }
    void Clear() { _values.clear(); }
    std::unordered_map<uint32_t, int64_t> _values;

private:
    Player* owner_;
};

class GuildValues {
public:
    explicit GuildValues(Guild* owner) : owner_(owner) {}
    int64_t GetValue(uint32_t key) const;
    void SetValue(uint32_t key, int64_t value) { _values[key] = value; }
    void Clear() { _values.clear(); }
    std::unordered_map<uint32_t, int64_t> _values;

private:
    Guild* owner_;
};

// Variables by (group << 32) | id.
class PlayerVars {
public:
    explicit PlayerVars(Player* owner) : owner_(owner) {}
    static uint64_t Key(uint32_t group, uint32_t id) { return (uint64_t(group) << 32) | id; }
    int64_t GetVar(uint32_t group, uint32_t id) const;
    void SetVar(uint64_t key, int64_t value) { _vars[key] = value; }
    void Clear() { _vars.clear(); }
    std::unordered_map<uint64_t, int64_t> _vars;

private:
    Player* owner_;
};

class GuildVars {
public:
    explicit GuildVars(Guild* owner) : owner_(owner) {}
    int64_t GetVar(uint32_t group, uint32_t id) const;
    void SetVar(uint64_t key, int64_t value) { _vars[key] = value; }
    void Clear() { _vars.clear(); }
    std::unordered_map<uint64_t, int64_t> _vars;

private:
    Guild* owner_;
};

class Guild {
public:
    static Guild& Self();

    Guild();
    void Init();
    void Release();
    LuaGuild* GetLua() { return _lua_guild.get(); }
    GuildValues& GetValues() { return _guild_values; }
    GuildVars& GetVars() { return _guild_vars; }

    void OnBaseInfoSync(const Packet::GuildBaseInfoSync& message);
    void OnValuesSync(const Packet::GuildValuesSync& message);
    void OnVarsSync(const Packet::GuildVarsSync& message);

    uint64_t id = 0;
    std::string name;
    int32_t level = 0;
    std::string declaration;
    int32_t joinlimit = 0;
    int32_t needapprove = 0;
    int32_t flag = 0;

private:
    std::unique_ptr<LuaGuild> _lua_guild;
    GuildValues _guild_values;
    GuildVars _guild_vars;
};

class Actor;
class LuaActor {
public:
    LuaActor() = default;
    explicit LuaActor(Actor* actor) : _actor(actor) {}
    Actor* actor() const { return _actor; }
    Actor* _actor = nullptr;
};

class Actor {
public:
    Actor() : _lua_actor(this) {}
    int32_t _id = 0;
    std::string _name;
    LuaActor _lua_actor;
};

class ActorManager {
public:
    static ActorManager& Instance();
};

class Player {
public:
    static Player& Self();
    // Teardown of tests: drops the single player and guild (and their script views).
    static void ResetMirror();

    Player();
    void Init();
    void OnLogin(bool hasRole);
    void OnLogout();
    void Release();
    void OnRemoteScriptCall(const std::string& bytes);
    LuaPlayer* GetLua() { return _lua_player.get(); }
    PlayerValues& GetValues() { return _player_values; }
    PlayerVars& GetVars() { return _player_vars; }

    void OnBaseInfoSync(const Packet::PlayerBaseInfoSync& message);
    void OnValuesSync(const Packet::PlayerValuesSync& message);
    void OnVarsSync(const Packet::PlayerVarsSync& message);

    uint64_t Id = 0;
    uint32_t Role = 0;
    std::string NickName;
    std::string AutoGraph;
    uint64_t GuildId = 0;
    uint64_t CreateTime = 0;
    uint64_t Accid = 0;

private:
    std::unique_ptr<LuaPlayer> _lua_player;
    Actor* _actor = nullptr;
    PlayerValues _player_values;
    PlayerVars _player_vars;
};

// Script view of the guild.
class LuaGuild {
public:
    explicit LuaGuild(Guild* guild) : _guild(guild) {}
    uint64_t Id() const { return _guild->id; }
    std::string Name() const { return _guild->name; }
    std::string GetDeclaration() const { return _guild->declaration; }
    void SetName(const std::string& text) { _guild->name = text; }
    void SetDeclaration(const std::string& text) { _guild->declaration = text; }
    void SetJoinLvlLimit(int32_t n) { _guild->joinlimit = n; }
    int32_t GetJionLvlLimit() const { return _guild->joinlimit; }
    int32_t GetIsNeedApprove() const { return _guild->needapprove; }
    int32_t GetFlag() const { return _guild->flag; }
    int64_t GetVar(uint32_t group, uint32_t id) const { return _guild->GetVars().GetVar(group, id); }
    int64_t GetValue(uint32_t key) const { return _guild->GetValues().GetValue(key); }
    void Clear() { _guild->Init(); }
    // Not published to the scripts.
    void SetIsNeedApprove(int32_t n) { _guild->needapprove = n; }
    void SetFlag(int32_t n) { _guild->flag = n; }

private:
    Guild* _guild;
};

// Script view of the player.
class LuaPlayer {
public:
    explicit LuaPlayer(Player* player);
    uint64_t Id() const { return _player->Id; }
    uint32_t Role() const { return _player->Role; }
    std::string NickName() const { return _player->NickName; }
    uint64_t GuildId() const { return _player->GuildId; }
    std::string AutoGraph() const { return _player->AutoGraph; }
    uint64_t CreateTime() const { return _player->CreateTime; }
    void SetRole(uint32_t role) { _player->Role = role; }
    void SetNickName(const std::string& text) { _player->NickName = text; }
    void SetAutoGraph(const std::string& text) { _player->AutoGraph = text; }
    // Guild id 0 leaves the guild: its values and variables are cleared (base fields stay).
    void SetGuildId(uint64_t id);
    int64_t GetValue(uint32_t key) const { return _player->GetValues().GetValue(key); }
    int64_t GetVar(uint32_t group, uint32_t id) const { return _player->GetVars().GetVar(group, id); }
    LuaGuild* GetMyGuild() const { return _player->GuildId != 0 ? _lua_guild : nullptr; }
    // Sends message 101 with the bytes as a reliable message.
    void CallServerScript(const std::string& bytes);

private:
    Player* _player;
    LuaGuild* _lua_guild;
};

}  // namespace YarvGame::Mirror
