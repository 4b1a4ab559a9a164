/*
 * Checks how tagged scene objects enter and leave the registry, and how light and mesh levels
 * switch those objects on and off. A tag registers when its object wakes, under its tag string and
 * an id, and leaves when the object is destroyed. The level switches find their objects through
 * that registry, so the tags must exist before a level is set, or be picked up by a later
 * Update(). The registry is static, and the fixture clears it around each test, on which the exact
 * ids expected here depend.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/render/CameraRig.h"
#include "render/install/Install.h"
#include "tests/render/tags/TagFixture.h"

namespace tagtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(TagFixture, IdZeroTagsGetConsecutiveIdsAndClearKeepsCounting) {
    ConfigTag* a = Tagged("a", "T");
    ConfigTag* b = Tagged("b", "T");
    // An id of 0 asks for a generated one. The exact number holds because the fixture resets the
    // counter before the test.
    EXPECT_EQ(a->uniqueId, 1000001);
    EXPECT_EQ(b->uniqueId, 1000002);
    const auto* ids = ConfigTagMgr::GetConfigIdListByTag("T");
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->size(), 2u);
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("T"), ElementsAre(a->sceneObject(), b->sceneObject()));
    // Empties the registry but not the counter. The objects a and b still carry their ids, so the
    // next tag gets 1000003 and cannot collide with them.
    ConfigTagMgr::Clear();
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("T"), IsEmpty());
    EXPECT_EQ(Tagged("c", "T")->uniqueId, 1000003);
}

TEST_F(TagFixture, ADuplicateIdIsRefusedAndDestroyingItKeepsTheFirst) {
    ConfigTag* first = Tagged("first", "T", 5);
    // The same tag and the same id: the first to wake keeps the place, and the second stays in the
    // scene unregistered.
    ConfigTag* second = Tagged("second", "T", 5);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Already exit the config ID: 5 in the config tag T"));
    EXPECT_TRUE(first->isRegister);
    EXPECT_FALSE(second->isRegister);
    // Destroying the refused tag must not remove id 5, which belongs to the first. Only destroying
    // the first empties the list.
    engine::DestroyImmediate(second->sceneObject());
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("T"), ElementsAre(first->sceneObject()));
    engine::DestroyImmediate(first->sceneObject());
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("T"), IsEmpty());
}

TEST_F(TagFixture, TagsWithDifferentStringsNeverShareAMap) {
    // Strings whose 32-bit hashes could meet must still be told apart: the map is keyed by the string.
    ConfigTag* a = Tagged("a", "Aa", 1);
    // Both use id 1, so a shared map would refuse this one as a duplicate. Under the common
    // multiply-by-31 string hash the two tags do meet: 65 * 31 + 97 and 66 * 31 + 66 are both
    // 2112.
    ConfigTag* b = Tagged("b", "BB", 1);
    EXPECT_TRUE(a->isRegister);
    EXPECT_TRUE(b->isRegister);
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Aa"), ElementsAre(a->sceneObject()));
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("BB"), ElementsAre(b->sceneObject()));
}

TEST_F(TagFixture, InvalidAndUnknownTagsAreLoggedAndChangeNothing) {
    struct Case {
        const char* tag;
        int32_t id;
        const char* error;
    };
    for (const Case& c : {Case{"", 1, "The config type can not be an empty string"},
                          Case{"T", -1, "The config Id can not less zero"}}) {
        // Cleared for each case, so that a message from the one before cannot satisfy the check.
        log->Clear();
        ConfigTag* t = Tagged("bad", c.tag, c.id);
        EXPECT_FALSE(t->isRegister) << c.error;
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, c.error));
    }
    // The id list answers null, as an error for an empty tag and only as a warning for an unknown
    // one. The object and component lookups further down return empty lists instead, so their
    // callers can loop without a check.
    EXPECT_EQ(ConfigTagMgr::GetConfigIdListByTag(""), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "The parameter is not valid , Failed to get ids"));
    EXPECT_EQ(ConfigTagMgr::GetConfigIdListByTag("Nope"), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                              "Failed to get ids. Can not find the tagType=Nope in the idCollections"));
    ConfigTagMgr::RemoveIdConfig("Nope", 3, 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Failed to remove the id: 3, the tag: Nope is not exists"));
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("Nope"), IsEmpty());
    EXPECT_THAT(ConfigTagMgr::GetComponentsByTag<engine::Light>("Nope"), IsEmpty());
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Nope", 1, "Light"), nullptr);
}

TEST_F(TagFixture, ComponentsByTagWithAndWithoutInactiveChildren) {
    // GetTagComponent is given type names as strings, so the render components are registered
    // before the lookups by name.
    engine::RegisterRenderComponents();
    ConfigTag* group = Tagged("group", "Lamps", 3);
    group->sceneObject()->AddComponent<engine::Light>();
    auto* child = engine::SceneObject::Create("child", group->sceneObject()->transform());
    child->AddComponent<engine::Light>();
    child->SetActive(false);
    // The child carries no tag of its own and is found through its tagged parent. Being inactive,
    // it counts only when inactive children are asked for: 1 without it, 2 with it.
    EXPECT_EQ(ConfigTagMgr::GetComponentsByTag<engine::Light>("Lamps", false).size(), 1u);
    EXPECT_EQ(ConfigTagMgr::GetComponentsByTag<engine::Light>("Lamps", true).size(), 2u);
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Lamps", 3, "Light"), group->sceneObject()->GetComponent<engine::Light>());
    // Three different misses all give null: a type the object does not have, a name that is no
    // type, and an id that is not registered.
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Lamps", 3, "MeshRenderer"), nullptr);
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Lamps", 3, "NoSuchType"), nullptr);
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Lamps", 4, "Light"), nullptr);
}

// Adds one object for each of the six light and mesh level tags, so that a switch on one family
// can be seen to leave the other alone.
class LevelTest : public TagFixture {
protected:
    void SetUp() override {
        // Comes first because it resets the world and would wipe out tags made before it.
        TagFixture::SetUp();
        for (const char* tag : {"LightLow", "LightMiddle", "LightHigh", "MeshLow", "MeshMiddle", "MeshHigh"})
            objects[tag] = Tagged(tag, tag)->sceneObject();
    }
    // Reads the object's own active flag. Pass only the six tags from SetUp: operator[] would
    // insert a null pointer for any other.
    bool Shown(const char* tag) { return objects[tag]->activeSelf(); }
    std::map<std::string, engine::SceneObject*> objects;
};

TEST_F(LevelTest, LightLevelsShowTheTagsUpToTheLevel) {
    struct Case {
        int32_t level;
        bool open;
        bool low, middle, high;
    };
    // An open level n shows the lowest n tags, so 0 hides all three, while open = false shows
    // everything whatever the level. The order matters, since the objects carry over: the second
    // case must bring back what the first has hidden, and the fourth what the third has.
    for (const Case& c :
         {Case{2, true, true, true, false}, Case{2, false, true, true, true}, Case{0, true, false, false, false},
          Case{3, true, true, true, true}, Case{1, true, true, false, false}}) {
        LightSettingMgr::SetShowLightLevel(c.level, c.open);
        EXPECT_EQ(Shown("LightLow"), c.low) << c.level << c.open;
        EXPECT_EQ(Shown("LightMiddle"), c.middle) << c.level << c.open;
        EXPECT_EQ(Shown("LightHigh"), c.high) << c.level << c.open;
        EXPECT_TRUE(Shown("MeshHigh"));  // the mesh switch is its own
    }
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "[场景灯光数量设置]是否开启：True，显示灯光级别=LightMiddle"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "[场景灯光数量设置]是否开启：False，显示灯光级别=LightMiddle"));
}

TEST_F(LevelTest, MeshLevelsMirrorTheLightLevels) {
    MeshSettingMgr::SetShowMeshLevel(2, true);
    EXPECT_TRUE(Shown("MeshLow"));
    EXPECT_TRUE(Shown("MeshMiddle"));
    EXPECT_FALSE(Shown("MeshHigh"));
    // A light tag above level 2, still shown because the mesh switch touches mesh tags only.
    EXPECT_TRUE(Shown("LightHigh"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Normal, "[场景模型设置]是否开启：True，显示模型级别=MeshMiddle"));
    // A level outside the known ones still yields a usable tag, the lowest, next to the error in
    // the log.
    EXPECT_EQ(MeshSettingMgr::GetMeshTag(9), "MeshLow");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "模型数量级别9是不存在的,"));
}

TEST_F(LevelTest, UnknownLevelsFallBackToTheLowestTag) {
    EXPECT_EQ(LightSettingMgr::GetLightTag(7), "LightLow");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "灯光数量级别7是不存在的,"));
    // Only the tags of the light family count, so a mesh tag is turned down although it is a level
    // tag too.
    EXPECT_TRUE(LightSettingMgr::IsLightSettingTag("LightHigh"));
    EXPECT_FALSE(LightSettingMgr::IsLightSettingTag("MeshHigh"));
}

TEST_F(LevelTest, ALevelTagRegisteredIsSwitchedInTheNextFrame) {
    auto* mgrObject = engine::SceneObject::Create("mgr");
    auto* mgr = mgrObject->AddComponent<ConfigTagMgr>();
    // Called by hand, as no frame loop runs here. It settles the flags raised by the tags from
    // SetUp; without it isMeshDirty would still be set from the mesh tags and the check below
    // would fail.
    mgr->Update();  // the tags made in SetUp
    LightSettingMgr::SetShowLightLevel(1, true);
    // Above the current level 1, yet it stays active at first: waking only raises the light flag,
    // and the next Update() applies the level and lowers the flag again.
    ConfigTag* late = Tagged("late", "LightHigh");
    EXPECT_TRUE(late->sceneObject()->activeSelf());
    EXPECT_TRUE(ConfigTagMgr::isLightDirty);
    EXPECT_FALSE(ConfigTagMgr::isMeshDirty);
    mgr->Update();
    EXPECT_FALSE(late->sceneObject()->activeSelf());
    EXPECT_FALSE(ConfigTagMgr::isLightDirty);
}

TEST_F(TagFixture, ConfigurationsWithoutTagsAreRefused) {
    TagConfiguration empty;
    // An empty configuration is turned down with an error and the list of tags stays empty.
    ConfigTag::SetActiveConfiguration(&empty);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[SimpleTag]configuration is not valid"));
    EXPECT_THAT(ConfigTag::GetTags(), IsEmpty());
    TagConfiguration tags;
    tags.SetTags({"LightLow", "Lamps"});
    ConfigTag::SetActiveConfiguration(&tags);
    EXPECT_THAT(ConfigTag::GetTags(), ElementsAre("LightLow", "Lamps"));
    tags.SetTags({"Lamps"});
    // The configuration is already the active one, so after its tags change it is marked dirty and
    // not set again; GetTags then gives the new list.
    tags.SetDirty();
    EXPECT_THAT(ConfigTag::GetTags(), ElementsAre("Lamps"));
}

}  // namespace
}  // namespace tagtest
