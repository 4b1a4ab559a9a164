/*
 * Holds one player and one guild in memory, updates them from sync messages and reports changes to
 * scripts and neighbouring subsystems. Both objects are created on first use, and creating the
 * player also creates the guild, because the player's script view keeps a pointer to the guild's
 * view. The views hold no data: they read and write the mirror's fields through raw pointers, so
 * they must not outlive it. Handlers store new data before they call out, so a callback that reads
 * a view sees the updated state.
 */
#include "host/mirror/Mirror.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"
#include "net/packet/Net.h"
#include "proto/Packet.pb.h"

namespace YarvGame::Mirror {

namespace {

std::unique_ptr<Player>& playerSlot() {
    static std::unique_ptr<Player> p;
    return p;
}
std::unique_ptr<Guild>& guildSlot() {
    static std::unique_ptr<Guild> g;
    return g;
}

// Calls a script function named "module.function" and ignores its result. The name must contain a
// dot.
void CallScript(const std::string& func, const std::vector<engine::LuaValue>& args) {
    auto& call = MirrorServices::callMethod;
    if (call) {
        call(func, args);
        return;
    }
    // Splits at the last dot: "Player.OnLogin" gives module "Player" and function "OnLogin".
    auto dot = func.rfind('.');
    LuaFramework::Util::CallMethod(func.substr(0, dot), func.substr(dot + 1), args);
}

// Uses find, not operator[], so a read never adds an entry. An absent key and a stored 0 look the
// same to the caller.
template <typename Map, typename Key>
int64_t ReadOr0(const Map& m, Key key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

int64_t PlayerValues::GetValue(uint32_t key) const { return ReadOr0(_values, key); }
int64_t GuildValues::GetValue(uint32_t key) const { return ReadOr0(_values, key); }
// Group 2 and id 5 give the key (2 << 32) | 5 = 8589934597. Sync messages carry this packed key
// already, so SetVar stores it unchanged.
int64_t PlayerVars::GetVar(uint32_t group, uint32_t id) const { return ReadOr0(_vars, Key(group, id)); }
int64_t GuildVars::GetVar(uint32_t group, uint32_t id) const { return ReadOr0(_vars, PlayerVars::Key(group, id)); }

// ---- Guild ----

Guild& Guild::Self() {
    auto& g = guildSlot();
    if (!g) g = std::make_unique<Guild>();
    return *g;
}

Guild::Guild() : _lua_guild(std::make_unique<LuaGuild>(this)), _guild_values(this), _guild_vars(this) { Init(); }

// Empties the two maps but leaves id, name and the other base fields. Scripts reach it through
// LuaGuild::Clear.
void Guild::Init() {
    _guild_values.Clear();
    _guild_vars.Clear();
}

// Only notifies the scripts; the guild object and its data stay.
void Guild::Release() { CallScript("Guild.OnRelease", {engine::LuaObject(GetLua())}); }

void Guild::OnBaseInfoSync(const Packet::GuildBaseInfoSync& m) {
    id = m.id();
    name = m.name();
    declaration = m.declaration();
    joinlimit = m.joinlimit();
    needapprove = m.needapprove();
    flag = m.flag();
    // Key 100 marks a change of the base information; the two further places stay nil.
    CallScript("Guild.OnValueChange", {engine::LuaObject(GetLua()), 100, nullptr, nullptr});
    engine::Log::InfoF("【公会】基础信息同步，公会ID = {0}，等级 = {1}, 昵称 = {2}，旗帜 = {3}", id, level, name, flag);
}

void Guild::OnValuesSync(const Packet::GuildValuesSync& m) {
    for (const auto& v : m.values()) {
        int64_t old = _guild_values.GetValue(v.key());
        _guild_values.SetValue(v.key(), v.value());
        int64_t now = _guild_values.GetValue(v.key());
        // A negative source stores the value silently, and an unchanged value is not reported.
        // From 10 to 7 the script gets -3. The call is made inside the loop, so the script sees
        // earlier entries of the message applied but not later ones.
        if (m.source() >= 0 && now != old) {
            CallScript("Guild.OnValueChange",
                       {engine::LuaObject(GetLua()), v.key(), static_cast<int64_t>(now - old), m.source()});
        }
    }
}

void Guild::OnVarsSync(const Packet::GuildVarsSync& m) {
    // Guild variables are stored without telling the scripts, unlike the player's.
    for (const auto& v : m.vars()) _guild_vars.SetVar(v.key(), v.value());
}

// ---- Player ----

Player& Player::Self() {
    auto& p = playerSlot();
    // The slot is still empty while the constructor runs, so nothing called from there may use
    // Player::Self(), or it would recurse.
    if (!p) p = std::make_unique<Player>();
    return *p;
}

// Both must go together: the player's view caches a raw pointer to the guild's view, which would
// dangle if the guild alone were dropped.
void Player::ResetMirror() {
    playerSlot().reset();
    guildSlot().reset();
}

Player::Player() : _lua_player(std::make_unique<LuaPlayer>(this)), _player_values(this), _player_vars(this) { Init(); }

void Player::Init() {
    _player_values.Clear();
    _player_vars.Clear();
}

// The script runs first, so a nickname it sets through the view is the one the crash reporter
// receives, as in "id:7 name:Ann".
void Player::OnLogin(bool hasRole) {
    CallScript("Player.OnLogin", {engine::LuaObject(GetLua()), hasRole});
    auto& crash = MirrorServices::crashReporterSetUserId;
    if (crash) crash(fmt::format("id:{0} name:{1}", Id, NickName));
}

void Player::OnLogout() { CallScript("Player.OnLogout", {engine::LuaObject(GetLua())}); }

void Player::Release() { CallScript("Player.OnRelease", {engine::LuaObject(GetLua())}); }

// The bytes go on undecoded, and no player view is passed with them.
void Player::OnRemoteScriptCall(const std::string& bytes) { CallScript("Rpc.OnCallScript", {bytes}); }

void Player::OnBaseInfoSync(const Packet::PlayerBaseInfoSync& m) {
    Id = m.id();
    Role = m.role();
    NickName = m.nickname();
    AutoGraph = m.autograph();
    CreateTime = m.createtime();
    engine::Log::InfoF("【玩家】基础信息同步，角色ID = {0}, 职业 = {1}, 昵称 = {2}, 创建时间 = {3}", Id, Role, NickName,
                       CreateTime);
    // Runs after the fields are stored, so the hook can read them from the mirror as well as from
    // the message. GuildId is not part of this sync.
    auto& login = MirrorServices::startUpOnPlayerLogin;
    if (login) login(m);
}

void Player::OnValuesSync(const Packet::PlayerValuesSync& m) {
    for (const auto& v : m.values()) {
        int64_t old = _player_values.GetValue(v.key());
        _player_values.SetValue(v.key(), v.value());
        int64_t now = _player_values.GetValue(v.key());
        if (m.source() >= 0 && now != old) {
            // The script gets the change as a double, exact up to 2^53 in size; the SDK bridge
            // gets the full 64-bit integer.
            int64_t delta = now - old;
            CallScript("Player.OnValueChange",
                       {engine::LuaObject(GetLua()), v.key(), static_cast<double>(delta), m.source()});
            auto& sdk = MirrorServices::sdkOnValueChanged;
            if (sdk) sdk(v.key(), delta, m.source());
        }
    }
}

void Player::OnVarsSync(const Packet::PlayerVarsSync& m) {
    for (const auto& v : m.vars()) _player_vars.SetVar(v.key(), v.value());
    // One call after the loop, so the script finds the whole message applied. It is also made when
    // the message holds no variables.
    CallScript("Player.OnPlayerVarsSync", {});
}

// ---- script views ----

LuaPlayer::LuaPlayer(Player* player) : _player(player), _lua_guild(Guild::Self().GetLua()) {}

// The guild object is emptied, not replaced, so the cached view pointer stays valid. With id 0,
// GetMyGuild returns null.
void LuaPlayer::SetGuildId(uint64_t id) {
    _player->GuildId = id;
    if (id == 0) Guild::Self().Init();
}

// The outgoing counterpart of OnRemoteScriptCall: the same message type carries script calls both
// ways.
void LuaPlayer::CallServerScript(const std::string& bytes) {
    Packet::ScriptCallNtf message;
    message.set_buff(bytes);
    YarvGame::Network::Net::Instance().Send(static_cast<uint16_t>(Packet::SCRIPTCALL_NTF), message, true);
}

ActorManager& ActorManager::Instance() {
    static ActorManager m;
    return m;
}

// ---- publication ----

YARV_LUA_PUBLISH(LuaPlayer) {
    // Scripts bind to these strings, so changing one breaks its callers. Properties have getters
    // only; writes go through the Set methods.
    engine::LuaClass<LuaPlayer>("LuaPlayer")
        .Property("Id", &LuaPlayer::Id)
        .Property("Role", &LuaPlayer::Role)
        .Property("NickName", &LuaPlayer::NickName)
        .Property("GuildId", &LuaPlayer::GuildId)
        .Property("AutoGraph", &LuaPlayer::AutoGraph)
        .Property("CreateTime", &LuaPlayer::CreateTime)
        .Method("SetRole", &LuaPlayer::SetRole)
        .Method("SetNickName", &LuaPlayer::SetNickName)
        .Method("SetAutoGraph", &LuaPlayer::SetAutoGraph)
        .Method("SetGuildId", &LuaPlayer::SetGuildId)
        .Method("GetValue", &LuaPlayer::GetValue)
        .Method("GetVar", &LuaPlayer::GetVar)
        .Method("GetMyGuild", &LuaPlayer::GetMyGuild)
        .Method("CallServerScript", &LuaPlayer::CallServerScript);
}

YARV_LUA_PUBLISH(LuaGuild) {
    // GetDeclaration is a property, so scripts read it without calling it, unlike the other Get
    // names here.
    engine::LuaClass<LuaGuild>("LuaGuild")
        .Property("Id", &LuaGuild::Id)
        .Property("Name", &LuaGuild::Name)
        .Property("GetDeclaration", &LuaGuild::GetDeclaration)
        .Method("SetName", &LuaGuild::SetName)
        .Method("SetDeclaration", &LuaGuild::SetDeclaration)
        .Method("SetJoinLvlLimit", &LuaGuild::SetJoinLvlLimit)
        .Method("GetJionLvlLimit", &LuaGuild::GetJionLvlLimit)
        .Method("GetIsNeedApprove", &LuaGuild::GetIsNeedApprove)
        .Method("GetFlag", &LuaGuild::GetFlag)
        .Method("GetVar", &LuaGuild::GetVar)
        .Method("GetValue", &LuaGuild::GetValue)
        .Method("Clear", &LuaGuild::Clear);
}

YARV_LUA_PUBLISH(LuaActor) {
    // An instance built by a script has a null actor, as the default constructor binds none.
    engine::LuaClass<LuaActor>("LuaActor").Constructor<>().Property("actor", &LuaActor::actor);
}

YARV_LUA_PUBLISH(Actor) {
    // _lua_actor hands out the address of a member inside the Actor, so it is valid only as long
    // as that Actor lives.
    engine::LuaClass<Actor>("Actor")
        .Field("_id", &Actor::_id)
        .Field("_name", &Actor::_name)
        .Property("_lua_actor", [](Actor& a) { return &a._lua_actor; });
    engine::LuaClass<ActorManager>("ActorManager").StaticProperty("Instance", [] { return &ActorManager::Instance(); });
}

}  // namespace YarvGame::Mirror
