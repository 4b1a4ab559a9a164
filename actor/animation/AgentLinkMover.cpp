/*
 * Start launches one polling routine that runs for as long as the agent exists. On a link it
 * raises is_moving, makes a single script call and then waits frame by frame for that flag to
 * drop, so is_moving is the signal that joins the two sides: SetMovingEnd, a script write to the
 * field, or OnDestroy ends the wait. Only after that is the link completed and polling resumed.
 */
#include "actor/animation/AgentLinkMover.h"

#include <glm/vec3.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaMath.h"

namespace YarvGame::Runtime {

void AgentLinkMover::SetLuaMoveFuncData(engine::LuaTable self, engine::LuaFunction func) {
    mSelf = std::move(self);
    lua_move_func = std::move(func);
}

void AgentLinkMover::Start() { StartRoutine(Main()); }

void AgentLinkMover::OnDestroy() {
    lua_move_func.Reset();
    is_moving = false;
}

engine::Routine AgentLinkMover::Main() {
    engine::Handle<engine::NavMeshAgent> agent(sceneObject()->GetComponent<engine::NavMeshAgent>());
    if (!agent) {
        engine::Log::Error("[AgentLinkMover] no navigation agent on " + sceneObject()->name());
        co_return;
    }
    // With automatic traversal left on, the agent would cross the link by itself and compete with
    // the script's movement.
    agent->autoTraverseOffMeshLink = false;
    for (;;) {
        if (!agent) co_return;
        if (agent->isOnOffMeshLink()) {
            // Raised before the script is called, so a function that finishes at once and calls
            // SetMovingEnd from inside the call is not overwritten.
            is_moving = true;
            co_await MoveOnLink(agent);
            // The agent can disappear during the frames spent waiting, so the handle is tested
            // again.
            if (!agent) co_return;
            agent->CompleteOffMeshLink();
        }
        co_await engine::NextFrame();
    }
}

engine::Routine AgentLinkMover::MoveOnLink(engine::Handle<engine::NavMeshAgent> agent) {
    // The end point is lifted by the agent's base offset: an end at height 2 with an offset of 0.5
    // gives a target at height 2.5.
    const glm::vec3 target = agent->currentOffMeshLinkData().endPos + glm::vec3(0, 1, 0) * agent->baseOffset;
    if (lua_move_func) {
        const engine::LuaValue where =
            engine::LuaValue::FromPusher([target](lua_State* L) { engine::LuaPush(L, target); });
        if (mSelf)
            lua_move_func.CallLogged({engine::LuaValue(mSelf), where});
        else
            lua_move_func.CallLogged({where});
    }
    while (is_moving) co_await engine::NextFrame();
}

}  // namespace YarvGame::Runtime

YARV_LUA_PUBLISH(AgentLinkMover) {
    using YarvGame::Runtime::AgentLinkMover;
    engine::LuaClass<AgentLinkMover>("AgentLinkMover")
        .Base<engine::Component>()
        .Method("SetLuaMoveFuncData", &AgentLinkMover::SetLuaMoveFuncData)
        .Method("SetMovingEnd", &AgentLinkMover::SetMovingEnd)
        .Field("lua_move_func", &AgentLinkMover::lua_move_func)
        .Field("mSelf", &AgentLinkMover::mSelf)
        .Field("is_moving", &AgentLinkMover::is_moving);
}
