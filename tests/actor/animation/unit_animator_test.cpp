/*
 * Tests the manager that plays an actor's animations through the animator on its "Model" child.
 * Names found in a configured table are played by setting the integer parameter "Default" and
 * letting the animator's transitions act, while other names are cross-faded to directly. The table
 * is read through the resource module and shared by all managers, so the fixture puts a loader
 * with its own table in place before a manager is built. The remaining tests cover stopping, speed
 * and pause, sampling, faulty tables and an actor without a model.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actor/animation/UnitAnimatorMgr.h"
#include "assets/resource/IResourceLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

using namespace YarvGame::Actor;

// Serves the default-state table, and counts how often it is asked for it.
class TableLoader : public YarvGame::IResourceLoader {
public:
    explicit TableLoader(std::string table) : table_(std::move(table)) {}
    void LoadPrefabAsync(const std::string&, std::function<void(engine::Object*)> done, const std::string&) override {
        done(nullptr);
    }
    engine::SceneObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
    void ReleaseResource(const std::string&, const std::string&, bool) override {}
    void LoadVideoClipAsync(const std::string&, std::function<void(engine::Object*)> done) override { done(nullptr); }
    std::optional<std::string> LoadConfigString(const std::string& file, const std::string& ext) override {
        // Other files are refused before the counter, so reads counts requests for this table
        // alone.
        if (file != "normal/BattleDefaultState" || ext != ".json") return std::nullopt;
        ++reads;
        return table_;
    }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string&) override { return {}; }
    std::string ConfigVariantName() const override { return "main"; }
    std::string LanguageVariantName() const override { return ""; }
    bool CheckAndListenLoadFinish(std::function<void()>) override { return false; }
    int reads = 0;

private:
    std::string table_;
};

// The first row names the columns. The row with an empty name is dropped, and the second STUN
// replaces the value of the first but keeps its place, giving IDLE 0, DIE 1, STUN 3.
constexpr const char* kTable = R"([["stateName","stateValue"],["IDLE",0],["DIE",1],["STUN",2],["",9],["STUN",3]])";

class UnitAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { Load(kTable); }
    void TearDown() override {
        YarvGame::ResourceModule::SetLoader(nullptr);
        engine::World::Reset();
    }
    // Can be called again in the middle of a test: the next manager then reads the new table, and
    // reads starts at 0 with the new loader. The world reset destroys the earlier objects, so
    // managers built on the old root should not be used afterwards.
    void Load(const std::string& table) {
        engine::World::Reset();
        loader = std::make_shared<TableLoader>(table);
        YarvGame::ResourceModule::SetLoader(loader);
        root = engine::SceneObject::Create("r");
        auto* model = engine::SceneObject::Create("Model", root->transform());
        animator = model->AddComponent<engine::Animator>();
        animator->AddLayer("Base");
        animator->AddLayer("Action");
        // The states go on layer 1, "Action", which is also the layer the tests query. Skill_01 is
        // missing from the table on purpose, to take the direct path.
        for (const char* s : {"IDLE", "DIE", "STUN", "Skill_01"}) animator->AddState(1, {s, s, 1.0f, true});
        animator->AddParameter("Default", engine::AnimatorControllerParameterType::Int);
        animator->AddIntTransition(1, "Default", 0, "IDLE");
        animator->AddIntTransition(1, "Default", 1, "DIE");
        // The value is 3, not 2, to match the later STUN row.
        animator->AddIntTransition(1, "Default", 3, "STUN");
    }

    engine::ScopedLogCapture log;
    std::shared_ptr<TableLoader> loader;
    engine::SceneObject* root = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(UnitAnimatorTest, TheTableIsReadOnceInRowOrderWithLaterRowsWinning) {
    UnitAnimatorMgr a(root), b(root);
    // Two managers, one request: the second uses what the first one read.
    EXPECT_EQ(loader->reads, 1);
    EXPECT_TRUE(UnitAnimatorMgr::Initted());
    using Entry = std::pair<std::string, int>;
    EXPECT_EQ(UnitAnimatorMgr::DefaultStateInfo(), (std::vector<Entry>{{"IDLE", 0}, {"DIE", 1}, {"STUN", 3}}));
    EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "Must Be Configed"));
}

TEST_F(UnitAnimatorTest, NamesOfTheTableOnlySetDefaultOthersPlayOrRestart) {
    UnitAnimatorMgr mgr(root);
    mgr.CallAnim("DIE");
    EXPECT_EQ(animator->GetInteger("Default"), 1);
    EXPECT_TRUE(animator->crossFades().empty());
    // A step of zero length lets the transition on "Default" happen without moving time on.
    // CallAnim by itself has changed the parameter and nothing else.
    animator->Step(0.0f);
    EXPECT_TRUE(mgr.IsPlayingAnim("DIE"));

    mgr.CallAnim("Skill_01");
    ASSERT_EQ(animator->crossFades().size(), 1u);
    EXPECT_TRUE(animator->crossFades()[0].fixedTime);
    EXPECT_FLOAT_EQ(animator->crossFades()[0].normalizedTransitionDuration, 0.12f);
    EXPECT_EQ(mgr.CurrentStateNameHash(), engine::Animator::StringToHash("Skill_01"));
    // Moves the playback time on, so that the 0.12 seen afterwards has to come from the restart.
    animator->Step(0.5f);
    // Already the current state: it starts again at 12 % without a fade.
    mgr.CallAnim("Skill_01");
    EXPECT_EQ(animator->crossFades().size(), 1u);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.12f);
}

TEST_F(UnitAnimatorTest, ManualDefaultStatesAndStop) {
    UnitAnimatorMgr mgr(root);
    mgr.CallAnim("Skill_01");
    animator->ClearCrossFades();
    mgr.SetDefaultStateManual(0, 0.3f);  // "Default" is 0 already: nothing, though Skill_01 plays
    EXPECT_TRUE(animator->crossFades().empty());
    // No row has the value 7, so this warns and leaves the parameter alone.
    mgr.SetDefaultStateManual(7, 0.3f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Do not index of defaultState:7"));
    // A negative fade is taken as 0, giving an immediate change to the state whose row holds 3.
    mgr.SetDefaultStateManual(3, -1.0f);
    EXPECT_EQ(animator->GetInteger("Default"), 3);
    ASSERT_EQ(animator->crossFades().size(), 1u);
    EXPECT_EQ(animator->crossFades()[0].stateName, "STUN");
    EXPECT_FLOAT_EQ(animator->crossFades()[0].normalizedTransitionDuration, 0.0f);

    mgr.CallAnim("Skill_01");
    mgr.Stop("IDLE");  // not the current state
    EXPECT_TRUE(mgr.IsPlayingAnim("Skill_01"));
    // Stopping the current state returns to the default one. "Default" is still 3 from the manual
    // call above, so that is STUN and not IDLE.
    mgr.Stop("Skill_01");
    EXPECT_TRUE(mgr.IsPlayingAnim("STUN"));
    EXPECT_FALSE(animator->crossFades().back().fixedTime);
}

TEST_F(UnitAnimatorTest, SpeedPauseAndCulling) {
    UnitAnimatorMgr mgr(root);
    // Pausing works by setting the animator's speed to 0.
    mgr.SetPause(true);
    EXPECT_FLOAT_EQ(animator->speed, 0.0f);
    // A speed set while paused reaches the animator; the pause flag still reads true.
    mgr.SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);
    EXPECT_TRUE(mgr.Pause());
    mgr.SetPause(false);
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);
    mgr.SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::CullCompletely);
    EXPECT_TRUE(mgr.IsPlaying());
    // IsPlaying follows whether the animator is enabled, not which state it is in.
    animator->SetEnabled(false);
    EXPECT_FALSE(mgr.IsPlaying());
    EXPECT_EQ(mgr.component(), animator);

    // The animator sits on the Model child, and Sample does not look below the object it is given,
    // so the root gets the warning.
    mgr.Sample(root, "IDLE", 0.5f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "目标物体上未发现Animator组件，无法播放动画"));
    mgr.Sample(animator->sceneObject(), "STUN", 0.5f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "STUN");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f);
}

TEST_F(UnitAnimatorTest, ATableWithoutANecessaryStateOrNoTableAtAll) {
    // No value column: every value is -1.
    Load(R"([["stateName"],["IDLE"]])");
    UnitAnimatorMgr mgr(root);
    // IDLE is present and DIE is not, so the error names DIE.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Necessary Default StateDIE Must Be Configed!"));
    using Entry = std::pair<std::string, int>;
    EXPECT_EQ(UnitAnimatorMgr::DefaultStateInfo(), (std::vector<Entry>{{"IDLE", -1}}));

    // A row shorter than the titles ends the reading with the failure, keeping the rows before it.
    Load(R"([["stateName","stateValue"],["IDLE",0],["DIE"],["STUN",3]])");
    UnitAnimatorMgr broken(root);
    // The row holding just "DIE" has one cell for two titles. IDLE was stored before it, and the
    // valid STUN row after it is never reached.
    EXPECT_EQ(UnitAnimatorMgr::DefaultStateInfo(), (std::vector<Entry>{{"IDLE", 0}}));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Load Config [BattleDefaultState] Failed!!!!"));

    // The same failure message was logged by the short row above; without clearing, the check
    // below would pass on that old entry.
    log->Clear();
    Load("");
    UnitAnimatorMgr first(root), second(root);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Load Config [BattleDefaultState] Failed!!!!"));
    // A failed read counts as done: the second manager does not ask again.
    EXPECT_EQ(loader->reads, 1);
    EXPECT_TRUE(UnitAnimatorMgr::DefaultStateInfo().empty());
}

TEST_F(UnitAnimatorTest, AnActorWithoutAModelDoesNothing) {
    // Destroys the actor built in SetUp, so the fixture's root and animator must not be used in
    // this test.
    engine::World::Reset();
    auto* bare = engine::SceneObject::Create("r");
    UnitAnimatorMgr mgr(bare);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[GetNode]no this node On Actor:r,node: Model"));
    // The missing node ends the setup before the table is loaded. The calls that follow must cope
    // with having no animator: they do nothing, or return false or 0.
    EXPECT_FALSE(UnitAnimatorMgr::Initted());
    mgr.CallAnim("IDLE");
    mgr.Stop();
    EXPECT_FALSE(mgr.IsPlaying());
    EXPECT_FALSE(mgr.IsPlayingAnim("IDLE"));
    EXPECT_EQ(mgr.CurrentStateNameHash(), 0);
}

}  // namespace
