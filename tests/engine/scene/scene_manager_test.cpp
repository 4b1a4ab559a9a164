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
    for (int i = 0; i < 3; ++i) Frame();
    engine::SceneObject* kept = engine::SceneObject::Create("StartUp");
    engine::DontDestroyOnLoad(kept);
    engine::SceneObject::Create("Loose");

    ASSERT_TRUE(scenes.LoadScene("Login"));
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
    for (engine::Transform* root : engine::World::Get().sceneRoots())
        if (root->sceneObject()->name() == "LoginRoot") ++loginRoots;
    EXPECT_EQ(loginRoots, 1);
}

TEST_F(SingleLoad, AnUnknownSceneIsRefused) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(engine::SceneManager::Get().LoadScene("Nowhere"));
    EXPECT_TRUE(log->Contains("no scene named Nowhere can be loaded"));
}
