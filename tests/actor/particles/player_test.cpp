/*
 * Takes whole effects through the player: systems are baked into one base64 blob, each record
 * names a range of it and a node, Play draws a pooled system for a record and places it under that
 * node, and Release hands the systems back. Two things are shared between players: the byte cache,
 * keyed by md5 and counted per holder, and the pools, one for each template type. The tests read
 * both between steps. A template has to be delivered before a build, because a type without a pool
 * cannot be built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "tests/actor/particles/PlayerFixture.h"
#include "tools/particles/FixtureEffect.h"

namespace playertest {
namespace {

using engine::LogLevel;

// Both players carry the md5 "k", so they hold one cache entry together. Its count reads 2 after
// both have played, 1 after the first is destroyed, and the entry goes with the second.
TEST_F(PlayerTest, PlayersOfOneKeyShareOneDecodeAndTheLastDestroyedDropsIt) {
    LoadPools();
    ParticleSystem* authored = Authored("A");
    Blob blob = Bake({authored});
    ParticleSystemPlayer* a = Effect("k", blob.base64, {"N"});
    ParticleSystemPlayer* b = Effect("k", blob.base64, {"N"});
    a->particleSystemDatas = {Record(Node(a, "N"), blob.ranges[0], true)};
    b->particleSystemDatas = {Record(Node(b, "N"), blob.ranges[0], true)};
    a->Play();
    b->Play();
    ASSERT_EQ(ParticleSystemDataSerMgr::effectDict.at("k").refCount, 2);
    EXPECT_EQ(a->serializeBytes.get(), b->serializeBytes.get());  // one decode, shared

    engine::DestroyImmediate(a->sceneObject());
    ASSERT_EQ(ParticleSystemDataSerMgr::effectDict.count("k"), 1u);
    EXPECT_EQ(ParticleSystemDataSerMgr::effectDict.at("k").refCount, 1);
    engine::DestroyImmediate(b->sceneObject());
    EXPECT_EQ(ParticleSystemDataSerMgr::effectDict.count("k"), 0u);
}

// Empty input is logged and answered with null, whereas text that cannot be decoded throws. None
// of the three failed calls may leave an entry behind; otherwise the first good lookup of "k"
// below would not start from a fresh decode.
TEST_F(PlayerTest, CacheLookupsAndTheirErrors) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(ParticleSystemDataSerMgr::GetParticleSystemData("", "AAAA"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "key is null "));
    EXPECT_EQ(ParticleSystemDataSerMgr::GetParticleSystemData("k", ""), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "particleData is null "));
    EXPECT_THROW(ParticleSystemDataSerMgr::GetParticleSystemData("k", "not base64!"), engine::FormatException);
    EXPECT_TRUE(ParticleSystemDataSerMgr::effectDict.empty());

    auto first = ParticleSystemDataSerMgr::GetParticleSystemData("k", "AQID");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (std::vector<uint8_t>{1, 2, 3}));
    // A known key is not decoded again, whatever the text holds.
    EXPECT_EQ(ParticleSystemDataSerMgr::GetParticleSystemData("k", "not base64!"), first);
    // Two successful lookups make two counts: a hit on a known key adds one just as the first
    // decode did, while the call that threw earlier added none.
    EXPECT_EQ(ParticleSystemDataSerMgr::effectDict.at("k").refCount, 2);
    // Removing a key without an entry must do no harm. Clear then drops "k" although its count is
    // still 2, so it does not wait for the holders.
    ParticleSystemDataSerMgr::Remove("unknown");
    ParticleSystemDataSerMgr::Clear();
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "清空粒子系统缓存的二进制数据"));
    EXPECT_TRUE(ParticleSystemDataSerMgr::effectDict.empty());
    EXPECT_EQ(*first, (std::vector<uint8_t>{1, 2, 3}));  // holders keep their bytes
}

// The direct lookup puts the count at 1. The idle player has not been played and adds nothing, yet
// destroying it takes one count off its md5, which brings the entry to zero and removes it.
TEST_F(PlayerTest, APlayerDestroyedUnplayedGivesBackOneCount) {
    ASSERT_TRUE(ParticleSystemDataSerMgr::GetParticleSystemData("k", "AQID"));
    ParticleSystemPlayer* idle = Effect("k", "AQID");
    engine::DestroyImmediate(idle->sceneObject());
    EXPECT_EQ(ParticleSystemDataSerMgr::effectDict.count("k"), 0u);
}

// The saved fixture effect, copied as the game copies templates: four records, a type-1 system with every
// link module on, a record without a node, a record whose range runs past the blob, and an empty range.
TEST_F(PlayerTest, BuildPairsEachSystemWithItsRecordThroughLinksAndRelease) {
    LoadPools();
    SceneObject* saved = ReadTree(tools::FixtureEffect::kFileName);
    ASSERT_NE(saved, nullptr);
    SceneObject* fx = engine::InstantiateObject(*saved);
    auto* p = fx->GetComponent<ParticleSystemPlayer>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->particleSystemDatas.size(), 4u);
    // The copy's records name the copy's nodes, not the template's.
    EXPECT_EQ(p->particleSystemDatas[0].node.Get(), Node(p, "A"));
    EXPECT_EQ(p->particleSystemDatas[0].subEmittersDatas[1].parentNode.Get(), Node(p, "D"));
    EXPECT_EQ(p->particleSystemDatas[1].node.Get(), nullptr);
    // Colliders and force fields are components the saved tree does not name.
    auto* force = SceneObject::Create("Force")->AddComponent<engine::ParticleSystemRenderer>();
    // One renderer serves as collider and force field alike, since the checks below look at how
    // many arrive and not at their kind.
    p->particleSystemDatas[0].triggerColliders = {force};
    p->particleSystemDatas[0].forceFields = {force};

    engine::ScopedLogCapture log;
    p->Play();
    // Record 1 has no node and yields no system, so the positions shift: systems 0, 1 and 2 come
    // from records 0, 2 and 3. Pairing systems with records by plain index would hand c and d the
    // wrong references.
    ASSERT_EQ(p->particleSystems.size(), 3u);
    ParticleSystem* a = p->particleSystems[0].Get();
    ParticleSystem* c = p->particleSystems[1].Get();
    ParticleSystem* d = p->particleSystems[2].Get();
    // Duration 3 is read from the blob. The 22 seen on c and d below is what the pooled template
    // carries, so the two numbers tell whether a system's bytes were applied.
    EXPECT_EQ(a->main.duration, 3.0f);
    EXPECT_EQ(p->particleSystemRenderers[0]->sortingOrder, 1);
    // Past the end: logged with both numbers, built with the pooled settings and its references.
    const int32_t total = p->particleSystemDatas[1].endIndex;
    // The end of record 1 also serves as the blob's length here, and record 2 ends kPastEnd bytes
    // beyond it.
    const int32_t past = total + tools::FixtureEffect::kPastEnd;
    EXPECT_EQ(p->particleSystemDatas[2].endIndex, past);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[粒子系统内存优化]" + fx->name() +
                                                   "动态序列化粒子系统数据endIndex:" + std::to_string(past) + ">" +
                                                   std::to_string(total) + "超过索引长度"));
    // Without its bytes c keeps duration 22, but sorting order, material and parent do not come
    // from the blob and are applied all the same.
    EXPECT_EQ(c->main.duration, 22.0f);
    EXPECT_EQ(p->particleSystemRenderers[1]->sortingOrder, 3);
    ASSERT_EQ(p->particleSystemRenderers[1]->sharedMaterials.size(), 1u);
    EXPECT_EQ(p->particleSystemRenderers[1]->sharedMaterials[0]->name(), "FxGlow");
    EXPECT_EQ(c->transform()->parent(), Node(p, "C"));
    // The empty range applies as an empty record: the read stops at once and the pooled value stays.
    EXPECT_EQ(d->main.duration, 22.0f);
    EXPECT_EQ(p->particleSystemRenderers[2]->sortingOrder, 4);
    // Links: the node without a system is warned about, the other sub-emitter is linked and moved.
    EXPECT_TRUE(log->Contains(LogLevel::Warning,
                              "[粒子系统内存优化]" + fx->name() + "中的subEmitter没找到对应的ParticleSystem组件"));
    // The system a is first in the list and d is last, yet a links to d, so links can only be made
    // once the later systems exist.
    ASSERT_EQ(a->subEmitters.subEmitters.size(), 1u);
    EXPECT_EQ(a->subEmitters.subEmitters[0].system.Get(), d);
    EXPECT_EQ(a->subEmitters.subEmitters[0].type, 2);
    EXPECT_EQ(a->subEmitters.subEmitters[0].emitProbability, 0.25f);
    // Being a sub-emitter moves d from its own node to a, so its parent no longer tells which
    // record it came from.
    EXPECT_EQ(d->transform()->parent(), a->transform());
    ASSERT_EQ(a->collision.planes.size(), 1u);
    EXPECT_EQ(a->collision.planes[0].Get(), Node(p, "Plane"));
    EXPECT_EQ(a->trigger.colliders.size(), 1u);
    EXPECT_EQ(a->externalForces.influences.size(), 1u);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(a->sceneObject()->activeSelf());

    // Release has to undo the links as well as return the systems. A pooled system that kept them
    // would carry planes, colliders or sub-emitters into the next effect that draws it.
    p->Release();
    EXPECT_TRUE(p->particleSystems.empty());
    // Both pools are back at 10, so d was returned too although it hung under a and not under its
    // own node.
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 10);
    EXPECT_EQ(Free(PSTemplateType::NotApplyActiveColorSpace), 10);
    // The pointers a and c can still be read, because returned systems are kept by the pool and
    // not destroyed.
    EXPECT_TRUE(a->subEmitters.subEmitters.empty());
    EXPECT_TRUE(a->collision.planes.empty());
    EXPECT_TRUE(a->trigger.colliders.empty());
    EXPECT_TRUE(a->externalForces.influences.empty());
    EXPECT_TRUE(c->sceneObject()->GetComponent<ParticleSystemRenderer>()->sharedMaterials.empty());
    EXPECT_FALSE(a->sceneObject()->activeSelf());
}

// The sprite sheet, the lights and both custom data streams are switched on before baking, so the
// blob turns them on in the pooled system and Release has something to reset.
TEST_F(PlayerTest, ReleaseClearsReferencesAndCustomData) {
    LoadPools();
    ParticleSystem* authored = Authored("A");
    authored->textureSheetAnimation.enabled = true;
    authored->textureSheetAnimation.mode = engine::SheetAnimationMode::Sprites;
    authored->lights.enabled = true;
    authored->customData.enabled = true;
    authored->customData.SetMode(0, engine::CustomDataMode::Color);
    authored->customData.SetMode(1, engine::CustomDataMode::Vector);
    Blob blob = Bake({authored});
    ParticleSystemPlayer* p = Effect("k", blob.base64, {"N"});
    // These assets belong to the test body and are freed when it ends, before TearDown empties the
    // pools. The pooled system therefore outlives them and must have let go of them by then.
    auto spriteAsset = std::make_unique<engine::Sprite>("s", std::vector<uint8_t>{});
    auto meshAsset = std::make_unique<engine::Mesh>("m", std::vector<uint8_t>{});
    engine::Sprite* sprite = spriteAsset.get();
    engine::Mesh* mesh = meshAsset.get();
    ParticleSystemData d = Record(Node(p, "N"), blob.ranges[0], true);
    d.sprites = {sprite, sprite};
    d.sprite = sprite;
    d.shapeMesh = mesh;
    d.AddMesh(mesh);
    // A renderer stands in for the light, as only the presence of the reference is checked.
    d.light = SceneObject::Create("L")->AddComponent<engine::ParticleSystemRenderer>();
    p->particleSystemDatas = {d};
    p->Play();
    ParticleSystem* s = p->particleSystems[0].Get();
    ParticleSystemRenderer* r = p->particleSystemRenderers[0].Get();
    ASSERT_EQ(s->textureSheetAnimation.sprites.size(), 2u);
    EXPECT_EQ(s->shape.mesh.Get(), mesh);
    EXPECT_TRUE(s->lights.light);
    EXPECT_EQ(r->meshes.size(), 1u);

    // Release empties the player's own lists, which is why s and r were taken out of them
    // beforehand.
    p->Release();
    EXPECT_TRUE(s->textureSheetAnimation.sprites.empty());
    EXPECT_FALSE(s->shape.mesh);
    EXPECT_FALSE(s->shape.sprite);
    EXPECT_FALSE(s->lights.light);
    EXPECT_TRUE(r->meshes.empty());
    // The two streams start out different, 0 as Color and 1 as Vector, and both have to end
    // Disabled with a zero colour.
    for (int stream : {0, 1}) {
        EXPECT_EQ(s->customData.GetMode(stream), engine::CustomDataMode::Disabled);
        EXPECT_EQ(s->customData.GetColor(stream).color(), engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(s->clearCount(), 1);
}

// Record A is built from the type 1 pool, B asks for the type that has no pool and fails, and C is
// not reached although its pool still has stock. That leaves one system built and 9 of 10 free.
// Play logs the exception and does not pass it on to the caller.
TEST_F(PlayerTest, ATypeWithoutAPoolStopsTheBuildAndWhatWasBuiltIsReleasedLater) {
    ParticleSystemPool::OnInit();
    loader->DeliverOne();  // type 1 only
    ParticleSystem* authored = Authored("A");
    Blob blob = Bake({authored});
    ParticleSystemPlayer* p = Effect("k", blob.base64, {"A", "B", "C"});
    p->particleSystemDatas = {Record(Node(p, "A"), blob.ranges[0], true), Record(Node(p, "B"), blob.ranges[0], false),
                              Record(Node(p, "C"), blob.ranges[0], true)};
    engine::ScopedLogCapture log;
    p->Play();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "还原粒子系统数据出错:Fx"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "还原粒子系统数据:Exception:"));
    ASSERT_EQ(p->particleSystems.size(), 1u);
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 9);
    // The one system built before the failure is still listed in the player, which is what lets
    // Release bring the pool from 9 back to 10.
    p->Release();
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 10);
}

TEST_F(PlayerTest, MissingTextOrKey) {
    LoadPools();
    struct Case {
        std::string key, text, error;
    };
    // Each case leaves out either the text or the key and keeps the other filled, so the message
    // shows which one was missing.
    for (const Case& c : {Case{"k", "", "动态特效Fx上没有数据资源particleData==null"},
                          Case{"", "AQID", "[粒子系统内存优化]Fx动态序列化粒子系统数据是null"}}) {
        SCOPED_TRACE(c.error);
        ParticleSystemPlayer* p = Effect(c.key, c.text, {"N"});
        // The range covers exactly the three bytes of AQID, so it cannot be the cause of the
        // logged error.
        p->particleSystemDatas = {Record(Node(p, "N"), {0, 3}, true)};
        engine::ScopedLogCapture log;
        p->Play();
        EXPECT_TRUE(log->Contains(LogLevel::Error, c.error));
        // Still built and placed, without bytes.
        EXPECT_EQ(p->particleSystems.size(), 1u);
        // Returning the system here lets the next case start with full pools.
        p->Release();
    }
}

// The end is exclusive: from the bytes 1, 2, 3 the range 1 to 3 gives 2, 3. An end before the
// start gives an empty result, and only the negative start throws. The bytes are available without
// a Play before it.
TEST_F(PlayerTest, NegativeStartFailsTheCopy) {
    ParticleSystemPlayer* p = Effect("k", "AQID");
    EXPECT_THROW(p->GetBytes(-1, 2), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(p->GetBytes(1, 3), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(p->GetBytes(2, 1), std::vector<uint8_t>());
}

// The timeline hooks get only the scene object and reach the player through it. With isCanPlay
// false, the play hook and the release hook each log one warning, and no system leaves the pool.
TEST_F(PlayerTest, HooksPlayAndReleaseUnlessMarkedNotPlayable) {
    LoadPools();
    ParticleSystem* authored = Authored("A");
    Blob blob = Bake({authored});
    ParticleSystemPlayer* p = Effect("k", blob.base64, {"N"});
    p->particleSystemDatas = {Record(Node(p, "N"), blob.ranges[0], true)};

    p->isCanPlay = false;
    engine::ScopedLogCapture log;
    YarvTimeline::TimelineMonoBaseCtrl::OnTimelinePlay(p->sceneObject(), true);
    YarvTimeline::TimelineMonoBaseCtrl::OnTimelineRelease(p->sceneObject());
    EXPECT_EQ(log->Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log->Contains(
        LogLevel::Warning,
        "ParticleSystemPlayer标识成不可以播放的，无法使用该组件播放，但是，这个特效有ParticleSystem组件"));
    EXPECT_TRUE(p->particleSystems.empty());
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 10);

    p->isCanPlay = true;
    p->Release();  // idle: nothing
    YarvTimeline::TimelineMonoBaseCtrl::OnTimelinePlay(p->sceneObject(), true);
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 9);
    // N starts without children, so the placed system is its child 0.
    EXPECT_EQ(Node(p, "N")->GetChild(0), p->particleSystems[0]->transform());
    // Playing again without a release releases the built set first.
    p->Play();
    // Still 9 and not 8, which is what a second build on top of the first would leave.
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 9);
    YarvTimeline::TimelineMonoBaseCtrl::OnTimelineRelease(p->sceneObject());
    EXPECT_EQ(Free(PSTemplateType::ApplyActiveColorSpace), 10);
    EXPECT_TRUE(p->particleSystems.empty());
}

}  // namespace
}  // namespace playertest
