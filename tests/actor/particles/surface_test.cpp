/*
 * Checks how the player is reached from outside C++: through the names scripts use and through the
 * fields of saved trees. The first test hands a list of types and members to CheckSurface; the
 * other two restore JSON trees and read the values back from the components. Restoring needs the
 * component types to be installed, so both installers run first, on a reset world.
 */
#include <gtest/gtest.h>

#include "actor/install/Install.h"
#include "effects/install/Install.h"
#include "engine/wiring/Slot.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "tests/actor/particles/PlayerFixture.h"
#include "tests/support/ScriptSurface.h"

namespace playertest {
namespace {

TEST(ParticlePlayerSurface, ScriptsSeeWhatTheyCall) {
    // The result is compared as text, so a failure prints what CheckSurface returned. A member
    // renamed in C++ needs the same change in this list.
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
    // There is no fixture here, so the test resets the world before and after itself, and the
    // slots at the end, to leave nothing to the next test.
    engine::World::Reset();
    effects::Install();
    actor::Install();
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
    // The JSON does not give this field, so the record's own default must survive the restore.
    EXPECT_EQ(player->particleSystemDatas[0].sortingLayerName, "Default");
    engine::World::Reset();
    engine::Slots::ResetAll();
}

// The installer's names cover what an effect with live systems carries; streams are saved as numbers, and
// two to four of them come back from the reader as a vector.
TEST(ParticlePlayerSurface, SavedTreesCarrySystemsRenderersAndStreams) {
    engine::World::Reset();
    effects::Install();
    actor::Install();
    auto restored = engine::RestoreTemplate(R"({"name": "Fx", "materials": [{"name": "Glow"}],
        "components": [{"type": "ParticleSystemPlayer", "fields": {"particleSystemDatas": [
            {"node": {"$node": "N"}, "streams": [0, 1, 2, 3, 4]}, {"streams": [0, 2]}]}}],
        "children": [{"name": "N", "components": [
            {"type": "ParticleSystem", "fields": {"main": {"duration": 7, "loop": false}}},
            {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 2, "sharedMaterials": [{"$material": "Glow"}],
                                                         "renderMode": 4}}]}]})");
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::Transform* n = restored.root->transform()->Find("N");
    auto* system = n->sceneObject()->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->main.duration, 7.0f);
    EXPECT_FALSE(system->main.loop);
    auto* renderer = n->sceneObject()->GetComponent<engine::ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sortingOrder, 2);
    // The render mode is saved as a number too, and the cast compares it with the 4 in the JSON.
    EXPECT_EQ(int(renderer->renderMode), 4);
    ASSERT_EQ(renderer->sharedMaterials.size(), 1u);
    // The material is declared once at the root, and the renderer refers to it by name.
    EXPECT_EQ(renderer->sharedMaterials[0]->name(), "Glow");
    auto& records = restored.root->GetComponent<ParticleSystemPlayer>()->particleSystemDatas;
    ASSERT_EQ(records.size(), 2u);
    // The record names N ahead of the children in the text, so the reference can only be resolved
    // once that child exists.
    EXPECT_EQ(records[0].node.Get(), n);
    // The five streams arrive as a list, while the pair 0, 2 in the second record takes the vector
    // route. Both must give the same kind of result, with no stream lost or added.
    ASSERT_EQ(records[0].streams.size(), 5u);
    EXPECT_EQ(int(records[0].streams[4]), 4);
    ASSERT_EQ(records[1].streams.size(), 2u);
    EXPECT_EQ(int(records[1].streams[1]), 2);
    engine::World::Reset();
    engine::Slots::ResetAll();
}

}  // namespace
}  // namespace playertest
