#pragma once
// The island test scene's settings, which its scripts read and change, and its way of sending the island's
// developer commands to the scripts' island module.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"

namespace YarvGame::DevScenes {

class TestIsland : public engine::Component {
public:
    static constexpr const char* kIslandModule = "GL_Island";

    int32_t MapId = 1;
    bool ShowCellPos = false;

    // Calls GL_Island.<methodName>(args...); nothing happens without the scripts or that function.
    void SendIsleGM(const std::string& methodName, const std::vector<engine::LuaValue>& args);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestIsland>(*this); }
};

}  // namespace YarvGame::DevScenes
