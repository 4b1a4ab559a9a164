/*
 * Runs the actor install step, then makes a pool with a null parent and checks that it ends up
 * under the template root shared by BattleEngine.
 */
#include <gtest/gtest.h>

#include "actor/battle/BattleEngine.h"
#include "actor/install/Install.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/resource/ResourceFixture.h"

namespace {

class ActorInstallTest : public restest::ResourceTest {
protected:
    // Pools, slots and BattleEngine's statics are shared by the whole process, so they are emptied
    // here, before the base fixture goes.
    void TearDown() override {
        YarvGame::YarvPrefabPool::Clear();
        engine::Slots::ResetAll();
        YarvGame::Battle::BattleEngine::ResetStatics();
        ResourceTest::TearDown();
    }
};

TEST_F(ActorInstallTest, APoolMadeWithoutAParentLiesUnderTheSharedTemplateRoot) {
    actor::Install();
    // The template has to be added first, because its entry is dereferenced in the call below.
    loader->AddTemplate("bubble");
    YarvGame::SceneObjectPool* pool =
        YarvGame::YarvPrefabPool::CreateSync("bubble", loader->templates["bubble"].Get(), 1, 5, nullptr);
    ASSERT_NE(pool, nullptr);
    engine::SceneObject* root = YarvGame::Battle::BattleEngine::GetPublicPrefabRoot();
    EXPECT_EQ(root->name(), "PublicPrefabRoot");
    EXPECT_EQ(pool->Parent(), root->transform());
}

}  // namespace
