// Three pagers springing between their pages, a carousel settling on a timer and a 2D slot ring stepping
// without pause, all in one scene: the heap allocations of the frames in which no ring step starts (a step
// starts its tweens, which are made then), and the time of such a frame.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "ui/scrollers/Carousel.h"
#include "ui/scrollers/EnhancedScrollView2D.h"
#include "ui/scrollers/PageScrollTool.h"
#include "ui/scrollers/ReScrollRect.h"

using namespace engine;
using namespace YarvGame::UI;

namespace {

// Builds one pager with five pages. The page objects exist and the cell size and scale fields are
// set before InitPages runs, so it sees the finished set-up.
PageScrollTool* MakePager(int index) {
    SceneObject* view = SceneObject::Create("Pager" + std::to_string(index));
    view->AddComponent<RectTransform>()->SetSizeDelta({400, 300});
    auto* content = SceneObject::Create("Content", view->transform())->AddComponent<RectTransform>();
    // The width of 2000 is five pages of the 400-wide cell, and the view shows one page of that at
    // a time.
    content->Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {-200, 0}, {2000, 300});
    for (int i = 0; i < 5; ++i)
        SceneObject::Create("Page" + std::to_string(i), content->transform())->AddComponent<RectTransform>();
    auto* scroll = view->AddComponent<ReScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
    // Without inertia the scroll rect adds no glide of its own, which leaves the movement between
    // pages to the pager.
    scroll->inertia = false;
    auto* pager = view->AddComponent<PageScrollTool>();
    pager->mCellSize = {400, 300};
    pager->mChangeScale = true;
    pager->mScaleFactorOther = 0.8f;
    pager->InitPages(0, 0);
    return pager;
}

Carousel* MakeCarousel() {
    SceneObject* o = SceneObject::Create("Carousel");
    o->AddComponent<RectTransform>()->SetSizeDelta({300, 100});
    for (int i = 0; i < 6; ++i)
        SceneObject::Create("Cell" + std::to_string(i), o->transform())->AddComponent<RectTransform>();
    auto* carousel = o->AddComponent<Carousel>();
    carousel->mCellSize = {100, 100};
    carousel->mAutoLoop = true;
    // The interval is shorter than the 1/60 s frame, about 0.0167 s, so a wait of this length is
    // over by the next step and the carousel hardly rests.
    carousel->mLoopSpaceTime = 0.01f;
    carousel->mTweenStepNum = 20;
    carousel->Init(LuaTable());
    return carousel;
}

EnhancedScrollView2D* MakeRing() {
    SceneObject* o = SceneObject::Create("Slots");
    o->AddComponent<RectTransform>()->SetSizeDelta({200, 600});
    // Seven slots stand 100 apart from y = -300 (i = 0) to y = 300 (i = 6), which spans the 600
    // height; InitItems then gets 20 items, more than there are slots.
    for (int i = 0; i < 7; ++i)
        SceneObject::Create("Slot" + std::to_string(i), o->transform())
            ->AddComponent<RectTransform>()
            ->SetAnchoredPosition({0, -300.0f + 100.0f * float(i)});
    auto* ring = o->AddComponent<EnhancedScrollView2D>();
    ring->InitItems(20);
    return ring;
}

// Bit flags: a sum selects several parts, and 7 is 1 + 2 + 4. The same value is the benchmark
// argument, the index into allocations and the suffix of the benchmark's name, so changing one
// means changing all three.
enum Parts { kPagers = 1, kCarousel = 2, kRing = 4, kAll = 7 };
// One result for each mask from 0 to 7; -1 marks a mask that has not been run.
double allocations[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

void BM_Scrollers(benchmark::State& state) {
    const int parts = int(state.range(0));
    World::Reset();
    std::vector<PageScrollTool*> pagers;
    if (parts & kPagers)
        for (int i = 0; i < 3; ++i) pagers.push_back(MakePager(i));
    if (parts & kCarousel) MakeCarousel();
    EnhancedScrollView2D* ring = (parts & kRing) ? MakeRing() : nullptr;
    const float dt = 1.0f / 60.0f;
    uint64_t counted = 0;
    int64_t steadyFrames = 0;
    int frame = 0;
    for (auto _ : state) {
        // Keep every pager on the move and the ring stepping.
        for (PageScrollTool* p : pagers)
            if (!p->mNeedMove) p->IncreasePage();
        if (ring && !ring->isMove) ring->OnButtonClicked(EnhancedScrollView2D::ViewMoveType::Positive);
        const float movedBefore = ring ? ring->moveTime : 0.0f;
        // Read after the page turns and the ring click above, so whatever those calls allocate
        // stays out of the count.
        const uint64_t before = benchsupport::AllocationCount();
        Player::Step(dt);
        const uint64_t made = benchsupport::AllocationCount() - before;
        // moveTime falling during the step means the ring began a new move, as when it goes from
        // 0.29 to 0.01; isMove being false means a move has just ended. Without a ring this stays
        // false and no frame is left out.
        const bool stepStarted = ring && (ring->moveTime < movedBefore || !ring->isMove);
        // The first 120 frames, two simulated seconds, are warm-up; frame 121 is the first that
        // can count.
        if (++frame > 120 && !stepStarted) {
            counted += made;
            ++steadyFrames;
        }
    }
    // The library may run this function several times with growing iteration counts, and the last
    // run's value stays. A run of 120 frames or fewer stores 0.
    allocations[parts] = steadyFrames ? double(counted) / double(steadyFrames) : 0.0;
    World::Reset();
}
BENCHMARK(BM_Scrollers)->Arg(kPagers)->Arg(kCarousel)->Arg(kRing)->Arg(kAll)->Unit(benchmark::kMicrosecond);

void Setup() {
    const std::pair<int, const char*> parts[] = {
        {kPagers, "three pagers"}, {kCarousel, "a carousel"}, {kRing, "a 2D ring"}, {kAll, "all of them"}};
    for (const auto& [index, name] : parts) {
        // A lambda cannot capture a structured binding before C++20, hence the plain copy. The
        // array is read when the lambda is called, not when it is registered.
        const int i = index;
        benchsupport::Measure(
            std::string(name) + " moving: allocations a frame that starts no tween", [i] { return allocations[i]; },
            "allocations", benchsupport::AtMost(0));
    }
    benchsupport::Measure(
        "three pagers, a carousel and a 2D ring moving: frame",
        [] { return benchsupport::NanosPerIteration("BM_Scrollers/7") / 1000.0; }, "us");
}

}  // namespace

YARV_BENCH_MAIN(Setup)
