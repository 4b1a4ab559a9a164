// The navigation link mover: a link handed to the scripts once with its end lifted by the agent's base
// offset, held until the scripts end the move, then completed by the agent.

#include <gtest/gtest.h>

#include "actor/animation/AgentLinkMover.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"

namespace {

using engine::NavMeshAgent;
using engine::SceneObject;
using YarvGame::Runtime::AgentLinkMover;

// Puts an agent and a mover on one object, with Lua functions that record their calls in the
// global table calls. TearDown resets the world before the fixture's members are destroyed, so the
// Lua state is still alive at that point.
class LinkMoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        lua.PublishClasses();
        // moveAndEnd refers to the global mover, which is set at the end of SetUp. That works
        // because Lua looks up a global when the function runs.
        lua.DoString(R"lua(
            calls = {}
            owner = { name = "walker" }
            function move(self, target) calls[#calls + 1] = { self = self, x = target.x, y = target.y, z = target.z } end
            function moveAlone(target) calls[#calls + 1] = { x = target.x, y = target.y, z = target.z } end
            function count() return #calls end
            function moveAndEnd(self, target) calls[#calls + 1] = { x = target.x } mover:SetMovingEnd() end
        )lua");
        object = SceneObject::Create("Walker");
        agent = object->AddComponent<NavMeshAgent>();
        // One half is exact in binary, so the script can compare the lifted height with == 0.5.
        agent->baseOffset = 0.5f;
        mover = object->AddComponent<AgentLinkMover>();
        lua.SetGlobal("mover", engine::LuaObject(mover));
    }
    void TearDown() override { engine::World::Reset(); }
    void Frame() { engine::Player::Step(1.0f / 30); }
    int Calls() {
        // A failed or empty call gives -1, which no real count can equal.
        auto r = lua.GetFunction("count").Call({});
        return r && !r->empty() ? static_cast<int>((*r)[0].AsNumber()) : -1;
    }
    void Link() { agent->EnterOffMeshLink({{0, 0, 0}, {10, 0, 5}, true}); }

    engine::LuaState lua;
    SceneObject* object = nullptr;
    NavMeshAgent* agent = nullptr;
    AgentLinkMover* mover = nullptr;
};

TEST_F(LinkMoverTest, ALinkIsHandedOverOnceAndHeldUntilTheScriptsEndTheMove) {
    mover->SetLuaMoveFuncData(lua.GetTable("owner"), lua.GetFunction("move"));
    Frame();
    EXPECT_FALSE(agent->autoTraverseOffMeshLink) << "links are the scripts' from the first frame";
    // If this early end were remembered, the link entered next would finish at once and is_moving
    // would be false below.
    mover->SetMovingEnd();  // before any link: no lasting effect
    Link();
    Frame();
    EXPECT_TRUE(mover->is_moving);
    ASSERT_EQ(Calls(), 1);
    lua.DoString(R"lua(
        local c = calls[1]
        assert(c.self == owner, "the owner first")
        assert(c.x == 10 and c.y == 0.5 and c.z == 5, "the end lifted by the base offset")
    )lua");
    // The link stays open over these frames, so a mover that called the function per frame would
    // raise the count above 1.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Calls(), 1) << "once per link";
    EXPECT_TRUE(agent->isOnOffMeshLink());
    mover->SetMovingEnd();
    Frame();
    EXPECT_FALSE(agent->isOnOffMeshLink());
    EXPECT_EQ(agent->completedLinks(), 1);

    // With an empty owner the target becomes the first argument, which is why moveAlone takes no
    // self.
    mover->SetLuaMoveFuncData({}, lua.GetFunction("moveAlone"));
    Frame();
    Link();
    Frame();
    EXPECT_EQ(Calls(), 2);
    lua.DoString(R"lua(assert(calls[2].self == nil and calls[2].x == 10))lua");
}

// SetMovingEnd arrives here while the mover is still inside the script call, unlike the first
// test, where it comes between frames and the next frame completes the link.
TEST_F(LinkMoverTest, AFunctionThatEndsTheMoveItselfHasTheLinkCompletedAtOnce) {
    mover->SetLuaMoveFuncData(lua.GetTable("owner"), lua.GetFunction("moveAndEnd"));
    Frame();
    Link();
    Frame();
    EXPECT_EQ(Calls(), 1);
    EXPECT_FALSE(mover->is_moving);
    EXPECT_FALSE(agent->isOnOffMeshLink()) << "completed in the same step, without waiting a frame";
}

TEST_F(LinkMoverTest, DestroyedWhileMovingItLetsGoOfTheFunction) {
    mover->SetLuaMoveFuncData(lua.GetTable("owner"), lua.GetFunction("move"));
    Frame();
    Link();
    Frame();
    ASSERT_TRUE(mover->is_moving);
    // The replaced function is let go at once: the state holds it no longer.
    lua.DoString("weak = setmetatable({}, { __mode = 'v' }) weak[1] = move move = nil");
    // The global move is already nil, so the mover held the last strong reference. Replacing it in
    // mid-move must let the weak entry clear.
    mover->SetLuaMoveFuncData(lua.GetTable("owner"), lua.GetFunction("moveAlone"));
    // A second collection picks up what finalizers released during the first.
    lua.DoString("collectgarbage() collectgarbage() assert(weak[1] == nil, 'the replaced function is freed')");

    lua.DoString("weak[2] = moveAlone moveAlone = nil");
    // Immediate destruction makes the release happen before the next line checks for it.
    engine::DestroyImmediate(mover);
    lua.DoString("collectgarbage() collectgarbage() assert(weak[2] == nil, 'released with the component')");
}

}  // namespace
