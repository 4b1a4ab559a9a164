#pragma once
// Hands the off-mesh links of a navigation agent to the scripts: when the agent reaches a link, the script
// function hears where the link ends and moves the object itself; once it reports the move done, the agent
// finishes the link and walks on.

#include <memory>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Runtime {

class AgentLinkMover : public engine::Component {
public:
    engine::LuaFunction lua_move_func;
    engine::LuaTable mSelf;
    bool is_moving = false;

    // The function replaced is let go at once, not held until the script state closes.
    void SetLuaMoveFuncData(engine::LuaTable self, engine::LuaFunction func);
    void SetMovingEnd() { is_moving = false; }

    void Start() override;
    void OnDestroy() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AgentLinkMover>(*this); }

private:
    engine::Routine Main();
    engine::Routine MoveOnLink(engine::Handle<engine::NavMeshAgent> agent);
};

}  // namespace YarvGame::Runtime
