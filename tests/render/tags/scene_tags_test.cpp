/*
 * Exercises the tag manager's handling of a whole scene's tags. The first call with a scene name
 * collects the tags under the roots into a list kept by that name, later calls register or
 * unregister that list as the scene is shown or hidden, and removal unregisters the tags and
 * forgets the list. Tags can also register themselves by waking, outside any scene list, and the
 * tests check that the two ways do not disturb each other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/render/tags/TagFixture.h"

namespace tagtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(TagFixture, AScenesTagsAreCollectedOnceAndFollowItsVisibility) {
    auto* root = engine::SceneObject::Create("root");
    ConfigTag* lamp = Tagged("lamp", "Lamps", 0, root->transform());
    ConfigTag* hidden = Tagged("hidden", "Lamps", 0, root->transform());
    hidden->sceneObject()->SetActive(false);
    // The null entry must be passed over while the tags are collected.
    const std::vector<engine::SceneObject*> roots{root, nullptr};

    ConfigTagMgr::AddSceneConfigTagToDict("town", roots, true);
    ASSERT_EQ(ConfigTagMgr::sceneConfigTags().at("town").size(), 2u);  // inactive objects included
    ConfigTagMgr::AddSceneConfigTagToDict("town", roots, false);
    EXPECT_FALSE(lamp->isRegister);
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Lamps"), IsEmpty());

    Tagged("added later", "Lamps", 0, root->transform());
    ConfigTagMgr::AddSceneConfigTagToDict("town", roots, true);
    EXPECT_EQ(ConfigTagMgr::sceneConfigTags().at("town").size(), 2u);  // not collected again
    EXPECT_TRUE(lamp->isRegister);
    // Three are the two from the kept list plus the late one, which registered itself.
    EXPECT_EQ(ConfigTagMgr::GetObjectsByTag("Lamps").size(), 3u);

    ConfigTagMgr::RemoveSceneConfigTagToDict("town");
    EXPECT_FALSE(ConfigTagMgr::sceneConfigTags().contains("town"));
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Lamps").size(), 1u);  // the one the scene did not know
}

TEST_F(TagFixture, ScenesWithoutANameOrRootsAreRefused) {
    auto* root = engine::SceneObject::Create("root");
    ConfigTagMgr::AddSceneConfigTagToDict("", {root}, true);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "sceneName is null or Empty"));
    ConfigTagMgr::AddSceneConfigTagToDict("empty", {}, true);
    // Checked after both calls, so neither the empty name nor the empty root list may leave an
    // entry behind.
    EXPECT_THAT(ConfigTagMgr::sceneConfigTags(), IsEmpty());
    ConfigTagMgr::RemoveSceneConfigTagToDict("unknown");  // nothing to do, no fault
}

TEST_F(TagFixture, DestroyedTagsOfASceneAreSkipped) {
    auto* root = engine::SceneObject::Create("root");
    ConfigTag* lamp = Tagged("lamp", "Lamps", 0, root->transform());
    ConfigTagMgr::AddSceneConfigTagToDict("town", {root}, true);
    // The scene's list still holds the destroyed tag, so hiding and removing the scene both have
    // to step over it.
    engine::DestroyImmediate(lamp->sceneObject());
    ConfigTagMgr::AddSceneConfigTagToDict("town", {root}, false);
    ConfigTagMgr::RemoveSceneConfigTagToDict("town");
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Lamps"), IsEmpty());
}

TEST_F(TagFixture, ATagThatNeverWokeFreesItsIdWhenDestroyed) {
    // Registered through its scene while inactive, so it never wakes and never unregisters itself.
    auto* root = engine::SceneObject::Create("root");
    root->SetActive(false);
    auto* sleeper = root->AddComponent<ConfigTag>();
    sleeper->configTag = "Props";
    sleeper->id = 7;
    ConfigTagMgr::AddSceneConfigTagToDict("town", {root}, true);
    ASSERT_TRUE(sleeper->isRegister);
    engine::DestroyImmediate(root);
    // Same tag and id as the destroyed sleeper, so it can register only if that pair was freed.
    ConfigTag* next = Tagged("next", "Props", 7);
    EXPECT_TRUE(next->isRegister);
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Props"), ElementsAre(next->sceneObject()));
}

}  // namespace
}  // namespace tagtest
