#pragma once
// The resource module on a loader holding the two particle templates as tools/ saves them, with helpers that
// make a baked effect: particle systems written into one blob, its records and nodes under an effect object
// carrying the player; or the saved fixture effect tools/ writes with our writer.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actor/battle/BattleEngine.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "actor/particles/ParticleSystemDataSerMgr.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemPool.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleComponents.h"
#include "engine/log/Log.h"
#include "foundation/zip/ZipHelper.h"
#include "tests/assets/resource/ResourceFixture.h"

namespace playertest {

using namespace YarvGame::Effects;
using engine::ParticleSystem;
using engine::ParticleSystemRenderer;
using engine::SceneObject;

inline const char* const kTemplate01 = "ParticleSystemTemplate01";
inline const char* const kTemplate02 = "ParticleSystemTemplate02";

class PlayerTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        YarvGame::Battle::BattleEngine::ResetStatics();
        engine::RegisterParticleComponents();
        ParticleSystemPlayer::RegisterComponent(engine::ComponentRegistry::Default());
        for (const char* name : {kTemplate01, kTemplate02})
            loader->templates[name] = ReadTree(std::string(name) + ".prefab.json");
    }
    // A saved tree tools/ made, read as the client reads templates.
    static SceneObject* ReadTree(const std::string& file) {
        std::ifstream in(std::string(YARV_PARTICLE_FILES_DIR) + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        engine::TemplateRestoreResult r = engine::RestoreTemplate(text.str());
        EXPECT_NE(r.root, nullptr) << file << ": " << r.error;
        return r.root;
    }
    void TearDown() override {
        ParticleSystemPool::Release();
        ParticleSystemDataSerMgr::effectDict.clear();
        YarvGame::Battle::BattleEngine::ResetStatics();
        ResourceTest::TearDown();
    }
    // Both templates loaded: each type has its pool of 10.
    void LoadPools() {
        ParticleSystemPool::OnInit();
        loader->DeliverAll();
    }
    static int Free(PSTemplateType type) {
        auto it = ParticleSystemPool::poolDict.find(type);
        return it == ParticleSystemPool::poolDict.end() ? -1 : it->second->GetAvailableCount();
    }

    // The blob of these systems, one record after the other, with each record's range.
    struct Blob {
        std::string base64;
        std::vector<std::pair<int32_t, int32_t>> ranges;
    };
    static Blob Bake(const std::vector<ParticleSystem*>& systems) {
        Blob blob;
        std::vector<uint8_t> all;
        for (ParticleSystem* s : systems) {
            auto w = ParticleSystemSerializedMgr::SerializeParticleSystem(
                s, s->sceneObject()->GetComponent<ParticleSystemRenderer>());
            const int32_t start = int32_t(all.size());
            all.insert(all.end(), w.GetAllBytes().begin(), w.GetAllBytes().begin() + ptrdiff_t(w.Length()));
            blob.ranges.emplace_back(start, int32_t(all.size()));
        }
        blob.base64 = YarvGame::Zip::Base64Encode(all.data(), all.size());
        return blob;
    }
    // An authored system to bake, on an object of its own.
    static ParticleSystem* Authored(const std::string& name) {
        SceneObject* o = SceneObject::Create(name);
        auto* s = o->AddComponent<ParticleSystem>();
        o->AddComponent<ParticleSystemRenderer>();
        return s;
    }
    // An effect object with its player and a node per name.
    static ParticleSystemPlayer* Effect(const std::string& key, const std::string& text,
                                        const std::vector<std::string>& nodes = {}) {
        SceneObject* fx = SceneObject::Create("Fx");
        for (const auto& n : nodes) SceneObject::Create(n, fx->transform());
        auto* player = fx->AddComponent<ParticleSystemPlayer>();
        player->md5 = key;
        player->particleData = text;
        return player;
    }
    static engine::Transform* Node(ParticleSystemPlayer* p, const std::string& name) {
        return p->transform()->Find(name);
    }
    static ParticleSystemData Record(engine::Transform* node, std::pair<int32_t, int32_t> range, bool type1) {
        ParticleSystemData d;
        d.node = node;
        d.startIndex = range.first;
        d.endIndex = range.second;
        d.applyActiveColorSpace = type1;
        return d;
    }
};

}  // namespace playertest
