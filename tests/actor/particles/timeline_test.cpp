/*
 * Plays one clip on a timeline and follows a pooled particle system through it, from the pool to
 * the effect instance and back. The pool is filled from a template file, while the effect template
 * is built by hand: a serialized particle system is stored on its player as Base64 text, with one
 * record that ties the bytes to node "N". Playing has to put a system below that node, and passing
 * the clip's end has to give it back. The pool table and the effect dictionary are static, so the
 * test empties both when it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "assets/pool/PoolModule.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "actor/particles/ParticleSystemDataSerMgr.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemPool.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/particles/ParticleComponents.h"
#include "foundation/zip/ZipHelper.h"
#include "tests/tracks/core/MotionFixture.h"

namespace motiontest {
namespace {

using namespace YarvGame::Effects;

// A trajectory clip [0, 2] whose effect template is a baked effect with one system on its node "N".
TEST_F(TrackTest, AnEffectClipBuildsTheSystemsAtItsStartAndReturnsThemAtItsEnd) {
    auto* pools = engine::SceneObject::Create("PoolModule")->AddComponent<YarvGame::PoolModule>();
    // The pooled template as tools/ saves it.
    engine::RegisterParticleComponents();
    // A file that cannot be opened leaves the stream empty, so RestoreTemplate then gets an empty
    // string.
    std::ifstream file(std::string(YARV_PARTICLE_FILES_DIR) + "/ParticleSystemTemplate01.prefab.json");
    std::stringstream text;
    text << file.rdbuf();
    engine::TemplateRestoreResult saved = engine::RestoreTemplate(text.str());
    ASSERT_NE(saved.root, nullptr) << saved.error;
    engine::SceneObject* particle = saved.root;
    YarvGame::SceneObjectPool* pool =
        pools->CreatePool("ParticleSystemTemplate01", particle, 10, false, engine::SceneObject::Create("Root"), 50);
    ParticleSystemPool::SetPoolDictTest({{PSTemplateType::ApplyActiveColorSpace, pool}});

    engine::SceneObject* source = engine::SceneObject::Create("Source");
    auto writer = ParticleSystemSerializedMgr::SerializeParticleSystem(
        source->AddComponent<engine::ParticleSystem>(), source->AddComponent<engine::ParticleSystemRenderer>());
    auto* arrow = engine::SceneObject::CreateTemplate("arrow");
    engine::SceneObject::CreateTemplate("N")->transform()->SetParent(arrow->transform());
    auto* player = arrow->AddComponent<ParticleSystemPlayer>();
    player->md5 = "arrow";
    player->particleData = YarvGame::Zip::Base64Encode(writer.GetAllBytes().data(), writer.Length());
    ParticleSystemData record;
    record.node = arrow->transform()->Find("N");
    // The end counts the raw bytes the writer holds, not the longer Base64 text made from them
    // above.
    record.endIndex = int32_t(writer.Length());
    record.applyActiveColorSpace = true;
    player->particleSystemDatas = {record};

    engine::TimelineBuilder b("shot");
    b.Duration(4);
    b.Track("YarvTrajectoryTrack", "shot")
        .Clip("YarvTrajectoryClip", 0, 2, "YarvTrajectoryData", nlohmann::json::object(), {{"realPrefab", "arrow"}});
    Make(b);
    ctrl->resLoader()->Preload(arrow);
    Cast(Actor("flyer", {0, 0, 0}, 1), Actor("target", {0, 0, 9}, 2));

    ctrl->Play();
    engine::SceneObject* instance = engine::SceneObject::Find("arrow(Clone)");
    ASSERT_NE(instance, nullptr);
    engine::Transform* node = instance->transform()->Find("N");
    ASSERT_EQ(node->childCount(), 1u);
    EXPECT_NE(node->GetChild(0)->sceneObject()->GetComponent<engine::ParticleSystem>(), nullptr);
    // One of the ten is out for the single record; a second record would take another.
    EXPECT_EQ(pool->GetAvailableCount(), 9);

    // The clip covers 0 to 2, so 2.5 lies past its end but still inside the timeline's 4.
    At(2.5);
    EXPECT_EQ(pool->GetAvailableCount(), 10);
    ParticleSystemPool::SetPoolDictTest({});
    ParticleSystemDataSerMgr::effectDict.clear();
}

}  // namespace
}  // namespace motiontest
