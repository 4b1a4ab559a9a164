/*
 * Plays timelines of the core track types and records what they ask of the game, so tests can
 * check the calls as well as the scene. RecEnv hands the player a recording runtime and a
 * recording loader, both of which stay reachable through env after the player has used them. Make
 * builds the player, At moves it, and MixerOf reaches the behaviour inside the running graph.
 * World, player statics and time scale are reset on both sides of each test.
 */
#pragma once
// A player on a fresh object whose timeline is read with the track families' types, over the stand-alone
// environment with a game runtime that records the time scales and script calls it is handed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "tests/support/ManualClock.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/Tracks.h"

namespace trackstest {

struct Call {
    std::string function, module;
    std::vector<engine::LuaValue> values;
};

struct RecRuntime : YarvTimeline::DefaultGameRuntime {
    std::vector<float> scales;
    std::vector<Call> calls;
    void SetTimeScale(float scale) override {
        scales.push_back(scale);
        // Passed on after recording, so the default runtime's own handling still takes place.
        DefaultGameRuntime::SetTimeScale(scale);
    }
    void CallMethod(const std::string& function, const std::string& module,
                    const std::vector<engine::LuaValue>& values) override {
        calls.push_back({function, module, values});
        // The call is recorded before the hook runs, so a hook can already find itself in calls.
        // With no hook set the call is only recorded; the default handling is not invoked.
        if (forward) forward(function, module, values);
    }
    std::function<void(const std::string&, const std::string&, const std::vector<engine::LuaValue>&)> forward;
};

// The stand-alone loader, noting the animation states the player prepares on its actors.
struct RecLoader : YarvTimeline::DefaultResLoader {
    std::vector<std::string> states;
    // Instances given back stay alive at the scene root, as in the game's pools.
    bool pooled = false;
    void SetupAniState(const std::string& state, YarvTimeline::IActor* actor) override {
        // State A prepared for the actor Hero is noted as "A@Hero", and for a null actor as
        // "A@none". Order and repeats are kept.
        states.push_back(state + "@" + (actor ? actor->sceneObject()->name() : "none"));
    }
    void Recycle(YarvTimeline::IRes* res) override {
        engine::SceneObject* instance = res ? res->SceneObject() : nullptr;
        // A null resource or one without an instance goes to the default path even when pooling is
        // on.
        if (!pooled || !instance) return DefaultResLoader::Recycle(res);
        instance->SetActive(false);
        // Moving the instance to the root keeps it from being destroyed along with its former
        // parent.
        instance->transform()->SetParent(nullptr);
    }
};

struct RecEnv : YarvTimeline::DefaultTmlEnv {
    RecRuntime runtime;
    // One loader serves every player of this environment, which is what lets a test read its
    // states afterwards or set pooled beforehand.
    std::shared_ptr<RecLoader> loader = std::make_shared<RecLoader>();
    YarvTimeline::IGameRuntime* GameRuntime() override { return &runtime; }
    std::shared_ptr<YarvTimeline::IResLoader> CreateResLoader() override { return loader; }
};

inline engine::TimelineTypeRegistry& Types() {
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        YarvTimeline::RegisterTrackTypes(r);
        return r;
    }();
    return registry;
}

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        // The time scale is global, so a value left by an earlier test would distort this one;
        // TearDown repeats the reset for tests outside this fixture.
        engine::Time::SetTimeScale(1);
        env = std::make_shared<RecEnv>();
        YarvTimeline::YarvTimelineCtrl::SetEnv(env);
    }
    void TearDown() override {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        engine::Time::SetTimeScale(1);
    }
    YarvTimeline::YarvTimelineCtrl* Make(const engine::TimelineBuilder& b, const std::string& name = "Skill") {
        object = engine::SceneObject::Create(name);
        director = object->AddComponent<engine::PlayableDirector>();
        director->SetPlayableAsset(b.Build(Types()));
        ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        return ctrl;
    }
    void At(double time) {
        ctrl->SetTime(time);
        ctrl->Evaluate();
    }
    RecRuntime& runtime() { return env->runtime; }
    // The first mixer of type M in the playing graph.
    template <class M>
    M* MixerOf() {
        engine::PlayableGraph* graph = director->playableGraph();
        // Without a graph the answer is null, as it is when no behaviour matches, so callers
        // should assert the result before using it.
        if (!graph) return nullptr;
        for (engine::Playable p : graph->GetPlayables())
            if (auto* m = p.GetBehaviourAs<M>()) return m;
        return nullptr;
    }
    // -1 means no scale was recorded, which keeps it apart from a recorded 0.
    float lastScale() { return runtime().scales.empty() ? -1.0f : runtime().scales.back(); }

    testsupport::ScopedManualClock clock;
    std::shared_ptr<RecEnv> env;
    engine::SceneObject* object = nullptr;
    engine::PlayableDirector* director = nullptr;
    YarvTimeline::YarvTimelineCtrl* ctrl = nullptr;
};

}  // namespace trackstest
