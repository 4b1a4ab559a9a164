// The player and guild mirror: messages 101-107 reach fixture Lua callbacks with the exact arguments, and the
// SDK, the crash reporter and start-up through the installers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/android/AndroidBridge.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/crash/CrashReport.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "host/mirror/MessageManagerHelper.h"
#include "host/mirror/Mirror.h"
#include "net/packet/Net.h"
#include "net/packet/PacketHandler.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "proto/Packet.pb.h"
#include "startup/controller/StartUpController.h"
#include "startup/install/InstallStartUp.h"
#include "tests/support/gameserver/GameServerPeer.h"

using namespace YarvGame::Mirror;

using YarvGame::Network::Net;
using YarvGame::Network::PacketHandlerFactory;

namespace {

// Replaces the game's scripts with recorders. Each call becomes one line of name, argument count
// and arguments, for example "Player.OnValueChange|4|<77>|5|2|2". The count comes from
// select('#'), so trailing nils are counted too, and a userdata argument is shown by its Id. Rpc
// bytes are written in hex so that zero and 0xff bytes can be compared. takeCalls empties the list
// as it returns it.
const char* kFixture = R"lua(
calls = {}
local function describe(v)
  if type(v) == "userdata" then return "<" .. tostring(v.Id) .. ">" end
  return tostring(v)
end
local function rec(name)
  return function(...)
    local n = select('#', ...)
    local parts = { name, tostring(n) }
    for i = 1, n do parts[#parts + 1] = describe((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, "|")
  end
end
Player = { OnValueChange = rec("Player.OnValueChange"), OnPlayerVarsSync = rec("Player.OnPlayerVarsSync"),
           OnLogin = rec("Player.OnLogin"), OnLogout = rec("Player.OnLogout"), OnRelease = rec("Player.OnRelease") }
Guild = { OnValueChange = rec("Guild.OnValueChange"), OnRelease = rec("Guild.OnRelease") }
Rpc = { OnCallScript = function(bytes) calls[#calls + 1] = "Rpc.OnCallScript|" .. #bytes .. "|" ..
        bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end) end }
function takeCalls()
  local out = table.concat(calls, "\n")
  calls = {}
  return out
end
)lua";

// Drives the mirror from packet to script: Deliver passes a serialized message to the handler
// registered for its id, the handler updates the mirror, and the mirror calls Lua by name through
// the callMethod slot. The recorders in kFixture note those calls, and Calls and Eval read the
// outcome. Handlers, slots, mirror and network are process-wide, so TearDown clears them for the
// next test.
class MirrorTest : public ::testing::Test {
protected:
    // The classes are published before any script runs, and OnStart registers the handlers that
    // Deliver depends on.
    void SetUp() override {
        lua.PublishClasses();
        lua.DoString(kFixture, "fixture");
        // The slot captures this, so it must be cleared before the fixture goes; Slots::ResetAll
        // in TearDown does that. A function name that the scripts do not define is skipped.
        MirrorServices::callMethod.Fill([this](const std::string& func, const std::vector<engine::LuaValue>& args) {
            auto fn = lua.GetFunction(func);
            if (fn) fn.CallLogged(args);
        });
        MessageManagerHelper::Instance()->OnStart();
        // Scripts reach the player through this global; the expressions passed to Eval start from
        // it.
        lua.SetGlobal("me", engine::LuaObject(Player::Self().GetLua()));
    }
    void TearDown() override {
        MessageManagerHelper::ResetInstance();
        PacketHandlerFactory::Clear();
        engine::Slots::ResetAll();
        Player::ResetMirror();
        Net::DestroyInstance();
        engine::World::Reset();
        YarvGame::StartUp::StartUpController::ResetStatics();
        YarvGame::Platform::SDKManager::Reset();
        YarvGame::Platform::ThinkingBridging::Reset();
        engine::android::Activity::Reset();
        engine::crash::CrashReportAgent::Reset();
    }
    // The SDK, the crash reporter and the start-up controller hear the mirror through the installers.
    static void InstallOwners() {
        platform::Install();
        YarvGame::StartUp::InstallStartUp();
        using YarvGame::StartUp::StartUpController;
        // The controller lives as a component on an object with its own fixed name. Tests that do
        // not call InstallOwners run the mirror without these listeners.
        engine::SceneObject::Create(StartUpController::kObjectName)->AddComponent<StartUpController>();
    }
    // The role records uploaded to the SDK, oldest first.
    static std::vector<nlohmann::json> SdkUploads() {
        std::vector<nlohmann::json> records;
        // The activity records every kind of call, so other methods are filtered out. The first
        // argument is the record as JSON text.
        for (const auto& call : engine::android::Activity::Calls())
            if (call.method == "SubmitGameData") records.push_back(nlohmann::json::parse(call.args.at(0)));
        return records;
    }
    // Takes the same way as a received packet body, without a socket, and demands that a handler
    // accepts the message.
    template <typename M>
    void Deliver(uint16_t id, const M& m) {
        // The span below only views these bytes, so the string has to stay alive until Process
        // returns.
        std::string bytes = m.SerializeAsString();
        ASSERT_TRUE(PacketHandlerFactory::Process(
            id, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    }
    // Reading empties the list: a second call gives "" until something new is recorded, so each
    // check sees just the calls since the last one.
    std::string Calls() {
        auto r = lua.GetFunction("takeCalls").Call({});
        return r && !r->empty() ? (*r)[0].AsString() : "<error>";
    }
    // tostring uses only the first value of the expression, so nil reads as "nil" and a pcall
    // gives just its success flag.
    std::string Eval(const std::string& expr) {
        lua.DoString("evalResult = tostring(" + expr + ")");
        return lua.GetPath("evalResult").AsString();
    }
    static Packet::PlayerValuesSync PlayerValues(std::vector<std::pair<uint32_t, int64_t>> kv, int32_t source) {
        Packet::PlayerValuesSync m;
        for (auto [k, v] : kv) {
            auto* e = m.add_values();
            e->set_key(k);
            e->set_value(v);
        }
        m.set_source(source);
        return m;
    }

    engine::LuaState lua;
};

}  // namespace

// The cases share one mirror and run in order, so each starts from the values the previous one
// left.
TEST_F(MirrorTest, PlayerValuesNotifyOnlyRealChangesWithANonNegativeSource) {
    Player::Self().Id = 77;
    // The callback gets the key, the change and the source, not the new value. Key 5 goes 10, 12,
    // 12, 20, 2, 0, so the sixth case reports 2 - 20 = -18. Key 6 was absent and counts from 0,
    // giving -3. A negative source stores the value but tells nobody; source 0 is already told.
    struct Case {
        std::vector<std::pair<uint32_t, int64_t>> values;
        int32_t source;
        std::string calls;
    } cases[] = {
        {{{5, 10}}, -1, ""},                                   // silent update
        {{{5, 12}}, 2, "Player.OnValueChange|4|<77>|5|2|2"},   // 10 -> 12
        {{{5, 12}}, 2, ""},                                    // no change
        {{{5, 20}}, -1, ""},                                   // a silent rise: no level-up told either
        {{{9, 40}}, 0, "Player.OnValueChange|4|<77>|9|40|0"},  // absent key reads 0
        {{{5, 2}, {6, -3}}, 1, "Player.OnValueChange|4|<77>|5|-18|1\nPlayer.OnValueChange|4|<77>|6|-3|1"},
        {{{5, 0}}, -7, ""},
    };
    InstallOwners();
    for (const auto& c : cases) {
        Deliver(103, PlayerValues(c.values, c.source));
        EXPECT_EQ(Calls(), c.calls) << c.source;
    }
    // Of the changes told, the SDK hears the one level-up (key 5, 10 -> 12); a fall is none.
    const auto uploads = SdkUploads();
    // Key 5 also rises from 12 to 20, but silently, so no second upload follows. Key 9 is told as
    // a rise of 40 and still is no level-up.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["data_type"], "3");  // a role level-up
    EXPECT_EQ(uploads[0]["role_id"], "77");
    EXPECT_EQ(uploads[0]["role_level"], "12");
    // The last case was silent, yet its value was stored.
    EXPECT_EQ(Player::Self().GetValues().GetValue(5), 0);
    EXPECT_EQ(Eval("me:GetValue(9)"), "40");
    EXPECT_EQ(Eval("me:GetValue(12345)"), "0");
}

// A variable's key packs the group into the high 32 bits and the id into the low 32.
TEST_F(MirrorTest, PlayerVarsByGroupAndIdWithOneCallback) {
    Packet::PlayerVarsSync m;
    auto add = [&](uint64_t key, int64_t value) {
        auto* v = m.add_vars();
        v->set_key(key);
        v->set_value(value);
    };
    // 3 * 4294967296 + 7 = 12884901895.
    add(12884901895ull, 1);  // group 3, id 7
    add(12884901895ull, 9);  // the later entry wins
    add(5, 4);
    Deliver(104, m);
    // Three entries arrived, but the scripts are told once for the whole message and without
    // arguments.
    EXPECT_EQ(Calls(), "Player.OnPlayerVarsSync|0");
    EXPECT_EQ(Player::Self().GetVars().GetVar(3, 7), 9);
    EXPECT_EQ(Eval("me:GetVar(3, 7)"), "9");
    EXPECT_EQ(Eval("me:GetVar(0, 5)"), "4");
    // The arguments swapped: group 7, id 3 was never set and reads 0, so the order of group and id
    // matters.
    EXPECT_EQ(Eval("me:GetVar(7, 3)"), "0");

    // An empty message decodes to an empty list and still tells the scripts once.
    Deliver(104, Packet::PlayerVarsSync());
    EXPECT_EQ(Calls(), "Player.OnPlayerVarsSync|0");
    // Login clears values and variables.
    Player::Self().Init();
    EXPECT_EQ(Player::Self().GetVars().GetVar(3, 7), 0);
}

TEST_F(MirrorTest, GuildBaseValuesAndVars) {
    engine::ScopedLogCapture cap;
    Packet::GuildBaseInfoSync base;
    base.set_id(900);
    base.set_name("北斗");
    base.set_declaration("hello");
    base.set_joinlimit(30);
    base.set_needapprove(1);
    base.set_flag(4);
    Deliver(105, base);
    // Base information uses the same callback as a value change, with 100 in the key's place and
    // nil for change and source. The count is still 4 because the nils are passed explicitly.
    EXPECT_EQ(Calls(), "Guild.OnValueChange|4|<900>|100|nil|nil");
    Deliver(105, base);  // no field changed: still told
    EXPECT_EQ(Calls(), "Guild.OnValueChange|4|<900>|100|nil|nil");
    EXPECT_TRUE(cap->Contains("【公会】基础信息同步，公会ID = 900，等级 = 0, 昵称 = 北斗，旗帜 = 4"));

    Packet::GuildValuesSync values;
    auto* v = values.add_values();
    v->set_key(3);
    v->set_value(-5);
    values.set_source(6);
    Deliver(106, values);
    // The guild had no value under key 3, so the change told is -5 - 0 = -5.
    EXPECT_EQ(Calls(), "Guild.OnValueChange|4|<900>|3|-5|6");

    Packet::GuildVarsSync vars;
    auto* gv = vars.add_vars();
    // Group 2, id 1. The cast comes first because shifting a 32-bit 2 by 32 places would be
    // undefined.
    gv->set_key((uint64_t(2) << 32) | 1);
    gv->set_value(11);
    Deliver(107, vars);
    // Unlike the player's variables, guild variables are stored without telling the scripts.
    EXPECT_EQ(Calls(), "");

    // The guild as the scripts see it.
    lua.DoString("me:SetGuildId(900)");
    EXPECT_EQ(Eval("me:GetMyGuild().Name"), "北斗");
    EXPECT_EQ(Eval("me:GetMyGuild():GetJionLvlLimit()"), "30");
    EXPECT_EQ(Eval("me:GetMyGuild():GetIsNeedApprove()"), "1");
    EXPECT_EQ(Eval("me:GetMyGuild():GetFlag()"), "4");
    // Published under this name as a property, so it is read without call parentheses, unlike the
    // getters around it.
    EXPECT_EQ(Eval("me:GetMyGuild().GetDeclaration"), "hello");
    EXPECT_EQ(Eval("me:GetMyGuild():GetValue(3)"), "-5");
    EXPECT_EQ(Eval("me:GetMyGuild():GetVar(2, 1)"), "11");
    // The setters write through to the native guild, as the next two checks show.
    lua.DoString("me:GetMyGuild():SetName('南斗'); me:GetMyGuild():SetJoinLvlLimit(5)");
    EXPECT_EQ(Guild::Self().name, "南斗");
    EXPECT_EQ(Guild::Self().joinlimit, 5);
    // Not published.
    EXPECT_EQ(Eval("pcall(function() me:GetMyGuild():SetFlag(1) end)"), "false");

    // Leaving the guild clears its values and variables but keeps id and name.
    lua.DoString("me:SetGuildId(0)");
    // With guild id 0 the player has no guild for the scripts, although the native object lives on
    // and keeps its identity.
    EXPECT_EQ(Eval("me:GetMyGuild()"), "nil");
    EXPECT_EQ(Guild::Self().GetValues().GetValue(3), 0);
    EXPECT_EQ(Guild::Self().GetVars().GetVar(2, 1), 0);
    EXPECT_EQ(Guild::Self().id, 900u);
    EXPECT_EQ(Guild::Self().name, "南斗");
}

TEST_F(MirrorTest, BaseInfoScriptCallAndLifecycle) {
    engine::ScopedLogCapture cap;
    // The owners have to listen before message 102 arrives, because start-up takes the creation
    // time from that delivery.
    InstallOwners();

    Packet::PlayerBaseInfoSync base;
    base.set_id(42);
    base.set_role(3);
    base.set_nickname("阿飞");
    base.set_autograph("sig");
    base.set_createtime(1700000000);
    Deliver(102, base);
    // Player base information updates the mirror and its listeners but calls no Lua function.
    EXPECT_EQ(Calls(), "");
    // Start-up hands the creation time to the SDK's role record.
    ASSERT_TRUE(YarvGame::Platform::SDKManager::roleAttr);
    EXPECT_EQ(YarvGame::Platform::SDKManager::roleAttr->roleCT, "1700000000");
    EXPECT_TRUE(cap->Contains("【玩家】基础信息同步，角色ID = 42, 职业 = 3, 昵称 = 阿飞, 创建时间 = 1700000000"));
    EXPECT_EQ(Eval("me.Id .. '/' .. me.Role .. '/' .. me.NickName .. '/' .. me.AutoGraph .. '/' .. me.CreateTime"),
              "42/3/阿飞/sig/1700000000");

    Packet::ScriptCallNtf call;
    // The first byte is zero, so without the length of 3 the string would be empty.
    call.set_buff(std::string("\x00\x01\xff", 3));
    Deliver(101, call);
    EXPECT_EQ(Calls(), "Rpc.OnCallScript|3|0001ff");

    Player::Self().OnLogin(true);
    Player::Self().OnLogout();
    Player::Self().Release();
    // OnLogin passes its flag on after the player; logout and release pass the player alone.
    EXPECT_EQ(Calls(), "Player.OnLogin|2|<42>|true\nPlayer.OnLogout|1|<42>\nPlayer.OnRelease|1|<42>");
    // Id and name are those that message 102 brought.
    EXPECT_EQ(engine::crash::CrashReportAgent::userId(), "id:42 name:阿飞");

    // A malformed body changes nothing.
    std::vector<uint8_t> bad = {0x08};
    PacketHandlerFactory::Process(102, bad);
    EXPECT_EQ(Player::Self().Id, 42u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Protobuf deserialize error "));
}

// An empty slot is a valid state: the value is stored and the callback is left out.
TEST_F(MirrorTest, WithoutAScriptHostTheMirrorStillUpdates) {
    MirrorServices::callMethod.Clear();
    Deliver(103, PlayerValues({{1, 5}}, 1));
    EXPECT_EQ(Player::Self().GetValues().GetValue(1), 5);
    // takeCalls is called directly and not through the slot, so it still works here and reports
    // that nothing was recorded.
    EXPECT_EQ(Calls(), "");
}

TEST_F(MirrorTest, CallServerScriptSendsAReliableScriptCall) {
    // The doubled backslash leaves \0 for Lua to turn into a zero byte, so the script passes 7
    // bytes: 3 + 1 + 3.
    lua.DoString("me:CallServerScript('abc\\0def')");
    auto& net = Net::Instance();
    // No connection is open, so the packet stays in the send queue, where its head and body can be
    // examined.
    ASSERT_EQ(net.SndQueueCnt(), 1u);
    const auto& p = net.SendQueue().front();
    // Script calls use id 101 in both directions: the same number is handled when it arrives.
    EXPECT_EQ(p._head._id, 101);
    Packet::ScriptCallNtf m;
    ASSERT_TRUE(m.ParseFromArray(p._body.data(), int(p._body.size())));
    EXPECT_EQ(m.buff(), std::string("abc\0def", 7));
}

// Runs without the fixture, so it has to clear the module providers, the helper and the handlers
// itself.
TEST(MessageManagerHelperTest, FillsItsGameModuleSlotAndRegistersTheSevenHandlersOnce) {
    EXPECT_TRUE(MessageManagerHelper::ProvideToGameManager());
    LuaFramework::GameManager::ClearModuleProviders();
    auto helper = MessageManagerHelper::Instance();
    EXPECT_EQ(helper, MessageManagerHelper::Instance());
    helper->OnStart();
    // Kept to compare after the second OnStart: the same pointer means that the handler was not
    // replaced by a new one.
    auto* first = PacketHandlerFactory::Find(103);
    helper->OnStart();
    for (uint16_t id = 101; id <= 107; ++id) EXPECT_NE(PacketHandlerFactory::Find(id), nullptr) << id;
    EXPECT_EQ(PacketHandlerFactory::Find(103), first);
    // The local handle is released first so that it cannot keep the helper alive. After
    // ResetInstance the handler for 103 is gone as well.
    helper.reset();
    MessageManagerHelper::ResetInstance();
    EXPECT_EQ(PacketHandlerFactory::Find(103), nullptr);
    PacketHandlerFactory::Clear();
}

// Covers the part that Deliver skips: a real connection to a local peer, with the message arriving
// through Net.
TEST(MirrorPeerTest, SyncFromThePeerReachesTheScripts) {
    testsupport::GameServerPeer peer;
    ASSERT_TRUE(peer.running());
    engine::LuaState lua;
    lua.PublishClasses();
    // Each entry is noted as key:change:source, which makes the order of the callbacks visible
    // too.
    lua.DoString(
        "got = {} Player = { OnValueChange = function(p, k, d, s) got[#got + 1] = k .. ':' .. d .. ':' .. s end }");
    // Captures the local Lua state by reference, so the slot must be emptied before this function
    // returns; ResetAll below does it.
    MirrorServices::callMethod.Fill([&](const std::string& func, const std::vector<engine::LuaValue>& args) {
        if (auto fn = lua.GetFunction(func)) fn.CallLogged(args);
    });
    MessageManagerHelper::Instance()->OnStart();
    auto& net = Net::Instance();
    auto op = net.Open("127.0.0.1", peer.port());
    // The connection makes progress only while Update is called, so the loop pumps it, sleeping 1
    // ms a round and giving up after 3000 rounds.
    for (int i = 0; i < 3000 && !op->done(); ++i) {
        net.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(net.Connected);
    ASSERT_TRUE(peer.WaitEvent("connected"));
    // The 64-bit values are given as strings, as protobuf's JSON form writes them.
    ASSERT_TRUE(peer.SendMessage(
        103, "PlayerValuesSync",
        {{"values", {{{"key", 8}, {"value", "1000"}}, {{"key", 9}, {"value", "-1"}}}}, {"source", 3}}));
    // Waits for key 9, the last entry of the message. An absent key reads 0, so a non-zero value
    // shows that the message has been applied.
    for (int i = 0; i < 3000 && Player::Self().GetValues().GetValue(9) == 0; ++i) {
        net.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    lua.DoString("result = table.concat(got, ',')");
    // Both keys start from 0, so the changes told equal the values sent, in the order of the
    // message.
    EXPECT_EQ(lua.GetPath("result").AsString(), "8:1000:3,9:-1:3");
    MessageManagerHelper::ResetInstance();
    PacketHandlerFactory::Clear();
    engine::Slots::ResetAll();
    Player::ResetMirror();
    Net::DestroyInstance();
}
