/*
 * Pins down how BattleFormation stores battle positions in static state and what BattleVersion
 * returns for a folder. Slot positions, force centres and forward directions are kept apart: a
 * slot keeps its first value, a centre takes the latest, and the list of force ids follows the
 * slots alone. Since the state is static, the fixture resets it around each of its tests. The
 * folder test needs no such reset and works on a temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "actor/battle/BattleFormation.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

namespace {

using YarvGame::Battle::BattleFormation;
using YarvGame::Battle::BattleVersion;

class FormationTest : public ::testing::Test {
protected:
    // The reset runs on both sides of a test: before it, so that forces left by other code do not
    // appear in GetForceIDs, and after it, so that nothing set here leaks out.
    void SetUp() override { BattleFormation::ResetStatics(); }
    void TearDown() override { BattleFormation::ResetStatics(); }
};

TEST_F(FormationTest, ASlotKeepsItsFirstPositionAndAClearedForceKeepsItsPlace) {
    BattleFormation::SetFormationPos(1, 3, 1, 2, 3);
    // Force 1 already has a position in slot 3, so this second call changes nothing and (1, 2, 3)
    // is read back.
    BattleFormation::SetFormationPos(1, 3, 9, 9, 9);
    EXPECT_EQ(BattleFormation::GetFormationPos(1, 3), glm::vec3(1, 2, 3));
    BattleFormation::SetFormationPos(2, 1, 0, 0, 1);
    BattleFormation::SetFormationCenterPos(5, 1, 1, 1);
    BattleFormation::SetForceForwardDir(6, {0, 0, 1});
    EXPECT_EQ(BattleFormation::GetForceIDs(), (std::vector<int32_t>{1, 2})) << "centres and directions list no force";

    // Clearing empties the slots of force 1 but keeps its id, so (4, 5, 6) below is accepted as a
    // first value and the ids still read 1, 2. Clearing 42, which has no slots, adds no id.
    BattleFormation::ClearFormationPos(1);
    BattleFormation::ClearFormationPos(42);
    EXPECT_EQ(BattleFormation::GetFormationPos(1, 3), glm::vec3(0.0f));
    BattleFormation::SetFormationPos(1, 3, 4, 5, 6);
    EXPECT_EQ(BattleFormation::GetFormationPos(1, 3), glm::vec3(4, 5, 6));
    EXPECT_EQ(BattleFormation::GetForceIDs(), (std::vector<int32_t>{1, 2})) << "force 1 in its old place";

    BattleFormation::ClearAllFormationPos();
    EXPECT_TRUE(BattleFormation::GetForceIDs().empty());
    EXPECT_EQ(BattleFormation::GetFormationCenterPos(5), glm::vec3(1, 1, 1)) << "centres stay";
    EXPECT_EQ(BattleFormation::GetForceForwardDir(6), glm::vec3(0, 0, 1));
    BattleFormation::SetFormationCenterPos(5, 2, 2, 2);
    EXPECT_EQ(BattleFormation::GetFormationCenterPos(5), glm::vec3(2, 2, 2)) << "a centre is replaced";
}

TEST_F(FormationTest, UnknownForcesGiveZeroAndOnlyTheForwardDirectionSaysSo) {
    engine::ScopedLogCapture cap;
    EXPECT_EQ(BattleFormation::GetFormationPos(7, 1), glm::vec3(0.0f));
    EXPECT_EQ(BattleFormation::GetFormationCenterPos(7), glm::vec3(0.0f));
    EXPECT_EQ(cap->Count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(BattleFormation::GetForceForwardDir(7), glm::vec3(0.0f));
    // Asked twice on purpose: the warning comes with each failed lookup, so two calls leave two
    // texts.
    EXPECT_EQ(BattleFormation::GetForceForwardDir(7), glm::vec3(0.0f));
    EXPECT_EQ(cap->Texts(engine::LogLevel::Warning), (std::vector<std::string>{"未找到阵营7前向", "未找到阵营7前向"}));

    BattleFormation::SetPlayerForce(2);
    BattleFormation::SetFormationSize(1.5f);
    BattleFormation::SetSceneCenter({1, 0, 1});
    EXPECT_EQ(BattleFormation::PlayerForce(), 2);
    EXPECT_EQ(BattleFormation::DefaultDis(), 1.5f);
    EXPECT_EQ(BattleFormation::SceneCenter(), glm::vec3(1, 0, 1));
}

TEST(BattleVersionTest, AFolderListsItsFilesByFullPathAndAMissingOneFails) {
    testsupport::TempDir dir;
    // The subfolder is there to be left out: the expected list holds just the two files.
    std::filesystem::create_directories(dir.path() / "sub");
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the folder is listed.
    std::ofstream(dir.path() / "a.txt") << "a";
    std::ofstream(dir.path() / "b.txt") << "b";
    std::vector<std::string> files = BattleVersion::GetPathFileList(dir.path().string());
    // Sorted so that the comparison does not depend on the order in which the folder is read.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{(dir.path() / "a.txt").string(), (dir.path() / "b.txt").string()}));
    EXPECT_THROW(BattleVersion::GetPathFileList((dir.path() / "missing").string()), engine::IOException);
}

}  // namespace
