/*
 * Checks two contracts of the particle player without playing anything: the names scripts may
 * reach on its types, and the fields a saved object tree restores onto a ParticleSystemPlayer. The
 * first test hands a table of type and member names to CheckSurface. The second rebuilds a tree
 * from inline text and inspects the component found on its root.
 */
#include <gtest/gtest.h>

#include "effects/install/Install.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "tests/effects/particles/player/PlayerFixture.h"
#include "tests/support/ScriptSurface.h"

namespace playertest {
namespace {

TEST(ParticlePlayerSurface, ScriptsSeeWhatTheyCall) {
    // An empty string means the table holds; otherwise EXPECT_EQ prints the text that came back.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        { "ParticleSystemPlayer", { "Play", "Stop", "Release", "ResetParticleSystem", "OnTimelinePlay",
                                    "OnTimelineRelease", "md5", "particleSystemDatas", "isCanPlay" } },
        { "ParticleSystemDataSerMgr", { "Remove", "Clear" } },
        { "ParticleSystemPool", { "New", "OnInit", "LoadPrefab", "GetNewParticleSystem", "UnSpawn", "Release",
                                  "GetParticleSystemCount" } },
        { "ParticleSystemData", { "node", "startIndex", "endIndex", "applyActiveColorSpace", "AddMaterial",
                                  "AddMesh", "SetSortingLayer", "SetParticleSystemVertexStream" } },
    })"),
              "");
}

TEST(ParticlePlayerSurface, SavedTreesCarryThePlayer) {
    // A failed ASSERT returns before the closing Reset, so the world is cleared here too.
    engine::World::Reset();
    effects::Install();
    auto restored = engine::RestoreTemplate(R"({"name": "Fx", "components": [{"type": "ParticleSystemPlayer",
        "fields": {"md5": "k", "particleData": "AQID", "isCanPlay": false,
                   "particleSystemDatas": [{"startIndex": 0, "endIndex": 3, "applyActiveColorSpace": true}]}}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    auto* player = restored.root->GetComponent<ParticleSystemPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->md5, "k");
    EXPECT_FALSE(player->isCanPlay);
    ASSERT_EQ(player->particleSystemDatas.size(), 1u);
    EXPECT_EQ(player->particleSystemDatas[0].endIndex, 3);
    EXPECT_TRUE(player->particleSystemDatas[0].applyActiveColorSpace);
    // The text above leaves this field out, so the value is its default.
    EXPECT_EQ(player->particleSystemDatas[0].sortingLayerName, "Default");
    engine::World::Reset();
}

}  // namespace
}  // namespace playertest
