#pragma once
// The resource module on a counting loader with a pool module, effect and skill templates the loader
// holds, and a game runtime whose pause and stop registrations go to the battle facade's events, as the
// game's runtime adapter maps them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actor/battle/BattleEngine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "tests/assets/resource/ResourceFixture.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/markers/ScriptMarker.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace battletest {

using YarvGame::Battle::BattleEngine;
using YarvTimeline::YarvTimelineCtrl;

struct BattleRuntime : YarvTimeline::DefaultGameRuntime {
    void RegPause(YarvTimeline::BoolCallback c) override { BattleEngine::OnPause.Add(std::move(c)); }
    void UnRegPause(const YarvTimeline::BoolCallback& c) override { BattleEngine::OnPause.Remove(c); }
    void RegStop(YarvTimeline::VoidCallback c) override { BattleEngine::OnStop.Add(std::move(c)); }
    void UnRegStop(const YarvTimeline::VoidCallback& c) override { BattleEngine::OnStop.Remove(c); }
};
struct BattleEnv : YarvTimeline::DefaultTmlEnv {
    BattleRuntime runtime;
    YarvTimeline::IGameRuntime* GameRuntime() override { return &runtime; }
};

class BattleTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        BattleEngine::ResetStatics();
        YarvTimelineCtrl::ResetStatics();
        YarvTimelineCtrl::SetEnv(std::make_shared<BattleEnv>());
    }
    void TearDown() override {
        BattleEngine::ResetStatics();
        YarvTimelineCtrl::ResetStatics();
        ResourceTest::TearDown();
    }
    // An effect template with particle systems on it and on a child.
    engine::SceneObject* Effect(const std::string& name) {
        loader->AddTemplate(name);
        loader->open.insert(name);
        engine::SceneObject* fx = loader->templates[name].Get();
        fx->AddComponent<engine::ParticleSystem>();
        engine::SceneObject* child = engine::SceneObject::Create("Spark", fx->transform());
        child->AddComponent<engine::ParticleSystem>();
        return fx;
    }
    // A skill template: a director playing a 2 s timeline with one track "Hit", and the player.
    engine::SceneObject* Skill(const std::string& name, bool withPlayer = true) {
        static const engine::TimelineTypeRegistry types = [] {
            engine::TimelineTypeRegistry r;
            engine::ComponentRegistry components;
            YarvTimeline::RegisterMarkerTypes(r, components);
            return r;
        }();
        loader->AddTemplate(name);
        loader->open.insert(name);
        engine::SceneObject* skill = loader->templates[name].Get();
        engine::TimelineBuilder b(name);
        b.Duration(2);
        b.Track("YarvSegmentTrack", "Hit").Clip("YarvSegmentClip", 0, 2);
        skill->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(b.Build(types));
        if (withPlayer) skill->AddComponent<YarvTimelineCtrl>();
        return skill;
    }
    YarvGame::SceneObjectPool* Pool(const std::string& name) { return pools().GetPoolByName(name); }
};

}  // namespace battletest
