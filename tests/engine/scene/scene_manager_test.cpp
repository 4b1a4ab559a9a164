/*
 * Checks how scenes come and go: a single load replaces what was there, an unknown name is
 * refused, and finished loads are announced to subscribers. Each scene is registered as a function
 * that creates its roots when it is loaded. Loads are only requested by the tests and are carried
 * out as Player::Step advances frames, so what the checks see depends on how many frames lie
 * between request and check.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"

namespace {

class SingleLoad : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    static void Frame() { engine::Player::Step(1.0f / 60); }
};

}  // namespace

TEST_F(SingleLoad, ReplacesTheLoadedScenesAndKeepsOnlyPersistentRoots) {
    auto& scenes = engine::SceneManager::Get();
    scenes.RegisterSource("First", [](engine::Scene& s) { engine::SceneManager::Get().CreateRoot(s, "FirstRoot"); });
    scenes.RegisterSource("Login", [](engine::Scene& s) { engine::SceneManager::Get().CreateRoot(s, "LoginRoot"); });
    ASSERT_TRUE(scenes.LoadSceneAsync("First"));
    // Lets the first scene finish loading before further objects are made, so the single load
    // below has both a loaded scene and loose objects to deal with.
    for (int i = 0; i < 3; ++i) Frame();
    engine::SceneObject* kept = engine::SceneObject::Create("StartUp");
    // The two objects differ only in this call: StartUp has to survive the single load, while
    // Loose goes together with the old scene.
    engine::DontDestroyOnLoad(kept);
    engine::SceneObject::Create("Loose");

    ASSERT_TRUE(scenes.LoadScene("Login"));
    // LoadScene has only accepted the request so far; the count goes from 0 to 1 in the next
    // frame, when the switch is made.
    EXPECT_EQ(scenes.singleLoads, 0);
    Frame();
    EXPECT_EQ(scenes.singleLoads, 1);
    EXPECT_EQ(scenes.LoadedSceneNames(), std::vector<std::string>{"Login"});
    ASSERT_NE(scenes.activeScene(), nullptr);
    EXPECT_EQ(scenes.activeScene()->name(), "Login");
    EXPECT_EQ(engine::SceneObject::Find("FirstRoot"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Loose"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("StartUp"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("LoginRoot"), nullptr);

    // Loading it again makes a fresh copy of its roots, not a second one beside the first.
    ASSERT_TRUE(scenes.LoadScene("Login"));
    Frame();
    Frame();
    int loginRoots = 0;
    // Find would return one object even if there were two, so the roots of the whole world are
    // counted instead.
    for (engine::Transform* root : engine::World::Get().sceneRoots())
        if (root->sceneObject()->name() == "LoginRoot") ++loginRoots;
    EXPECT_EQ(loginRoots, 1);
}

TEST_F(SingleLoad, AnUnknownSceneIsRefused) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(engine::SceneManager::Get().LoadScene("Nowhere"));
    EXPECT_TRUE(log->Contains("no scene named Nowhere can be loaded"));
}

// Every finished load, additive or single, is noticed once with the scene's roots, after it counts as
// loaded and active; the notice's scene reads unloaded once the scene goes.
TEST_F(SingleLoad, EachFinishedLoadIsNoticedAndItsSceneReadsUnloadedOnceItGoes) {
    auto& scenes = engine::SceneManager::Get();
    scenes.RegisterSource("Battle", [](engine::Scene& s) { engine::SceneManager::Get().CreateRoot(s, "BattleRoot"); });
    scenes.RegisterSource("Login", [](engine::Scene& s) { engine::SceneManager::Get().CreateRoot(s, "LoginRoot"); });
    // The notices are kept after the callback returns, so the same object can be read again once
    // its scene has been unloaded.
    std::vector<std::shared_ptr<engine::LoadedScene>> seen;
    engine::SceneEvents::SubscribeSceneLoaded([&](const std::shared_ptr<engine::LoadedScene>& scene) {
        // These checks run during the notice itself and so test the order: the scene must already
        // be registered as loaded when subscribers hear of it.
        EXPECT_NE(scenes.GetSceneByName(scene->name), nullptr);
        EXPECT_TRUE(scenes.GetSceneByName(scene->name)->isLoaded());
        EXPECT_NE(scenes.activeScene(), nullptr);
        seen.push_back(scene);
    });

    auto load = scenes.LoadSceneAsync("Battle");
    Frame();
    EXPECT_TRUE(seen.empty()) << "not before the load is done";
    // Stops as soon as the load is done, so the single notice is checked right after it was sent.
    for (int i = 0; i < 3 && !load->IsDone(); ++i) Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->name, "Battle");
    ASSERT_EQ(seen[0]->roots.size(), 1u);
    EXPECT_EQ(seen[0]->roots[0].Get(), engine::SceneObject::Find("BattleRoot"));
    EXPECT_TRUE(seen[0]->isLoaded);

    scenes.UnloadSceneAsync("Battle");
    Frame();
    // The object is the one received at load time; its flag has changed since, so it is no
    // snapshot.
    EXPECT_FALSE(seen[0]->isLoaded);

    scenes.LoadSceneAsync("Battle");
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_TRUE(scenes.LoadScene("Login"));
    Frame();
    // Battle, Battle again and Login give three notices at indices 0, 1 and 2; unloading sends
    // none of this kind.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2]->name, "Login");
    EXPECT_FALSE(seen[1]->isLoaded) << "a single load drops the scene before it";
    EXPECT_TRUE(seen[2]->isLoaded);
}
