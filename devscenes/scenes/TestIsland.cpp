#include "devscenes/scenes/TestIsland.h"

#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"

namespace YarvGame::DevScenes {

void TestIsland::SendIsleGM(const std::string& methodName, const std::vector<engine::LuaValue>& args) {
    LuaFramework::Util::CallMethod(kIslandModule, methodName, args);
}

namespace {

using engine::LuaValue;

// The scripts pass the command's arguments after its name, as many as it takes (up to eight); trailing nils
// are dropped, as a script function cannot tell them from missing ones.
void SendFromScript(TestIsland& island, const std::string& methodName, LuaValue a1, LuaValue a2, LuaValue a3,
                    LuaValue a4, LuaValue a5, LuaValue a6, LuaValue a7, LuaValue a8) {
    std::vector<LuaValue> args{std::move(a1), std::move(a2), std::move(a3), std::move(a4),
                               std::move(a5), std::move(a6), std::move(a7), std::move(a8)};
    while (!args.empty() && args.back().IsNil()) args.pop_back();
    island.SendIsleGM(methodName, args);
}

}  // namespace

YARV_LUA_PUBLISH(TestIsland) {
    engine::LuaClass<TestIsland>("TestIsland")
        .Field("MapId", &TestIsland::MapId)
        .Field("ShowCellPos", &TestIsland::ShowCellPos)
        .Method("SendIsleGM", &SendFromScript);
}

}  // namespace YarvGame::DevScenes
