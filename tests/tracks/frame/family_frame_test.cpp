/*
 * Checks two helpers that track families build on: data whose authored list is shared between a
 * template and its copies, and the lookup of a node by path below a root. The first test fills a
 * template's list from saved fields, clones it and changes the clone to see what carries over. The
 * second runs a table of roots and paths, each under its own log capture, and compares both the
 * node returned and whether an error was logged.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/player/YarvBases.h"
#include "tracks/frame/FamilyFrame.h"

namespace frametest {
namespace {

// A family data with one authored list, as the families with node lists keep them.
struct NodeListData : YarvTimeline::YarvDataBase {
    NodeListData() = default;
    // Clone goes through this copy constructor: count is copied as a value, while the copied nodes
    // still refers to the same list.
    NodeListData(const NodeListData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<NodeListData>(*this); }
    struct Node {
        std::string path;
    };
    YarvTimeline::SharedList<Node> nodes;
    int32_t count = 0;
};

TEST_F(FrameTest, ACopiedDataSharesItsListWithTheTemplateButNotItsValues) {
    NodeListData templ;
    engine::fields::Members<NodeListData::Node> members{{"path", engine::fields::Value(&NodeListData::Node::path)}};
    engine::FieldValue saved = engine::FieldList{{engine::FieldRecord{{{"path", std::string("Body/Head")}}}}};
    ASSERT_TRUE(YarvTimeline::SharedListOf(members)(templ.nodes, saved));
    templ.count = 1;

    auto copy = templ.Clone();
    auto& data = static_cast<NodeListData&>(*copy);
    // This push goes through the copy, yet the template sees it as its second entry. Changing a
    // list through a play's data therefore changes it for the template too.
    data.nodes->push_back({"Tail"});
    data.count = 5;
    ASSERT_EQ(templ.nodes->size(), 2u);
    EXPECT_EQ((*templ.nodes)[0].path, "Body/Head");
    EXPECT_EQ((*templ.nodes)[1].path, "Tail");
    EXPECT_TRUE(templ.nodes.SharesWith(data.nodes));
    EXPECT_EQ(templ.count, 1);
}

// A null root gives null and an empty path gives the root, both without a message. A path that
// leads nowhere also gives the root, but logs an error naming the root and the path.
TEST_F(FrameTest, ANodePathLeadsBelowTheRootOrFallsBackToIt) {
    engine::TimelineBuilder tb("t");
    Make(tb.Duration(1), "Skill");
    engine::SceneObject* root = engine::SceneObject::Create("Hero");
    engine::SceneObject* body = engine::SceneObject::Create("Body", root->transform());
    engine::SceneObject* head = engine::SceneObject::Create("Head", body->transform());
    struct Case {
        engine::SceneObject* root;
        std::string path;
        engine::SceneObject* expected;
        bool logs;
    } cases[] = {
        {nullptr, "Body", nullptr, false},
        {root, "", root, false},
        {root, "Body/Head", head, false},
        {root, "Body/Tail", root, true},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture cap;
        EXPECT_EQ(YarvTimeline::FindNodeByPath(ctrl, "YarvMaterialTrack", c.root, c.path), c.expected) << c.path;
        EXPECT_EQ(
            cap->Contains(engine::LogLevel::Error, "YarvMaterialTrack路径查找失败： 根节点Hero  查找路径Body/Tail"),
            c.logs)
            << c.path;
    }
}

}  // namespace
}  // namespace frametest
