// The host/ rows of the reachability check (Rows.h).

#include <gtest/gtest.h>

#include "host/components/AssetHolder.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows HostComponentRows() {
    using YarvGame::Components::AssetHolder;
    return {
        {.type = "AssetHolder",
         .fields = {{"Asset", R"([{"$asset": "Names"}, {"$asset": "Kinds"}])",
                     [](engine::Component& c, engine::SceneObject&) {
                         auto& holder = static_cast<AssetHolder&>(c);
                         ASSERT_EQ(holder.Asset.size(), 2u);
                         ASSERT_NE(holder.Asset[0].Get(), nullptr);
                         EXPECT_EQ(holder.Asset[0]->name(), "Names");
                         EXPECT_EQ(holder.GetAssetByName("Kinds"), holder.Asset[1].Get());
                     }}},
         .assets = R"([{"type": "ConfigurableEnum", "name": "Names", "fields": {"EnumName": "A"}},
                       {"type": "ConfigurableEnum", "name": "Kinds", "fields": {"EnumName": "B"}}])"},
    };
}

ScriptRows HostScriptRows() {
    return {
        {"LuaFramework.GameManager",
         {"Init", "LuaOK", "GetGameModule", "GetLogicFrame", "GetBattleLogicFrame", "SetTimeScale", "GetTimeScale",
          "CanQuitGame", "LoicFrameTime", "ExecuteFrameTime", "forbidQuitGame", "OnReseting", "OnClearCache"}},
        {"LuaFramework.GameModule", {}},
        {"LuaFramework.LuaManager",
         {"InitStart", "DoFile", "Require", "DoString", "CallFunction", "LuaGC", "AttachProfiler", "Close", "Lua"}},
        {"LuaFramework.LuaBehaviour",
         {"Inject", "AddClick", "RemoveClick", "RemoveValueChange", "ClearClick", "AddLongClick", "AddValueChange",
          "AddEndEdit", "RemoveEndEdit", "AddSortingLayerChangedListener", "RemoveSortingLayerChangedListener",
          "OnSortingLayerChanged", "onLuaBehavDestroy", "AutoInject", "InjectAllLuaBehaviours", "Fields", "Interval",
          "onPanelSortingLayerChanged"}},
        {"CDUnit", {"Trigger", "Reset", "IsInCountDown", "Interval"}},
        {"DelayLuaFun", {"LastTriggerTime", "LastToggleTime"}},
        {"LuaPlayer",
         {"Id", "Role", "NickName", "GuildId", "AutoGraph", "CreateTime", "SetRole", "SetNickName", "SetAutoGraph",
          "SetGuildId", "GetValue", "GetVar", "GetMyGuild", "CallServerScript"}},
        {"LuaGuild",
         {"Id", "Name", "GetDeclaration", "SetName", "SetDeclaration", "SetJoinLvlLimit", "GetJionLvlLimit",
          "GetIsNeedApprove", "GetFlag", "GetVar", "GetValue", "Clear"}},
    };
}

}  // namespace reachable
