#include "platform/devscenes/TestIsland.h"

#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"

namespace YarvGame::DevScenes {

void TestIsland::SendIsleGM(const std::string& methodName, const std::vector<engine::LuaValue>& args) {
    LuaFramework::Util::CallMethod(kIslandModule, methodName, args);
}

// The scripts pass the command's arguments as one list: island:SendIsleGM("Name", {1, "a"}).
YARV_LUA_PUBLISH(TestIsland) {
    engine::LuaClass<TestIsland>("TestIsland")
        .Field("MapId", &TestIsland::MapId)
        .Field("ShowCellPos", &TestIsland::ShowCellPos)
        .Method("SendIsleGM", &TestIsland::SendIsleGM);
}

}  // namespace YarvGame::DevScenes
