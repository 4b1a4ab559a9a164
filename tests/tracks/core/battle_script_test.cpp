// The battle tracks' calls reach the scripts' "Battle" table when the runtime hands them to the script host.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "tests/support/ScriptFiles.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "tests/tracks/core/TrackFixture.h"

namespace trackstest {
namespace {

using Scripts = testsupport::ScriptFiles;

// Runs the timeline against a real script host, with a small script standing in for the battle
// interface, so the whole way from track to Lua function is covered.
class BattleScriptTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        LuaFramework::AppFacade::ResetInstance();
        scripts = std::make_shared<Scripts>();
        // Each call is kept as its short name and arguments joined by commas. Counting with
        // select('#') keeps nil arguments, which the length operator on a table could lose.
        scripts->files["Main"] = R"(
            Battle = { seen = {} }
            local function note(...)
                local parts = {}
                for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end
                Battle.seen[#Battle.seen + 1] = table.concat(parts, ",")
            end
            function Battle.ShowHpBar(...) note("hp", ...) end
            function Battle.ShowPet(...) note("pet", ...) end
            function Battle.ShowRole(...) note("role", ...) end
            function Battle.Seen() return table.concat(Battle.seen, ";") end
            function Main() end)";
        // Has to be in place before InitStart, so that the manager starts with the script above.
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        engine::SceneObject::Create("GameManager");
        LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager")->InitStart();
        // The runtime passes the function first and the module second, while CallMethod takes them
        // the other way round.
        runtime().forward = [](const std::string& function, const std::string& module,
                               const std::vector<engine::LuaValue>& values) {
            LuaFramework::Util::CallMethod(module, function, values);
        };
    }
    void TearDown() override {
        // Objects go before the facade and the script source; those two are process-wide and would
        // otherwise carry over into later tests.
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        TrackTest::TearDown();
    }
    // An empty string means the table answered but noted no call; "<no call>" means the question
    // itself failed.
    static std::string Seen() {
        auto r = LuaFramework::Util::CallMethod("Battle", "Seen");
        return r && !r->empty() ? (*r)[0].AsString() : "<no call>";
    }
    std::shared_ptr<Scripts> scripts;
};

TEST_F(BattleScriptTest, HealthBarAndPetCallsArriveWithTheirArgumentsInOrder) {
    engine::TimelineBuilder b("t");
    b.Track("YarvHideHPBarTrack", "bars").Clip("YarvHideHPBarClip", 0, 1, "YarvHideHPBarData", {{"hideSelection", 3}});
    b.Track("YarvHidePetsTrack", "pets").Clip("YarvHidePetsClip", 0, 1, "YarvHidePetsData", {{"HideType", 7}});
    Make(b.Duration(2));
    // Walks over pointers to controller members, making the owner force 2 and the target force 1,
    // both with formation 3.
    for (auto [field, force] : {std::pair{&YarvTimeline::YarvTimelineCtrl::ownerActor, 2},
                                std::pair{&YarvTimeline::YarvTimelineCtrl::targetActor, 1}}) {
        engine::SceneObject* o = engine::SceneObject::Create(force == 2 ? "Owner" : "Target");
        auto* actor = o->AddComponent<YarvTimeline::DefaultActor>();
        actor->SetForceId(force);
        actor->SetFormationId(3);
        ctrl->*field = engine::Handle<engine::SceneObject>(o);
    }
    ctrl->Play();
    At(1.5);
    // Entry and leave each give one call per track, in track order, and the flag that is false on
    // entry is true on leave. With `HideType` 7 the second track reaches ShowRole, not ShowPet.
    EXPECT_EQ(Seen(), "hp,2,3,false,true;role,2,false;hp,2,3,true,true;role,2,true");
}

}  // namespace
}  // namespace trackstest
