/*
 * Publishes one setter to the Lua scripts, which writes the given flag straight into a static
 * field of temporal anti-aliasing.
 */
#include "render/decals/RenderingTool.h"

#include "engine/render/SystemInfo.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Rendering {

void RenderingTool::SetCityActorIsMoving(bool moving) { engine::TemporalAntiAliasing::actorIsMoving = moving; }

YARV_LUA_PUBLISH(RenderingTool) {
    engine::LuaClass<RenderingTool>("YarvGame.Rendering.RenderingTool")
        .Static("SetCityActorIsMoving", &RenderingTool::SetCityActorIsMoving);
}

}  // namespace YarvGame::Rendering
