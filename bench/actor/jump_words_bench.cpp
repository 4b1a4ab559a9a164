// A hundred live jump words following their points under a perspective camera, stepped frame by frame,
// beside the same frames with the words paused (following skipped); and the heap allocations of a steady
// frame once every word is shown.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "actor/battle/BattleHud.h"
#include "bench/support/BenchReport.h"
#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

using namespace engine;
using YarvGame::Battle::BattleJumpWordMgr;
using YarvGame::Battle::JumpWordConfig;

namespace {

// This is also the number of instances the word manager is told to prepare, and the unit grid
// below assumes rows of ten.
constexpr int kWords = 100;

struct Stage {
    Stage() {
        Screen::SetSize(1920, 1080);
        SceneObject* camera = SceneObject::Create("Main");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        camera->transform()->SetPosition({0, 5, -20});
        // A clip far longer than the run: no word ends while it is measured.
        clip = AnimationClip::Create("jump", 1.0e6f);
        // The controller and the animator refer to these objects through raw pointers and handles,
        // so the stage must own them for as long as it is stepped.
        controller = std::make_unique<AnimatorController>("words", std::vector<uint8_t>{});
        controller->animationClips.emplace_back(clip.get());
        // The template is a root with Body as its first child, and Body carries the animator and
        // the word component. The lookup through GetChild(0) further down depends on this shape.
        SceneObject* templ = SceneObject::CreateTemplate("Damage");
        templ->AddComponent<RectTransform>()->SetSizeDelta({200, 80});
        SceneObject* body = SceneObject::Create("Body", templ->transform());
        body->AddComponent<RectTransform>();
        SceneObject* label = SceneObject::Create("Label", body->transform());
        label->AddComponent<Text>();
        auto* animator = body->AddComponent<Animator>();
        animator->AddLayer("Base");
        animator->AddState(0, {"jump", "jump", 1.0e6f, false});
        animator->runtimeAnimatorController = Handle<AnimatorController>(controller.get());
        body->AddComponent<JumpWordConfig>()->textObjs = {Handle<SceneObject>(label)};
        SceneObject* hudObj = SceneObject::Create("Hud");
        // The object stays inactive while the manager is added and given its prefab list and
        // count, and is activated only when both are set.
        hudObj->SetActive(false);
        auto* hud = hudObj->AddComponent<BattleJumpWordMgr>();
        hud->jumpPrefabs = {Handle<SceneObject>(templ)};
        hud->initPrefabCnt = kWords;
        hudObj->SetActive(true);
        for (int i = 0; i < kWords; ++i) {
            SceneObject* target = SceneObject::Create("Unit");
            // The units stand in a ten by ten grid, x from -5 to 4 and z from 0 to 9, by integer
            // division: unit 37 is at x = 2, z = 3.
            target->transform()->SetPosition({float(i % 10) - 5.0f, 0.0f, float(i / 10)});
            targets.push_back(target);
            SceneObject* instance = hud->GetJumpWord(0, target, {0, 150});
            JumpWordConfig* word = instance->transform()->GetChild(0)->sceneObject()->GetComponent<JumpWordConfig>();
            // The vertical offsets cycle through 0, 50 and 100, and are set before the word is
            // shown.
            word->QueueOffset = {0, float(i % 3) * 50.0f, 0};
            word->Show("-1234");
            words.push_back(word);
        }
        for (int i = 0; i < 5; ++i) Player::Step(1.0f / 60);
    }
    void Pause(bool pause) {
        for (JumpWordConfig* w : words) w->SetPause(pause);
    }
    // Members are destroyed in reverse order, so the controller goes before the clip it points to.
    std::unique_ptr<AnimationClip> clip;
    std::unique_ptr<AnimatorController> controller;
    std::vector<SceneObject*> targets;
    std::vector<JumpWordConfig*> words;
};

// Both benchmarks and the allocation count share this one stage, built on first use. The pause
// state carries over between them, so each sets the state it needs before stepping.
Stage& TheStage() {
    static Stage stage;
    return stage;
}

void BM_FollowingWords(benchmark::State& state) {
    Stage& stage = TheStage();
    stage.Pause(false);
    for (auto _ : state) Player::Step(1.0f / 60);
}
BENCHMARK(BM_FollowingWords);

// The frames are the same as in the following benchmark apart from the pause, so the difference in
// time is the cost of following. The words are set following again at the end.
void BM_PausedWords(benchmark::State& state) {
    Stage& stage = TheStage();
    stage.Pause(true);
    for (auto _ : state) Player::Step(1.0f / 60);
    stage.Pause(false);
}
BENCHMARK(BM_PausedWords);

double AllocationsPerFrame() {
    Stage& stage = TheStage();
    stage.Pause(false);
    // A few uncounted frames come first, since the words may just have been switched back from
    // paused.
    for (int i = 0; i < 3; ++i) Player::Step(1.0f / 60);
    constexpr int frames = 500;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < frames; ++i) Player::Step(1.0f / 60);
    return double(benchsupport::AllocationCount() - before) / frames;
}

// The last argument bounds the ratio of times: a following frame may take at most four times as
// long as a paused one. The two names must match the registered benchmarks.
void Setup() {
    benchsupport::Compare("a frame of 100 following jump words against the same words paused", "BM_FollowingWords",
                          "BM_PausedWords", 4.0);
    benchsupport::Measure("heap allocations per steady frame of 100 jump words", AllocationsPerFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
