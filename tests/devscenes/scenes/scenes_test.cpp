// The test scenes that start the game, chain timelines and drive the dialogue scripts, on a frame with
// fixture scripts.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DevScenesFixture.h"
#include "actor/core/ActorCtrl.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Graphic.h"
#include "devscenes/scenes/DialogueSceneTest.h"
#include "devscenes/scenes/TMLPlayer.h"
#include "devscenes/scenes/TestGame.h"
#include "devscenes/scenes/TestIsland.h"
#include "tests/support/ScriptSurface.h"
#include "timeline/player/YarvTimelineCtrl.h"

using namespace YarvGame::DevScenes;
using devscenestest::DevScenesTest;
using LuaFramework::GameManager;

namespace {

// Each stub appends to Entered, so the string tells both which entrance was called and how often.
// Main does nothing, which leaves it to the test to set the ready flag.
constexpr const char* kEnterScripts = R"(
    Entered = ""
    EnterGame = {}
    function EnterGame.AdventureEnter() Entered = Entered .. "adventure;" end
    function EnterGame.BattleEnter() Entered = Entered .. "battle;" end
    function Main() end)";

TEST_F(DevScenesTest, TestGameEntersItsSceneAtTheFirstHalfSecondCheckAfterTheGameIsReady) {
    struct Case {
        int scene;
        const char* entered;
    };
    for (const Case& c : {Case{1, "battle;"}, Case{0, "adventure;"}, Case{2, ""}}) {
        SCOPED_TRACE(c.scene);
        // SetUp ran once for the three cases, so each case clears the world and managers itself.
        // Clean leaves `loader` and `scripts` alone, and StartScripts can use them again.
        Clean();
        engine::ScopedLogCapture log;
        StartScripts(kEnterScripts);
        auto* game = engine::SceneObject::Create("Test")->AddComponent<TestGame>();
        game->Scene = static_cast<TestScene>(c.scene);
        for (int i = 0; i < 12; ++i) Frame();  // 1.2 s: the scripts never said they are ready
        // StartScripts adds just the Lua manager, so the game manager expected here has to come
        // from starting TestGame.
        ASSERT_NE(LuaFramework::AppFacade::Instance().GetManager<GameManager>("GameManager"), nullptr);
        EXPECT_TRUE(log->Contains("[InitAsync]")) << "the game manager was initialised";
        EXPECT_EQ(Global("Entered").AsString(), "");

        GameManager::initialize = true;
        // The routine sleeps half a second between checks: the call comes within the next 0.5 s, not at once.
        int frames = 0;
        // Six frames of 0.1 s outlast one half-second pause. Scene 2 calls no entrance, so its
        // loop runs to the limit; for the other two the call must come within 1 to 5 frames. The
        // exact frame is left open, as it depends on where in its pause the routine was when the
        // flag was set.
        while (Global("Entered").AsString().empty() && frames < 6) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(Global("Entered").AsString(), c.entered);
        if (c.scene != 2) {
            EXPECT_GE(frames, 1);
            EXPECT_LE(frames, 5);
        }
        // Twenty frames are 2 s, enough for several more checks. A routine still running would
        // turn "battle;" into "battle;battle;".
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(Global("Entered").AsString(), c.entered) << "called once, then the routine ended";
    }
}

class TMLPlayerTest : public DevScenesTest {
protected:
    // An object with a one-second timeline on its player.
    YarvTimeline::YarvTimelineCtrl* Timeline(const std::string& name) {
        // The director gets its asset before the controller is added. At a length of 1 s, the
        // tests' _ManualUpdate(2.0f) is sure to run past the end.
        engine::SceneObject* object = engine::SceneObject::Create(name);
        engine::TimelineBuilder b(name);
        b.Duration(1.0);
        object->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(b.Build());
        return object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
    }
    // A chain player whose fields are set before it wakes, as a scene's are.
    TMLPlayer* Player(std::vector<engine::Handle<engine::SceneObject>> sequence) {
        engine::SceneObject* object = engine::SceneObject::Create("TMLPlayer");
        object->SetActive(false);
        auto* player = object->AddComponent<TMLPlayer>();
        player->sequence = std::move(sequence);
        player->ownerActor = owner;
        player->targetActor = target;
        player->actors = {engine::Handle<engine::SceneObject>(extra)};
        object->SetActive(true);
        return player;
    }
    void SetUp() override {
        // The base set-up comes first because it resets the world, which would otherwise take the
        // actors made below with it.
        DevScenesTest::SetUp();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        owner = engine::SceneObject::Create("Owner");
        ownerCtrl = owner->AddComponent<YarvGame::Actor::ActorCtrl>();
        target = engine::SceneObject::Create("Target");
        targetCtrl = target->AddComponent<YarvGame::Actor::ActorCtrl>();
        // Both actors start with the same force, neither 1 nor 2, so the values set when the chain
        // plays are seen as changes.
        ownerCtrl->forceId_ = 5;
        targetCtrl->forceId_ = 5;
        extra = engine::SceneObject::Create("Extra");
    }
    void TearDown() override {
        // The world is cleared first and the timeline statics after it, so whatever the timelines
        // leave there while being destroyed goes too.
        DevScenesTest::TearDown();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    engine::SceneObject* owner = nullptr;
    engine::SceneObject* target = nullptr;
    engine::SceneObject* extra = nullptr;
    YarvGame::Actor::ActorCtrl* ownerCtrl = nullptr;
    YarvGame::Actor::ActorCtrl* targetCtrl = nullptr;
};

TEST_F(TMLPlayerTest, AFaultyEntryIsNamedByItsPlaceAndAnEmptySequenceFailsSilently) {
    auto* good = Timeline("Good");
    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    struct Case {
        std::vector<engine::Handle<engine::SceneObject>> sequence;
        bool valid;
        const char* line;
    };
    // Places in the message count from 1: a bad entry at index 1 is reported as 第2个. An object
    // without a timeline and an empty handle give the same message. The empty sequence is invalid
    // too but logs no error, so `valid` is the sole sign of it.
    const Case cases[] = {
        {{engine::Handle<engine::SceneObject>(bare)}, false, "第1个TML制作不规范或者为空"},
        {{engine::Handle<engine::SceneObject>(good->sceneObject()), engine::Handle<engine::SceneObject>()},
         false,
         "第2个TML制作不规范或者为空"},
        {{}, false, nullptr},
        {{engine::Handle<engine::SceneObject>(good->sceneObject())}, true, nullptr},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        // The chain is checked when the player wakes, so the verdict and the message are there
        // without a frame.
        TMLPlayer* player = Player(c.sequence);
        EXPECT_EQ(player->valid(), c.valid);
        if (c.line) {
            EXPECT_TRUE(log->Contains(c.line));
        } else {
            EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
        }
        // Removed at once so that the valid player of the last case is gone before P is pressed
        // below; it would otherwise start the good timeline.
        engine::DestroyImmediate(player->sceneObject());
    }
    // An invalid chain ignores the key.
    Player({engine::Handle<engine::SceneObject>(bare)});
    engine::Input::PressKey(engine::KeyCode::P);
    Frame();
    EXPECT_FALSE(good->IsPlaying());
}

TEST_F(TMLPlayerTest, PPlaysTheTimelinesInOrderWithTheActorsHandedOverAndAPlayingOneStoppedFirst) {
    YarvTimeline::YarvTimelineCtrl* timelines[] = {Timeline("A"), Timeline("B"), Timeline("C")};
    // C is the last link of the chain and is already playing, so the start of the chain has to
    // stop it before A plays.
    timelines[2]->Play();
    int earlierStops = 0;
    timelines[2]->Stopped.Add(engine::Event<>::Handler::Of([&] { ++earlierStops; }));
    Player({engine::Handle<engine::SceneObject>(timelines[0]->sceneObject()),
            engine::Handle<engine::SceneObject>(timelines[1]->sceneObject()),
            engine::Handle<engine::SceneObject>(timelines[2]->sceneObject())});
    Frame();
    EXPECT_TRUE(timelines[2]->IsPlaying()) << "nothing plays before the key";

    engine::Input::PressKey(engine::KeyCode::P);
    Frame();
    EXPECT_EQ(ownerCtrl->forceId_, 1);
    EXPECT_EQ(targetCtrl->forceId_, 2);
    EXPECT_EQ(earlierStops, 1) << "the timeline already playing was stopped";
    for (auto* timeline : timelines) {
        EXPECT_EQ(timeline->ownerActor.Get(), owner);
        EXPECT_EQ(timeline->targetActor.Get(), target);
        ASSERT_EQ(timeline->actors.size(), 1u);
        EXPECT_EQ(timeline->actors[0].Get(), extra);
    }
    // One digit per timeline in the order A, B, C: "010" means that B alone is playing.
    const auto playing = [&] {
        std::string out;
        for (auto* timeline : timelines) out += timeline->IsPlaying() ? "1" : "0";
        return out;
    };
    EXPECT_EQ(playing(), "100");
    // Two seconds on a one-second timeline reach its end, and its stop starts the next one inside
    // this same call. That is why the state is checked without a frame between.
    timelines[0]->_ManualUpdate(2.0f);
    EXPECT_EQ(playing(), "010");
    timelines[1]->_ManualUpdate(2.0f);
    EXPECT_EQ(playing(), "001");
    timelines[2]->_ManualUpdate(2.0f);
    EXPECT_EQ(playing(), "000");

    // P in the middle of the chain starts it again from the first, without playing the rest on the way.
    engine::Input::PressKey(engine::KeyCode::P);
    Frame();
    timelines[0]->_ManualUpdate(2.0f);
    EXPECT_EQ(playing(), "010");
    // Shared: the handler outlives the test's frame, as the third never plays again.
    auto thirdStops = std::make_shared<int>(0);
    timelines[2]->Stopped.Add(engine::Event<>::Handler::Of([thirdStops] { ++*thirdStops; }));
    // B is playing at this press. Stopping it raises the same event as its natural end, and that
    // event must not start C: the result has to be "100" and C's counter has to stay 0.
    engine::Input::PressKey(engine::KeyCode::P);
    Frame();
    EXPECT_EQ(playing(), "100");
    EXPECT_EQ(*thirdStops, 0) << "the second's stop belonged to the earlier play";
    // After the restart A's end still leads to B, so dropping the earlier play did not cut the
    // link for the new one.
    timelines[0]->_ManualUpdate(2.0f);
    EXPECT_EQ(playing(), "010");
}

TEST_F(DevScenesTest, TheIslandScriptsReadAndChangeItsSettingsAndSendCommandsToTheirModule) {
    // An empty answer means that the three names were found on the class as scripts see it.
    EXPECT_EQ(testsupport::CheckSurface(R"({{"TestIsland", {"MapId", "ShowCellPos", "SendIsleGM"}}})"), "");
    // The stub records select("#", ...), which counts nil arguments as well, so the test can see
    // how many values really arrived.
    StartScripts(R"(
        Sent = ""
        GL_Island = {}
        function GL_Island.Teleport(...)
            local x, name = ...
            Sent = Sent .. select("#", ...) .. ":" .. tostring(x) .. ":" .. tostring(name) .. ";"
        end
        function Main() end)");
    auto* island = engine::SceneObject::Create("Island")->AddComponent<TestIsland>();
    EXPECT_EQ(island->MapId, 1);
    engine::LuaState* lua = LuaFramework::LuaManager::Find()->Lua();
    // The push leaves the object on the Lua stack and lua_setglobal takes it off again, so the
    // stack ends at its former height.
    engine::LuaPush(lua->L(), island);
    lua_setglobal(lua->L(), "island");
    // The second call passes nil, "west" and nil, of which two arrive: the nil before "west" keeps
    // its place and the one at the end is dropped, giving "2:nil:west". The last call names no
    // function of GL_Island; it adds nothing to Sent and raises no error.
    lua->DoString(R"(
        before = island.MapId
        island.MapId = 7
        island.ShowCellPos = true
        island:SendIsleGM("Teleport", 3, "east")
        island:SendIsleGM("Teleport", nil, "west", nil)
        island:SendIsleGM("NoSuchCommand"))",
                  "island");
    EXPECT_EQ(lua->GetPath("before").AsNumber(), 1);
    EXPECT_EQ(island->MapId, 7);
    EXPECT_TRUE(island->ShowCellPos);
    EXPECT_EQ(lua->GetPath("Sent").AsString(), "2:3:east;2:nil:west;") << "a nil between arguments stays";
}

// AddActorCSharp writes down the type and value of each argument, so a number passed as text would
// be noticed. os.exit is replaced by a recorder: if a name broke out of its string, "exit;" would
// appear in Calls and the test run would not end.
constexpr const char* kDialogueScripts = R"(
    Calls = ""
    DialogMgr = {}
    function DialogMgr:Play(id) Calls = Calls .. "Play(" .. tostring(id) .. ");" end
    RTManager = {}
    function RTManager:AddActorCSharp(...)
        local n, args, parts = select("#", ...), {...}, {}
        for i = 1, n do parts[i] = type(args[i]) .. ":" .. tostring(args[i]) end
        Calls = Calls .. "Add(" .. table.concat(parts, ",") .. ");"
    end
    os.exit = function() Calls = Calls .. "exit;" end
    function Main() end)";

// The title row shared by both tables; the cells of the rows below follow this order.
constexpr const char* kTitles =
    R"(["id", "prefab", "drama_offset_x", "drama_offset_y", "drama_offset_angle", "drama_model_scale"])";

class DialogueTest : public DevScenesTest {
protected:
    void SetUp() override {
        DevScenesTest::SetUp();
        StartScripts(kDialogueScripts);
        loader->templates["RTCommon"] = engine::SceneObject::CreateTemplate("RTCommon");
        // The ids lie on both sides of the limits. Role 1 is taken and 150 is not, as roles stop
        // below 100.
        loader->tables["normal/Role"] = std::string("[") + kTitles +
                                        R"(, [1, "hero_a", 0.5, -1, [10, 20, 30, 40, 50], 1.2],
                                             [150, "role_too_high", 0, 0, [0, 0, 0, 0, 0], 1]])";
        // Units 1003 and 9999 are the first and last ids taken, with 1002 and 10000 just outside.
        // The angle column holds five cells, one for each position.
        loader->tables["normal/Unit"] = std::string("[") + kTitles +
                                        R"(, [1002, "unit_too_low", 0, 0, [0, 0, 0, 0, 0], 1],
                                             [1003, "a\")os.exit()--", 1, 2, [1, 2, 3, 4, 5], 0.8],
                                             [9999, "unit_last", 0, 0, [9, 9, 9, 9, 9], 1],
                                             [10000, "unit_too_high", 0, 0, [0, 0, 0, 0, 0], 1]])";
    }
    // Brings the scene to the point where its tools can be used, checking both sides of the ready
    // flag: before it no template is requested and nothing is drawn, and one frame after it the
    // template and the Lua manager are there. Tests that click must start from here.
    DialogueSceneTest* Ready() {
        auto* test = engine::SceneObject::Create("Dialogue")->AddComponent<DialogueSceneTest>();
        Frame();
        EXPECT_FALSE(test->templateArrived()) << "nothing is asked before the game manager is ready";
        engine::Gui::RunPass();
        EXPECT_TRUE(engine::Gui::Drawn().empty()) << "nothing is drawn before the scripts were taken";
        GameManager::initialize = true;
        Frame();
        EXPECT_TRUE(test->templateArrived());
        EXPECT_EQ(test->luaManager(), LuaFramework::LuaManager::Find());
        return test;
    }
    static void Click(const std::string& caption) {
        // A click is merely noted until a pass runs, so the pass belongs to it.
        engine::Gui::Click(caption);
        engine::Gui::RunPass();
    }
    static std::vector<std::string> Texts() {
        // Runs a fresh pass, so the texts show the state after the last click and not the pass
        // that handled it.
        engine::Gui::RunPass();
        std::vector<std::string> out;
        for (const auto& control : engine::Gui::Drawn()) out.push_back(control.text);
        return out;
    }
    static std::string Calls() { return Global("Calls").AsString(); }
};

TEST_F(DialogueTest, TheModelToolWalksTheTablesRowsAndShowsOneAsOneStringWhateverItsName) {
    DialogueSceneTest* test = Ready();
    // More frames after the template has arrived, so that a request repeated per frame would raise
    // the count above 1.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(YarvGame::ResourceModule::PreloadDict().at("RTCommon").count, 1) << "the template is asked for once";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"看效果", "调模型"}));

    engine::ScopedLogCapture log;
    // Choosing this mode does three things at once: it plays dialogue 1, builds the list of models
    // from both tables and selects the first of them.
    Click("调模型");
    EXPECT_EQ(test->testMode, DialogTestMode::Debug);
    EXPECT_EQ(Calls(), "Play(1);");
    std::vector<std::string> prefabs;
    for (const DialogActor& actor : test->actorList) prefabs.push_back(actor.prefab);
    EXPECT_EQ(prefabs, (std::vector<std::string>{"hero_a", "a\")os.exit()--", "unit_last"}))
        << "roles below 100, units from ActorIDMin to ActorIDMax - 1";
    EXPECT_TRUE(log->Contains("[DialogueSceneTest] 3 models"));
    EXPECT_EQ(test->actorName, "hero_a");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"当前位置：1", "当前模型：hero_a", "上一位置", "下一位置", "上一模型",
                                                 "下一模型", "显示"}));

    // Positions clamp at 1 and 5, the models at both ends of the list.
    Click("上一位置");
    EXPECT_EQ(test->curPosId, 1);
    // Six clicks from position 1 would lead to 7; the position stops at 5.
    for (int i = 0; i < 6; ++i) Click("下一位置");
    EXPECT_EQ(test->curPosId, 5);
    Click("上一模型");
    EXPECT_EQ(test->curActorIndex, 0);
    Click("下一模型");
    EXPECT_EQ(test->actorName, "a\")os.exit()--");

    // Shows unit 1003 at position 5. The first 5 in the call is the position, then come the
    // offsets 1 and 2; the second 5 is the fifth cell of [1,2,3,4,5], picked by that position, and
    // 0.8 is the scale.
    Click("显示");
    EXPECT_EQ(Calls(),
              "Play(1);Add(number:1,string:a\")os.exit()--,number:5,number:1,number:2,number:0,number:0,"
              "number:5,number:0,number:0.8);")
        << "the name reaches the script as that one string; the cells as numbers";
    // The log holds the command as Lua source, so the quote in the name still has its backslash
    // here, while the script above received it without.
    EXPECT_TRUE(log->Contains(R"(RTManager:AddActorCSharp(1,"a\")os.exit()--",5,1,2,0,0,5,0,0.8))"))
        << "the command is logged before it runs";

    // Four clicks from index 1 would lead to 5; the index stops at 2, the last of three models.
    for (int i = 0; i < 4; ++i) Click("下一模型");
    EXPECT_EQ(test->actorName, "unit_last");
    EXPECT_EQ(test->curActorIndex, 2);
}

TEST_F(DialogueTest, ThePreviewPlaysTheTypedIdOrTheFirstDialogueForText) {
    DialogueSceneTest* test = Ready();
    Click("看效果");
    EXPECT_EQ(test->testMode, DialogTestMode::Preview);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"请输入对话id", "1", "Play"}));
    struct Case {
        std::string typed;
        std::string call;
    };
    // The whole text has to be a number. "7 " ends in a space and so counts as text, which plays
    // dialogue 1, as "abc" and the empty field do.
    for (const Case& c :
         {Case{"abc", "Play(1);"}, Case{"42", "Play(42);"}, Case{"", "Play(1);"}, Case{"7 ", "Play(1);"}}) {
        SCOPED_TRACE(c.typed);
        // Emptied for each case, so the comparison sees one click and nothing from the case
        // before.
        LuaFramework::LuaManager::Find()->DoString("Calls = ''");
        // The typed text reaches the field in the next pass, so a pass is run before Play is
        // clicked.
        engine::Gui::Type(0, c.typed);
        engine::Gui::RunPass();
        Click("Play");
        EXPECT_EQ(Calls(), c.call);
    }
    engine::Gui::Type(0, std::string(30, '9'));
    engine::Gui::RunPass();
    EXPECT_EQ(test->stringToEdit, std::string(25, '9')) << "the field holds at most 25 characters";
}

TEST_F(DialogueTest, TheDebugModeCoversTheDramaPanelWithOneTransparentBlockPlacedLast) {
    DialogueSceneTest* test = Ready();
    engine::SceneObject* panel = engine::SceneObject::Create("UI_Drama_Panel");
    panel->AddComponent<engine::RectTransform>();
    // Gives the panel a child of its own, without which being placed last would prove nothing.
    engine::SceneObject::Create("Dialog", panel->transform())->AddComponent<engine::RectTransform>();
    Frame();
    EXPECT_EQ(engine::SceneObject::Find("drama_block_image"), nullptr) << "only in the debug mode";

    test->testMode = DialogTestMode::Debug;
    // The second frame shows that the block is not made again: the panel must end with two
    // children, the dialog and one block.
    Frame();
    Frame();
    engine::SceneObject* block = engine::SceneObject::Find("drama_block_image");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->transform()->parent(), panel->transform());
    ASSERT_EQ(panel->transform()->childCount(), 2u);
    EXPECT_EQ(panel->transform()->GetChild(1), block->transform()) << "placed last, over the panel's contents";
    auto* rect = engine::RectTransform::Of(block);
    // Anchors from 0 to 1 with no extra size stretch the block over the whole panel, whatever the
    // panel's size.
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(0.0f));
    auto* image = block->GetComponent<engine::UiImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->color.a, 0.0f);
}

TEST(DialogueEscape, ATextStaysOneLuaStringWhateverItHolds) {
    engine::LuaState lua;
    // These hold what would end or bend a quoted Lua string: a quote, a line break, a zero byte,
    // and a backslash at the very end, which unescaped would swallow the closing quote. The text
    // with the zero byte is built with its length, 4 + 1 + 4 = 9, because a plain literal would be
    // cut at the zero.
    const std::string texts[] = {"plain",         "a\")os.exit()--", "back\\slash\\",
                                 "line\nbreak\r", "tab\tnul",        std::string("zero\0byte", 9),
                                 "中文名"};
    for (const std::string& text : texts) {
        // Lua's own parser reads the text back, so the test compares the resulting value and
        // leaves the form of the escapes open.
        lua.DoString("got = \"" + DialogueSceneTest::EscapeLuaString(text) + "\"", "escape");
        EXPECT_EQ(lua.GetPath("got").AsString(), text);
    }
}

}  // namespace
