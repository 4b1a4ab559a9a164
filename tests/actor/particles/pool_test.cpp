/*
 * Uses the pool without a player. OnInit makes the two template names known and starts their
 * loads, a delivered template becomes a pool of ten under a common root, and GetNewParticleSystem
 * and UnSpawn move systems out and back. Loads still under way are kept in templateCallbacks, so
 * Release can drop them together with the pools.
 */
#include <gtest/gtest.h>

#include "tests/actor/particles/PlayerFixture.h"

namespace playertest {
namespace {

using engine::LogLevel;

TEST_F(PlayerTest, PoolTypesNamesAndLoads) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(ParticleSystemPool::GetNewParticleSystem(PSTemplateType::None), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "传入的类型不正确"));
    ParticleSystemPool::LoadPrefab(kTemplate01);  // before OnInit the names are unknown
    EXPECT_TRUE(log->Contains(LogLevel::Error, std::string(kTemplate01) + "不存在这个预设"));

    ParticleSystemPool::OnInit();
    log->Clear();
    // A known type whose template is still loading gives null without a log line, unlike None,
    // which is an error.
    EXPECT_EQ(ParticleSystemPool::GetNewParticleSystem(PSTemplateType::ApplyActiveColorSpace), nullptr);
    EXPECT_EQ(log->Lines().size(), 0u);
    ParticleSystemPool::LoadPrefab("x");
    EXPECT_TRUE(log->Contains(LogLevel::Error, "x不存在这个预设"));

    loader->DeliverAll();
    EXPECT_TRUE(ParticleSystemPool::templateCallbacks.empty());
    const int loads = loader->asyncLoads;
    ParticleSystemPool::LoadPrefab(kTemplate01);  // its pool exists
    EXPECT_EQ(loader->asyncLoads, loads);

    ParticleSystemPool::GetParticleSystemCount();
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "池中的粒子系统组件数量20"));
    SceneObject* root = YarvGame::Battle::BattleEngine::GetPSRoot();
    EXPECT_EQ(root->name(), "ParticleSystemRoot");
    EXPECT_EQ(ParticleSystemPool::poolDict.at(PSTemplateType::ApplyActiveColorSpace)->Parent(), root->transform());

    SceneObject* got = ParticleSystemPool::GetNewParticleSystem(PSTemplateType::NotApplyActiveColorSpace);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetComponent<ParticleSystem>()->main.duration, 22.0f);
    got->SetActive(true);
    ParticleSystemPool::UnSpawn(PSTemplateType::NotApplyActiveColorSpace, got);
    EXPECT_FALSE(got->activeSelf());
    EXPECT_EQ(Free(PSTemplateType::NotApplyActiveColorSpace), 10);

    // Releasing the pools also empties the cache of decoded bytes, as the log line below shows.
    ParticleSystemPool::Release();
    EXPECT_TRUE(ParticleSystemPool::poolDict.empty());
    EXPECT_TRUE(ParticleSystemPool::templateDict.empty());
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "清空粒子系统缓存的二进制数据"));
}

TEST_F(PlayerTest, ReleaseDuringALoadCancelsIt) {
    ParticleSystemPool::OnInit();
    // One callback waits per template. Release removes both, so the later delivery creates no
    // pool.
    ASSERT_EQ(ParticleSystemPool::templateCallbacks.size(), 2u);
    ParticleSystemPool::Release();
    EXPECT_TRUE(ParticleSystemPool::templateCallbacks.empty());
    loader->DeliverAll();
    EXPECT_TRUE(ParticleSystemPool::poolDict.empty());
}

TEST_F(PlayerTest, APoolFreedByThePoolModuleReadsAsNone) {
    LoadPools();
    // The pool module can free the pools while poolDict still lists them. A request has to notice
    // this, return null and drop its stale entry. The other type is not requested, so the count
    // call must cope with it unaided.
    pools().Clear(true);
    EXPECT_EQ(ParticleSystemPool::GetNewParticleSystem(PSTemplateType::ApplyActiveColorSpace), nullptr);
    EXPECT_EQ(ParticleSystemPool::poolDict.count(PSTemplateType::ApplyActiveColorSpace), 0u);
    ParticleSystemPool::GetParticleSystemCount();  // no use of the freed pools
}

}  // namespace
}  // namespace playertest
