// A 10,000-item grid list and a 5,000-item variable-size list flung from their start to their end, counting
// the heap allocations of a frame once the lists are warm (the grid also with a template name longer than the
// small-string buffer and a script callback on every item bound); the variable list's scroll handler beside a
// bare sum of the same sizes; and a grouped list of 200 open groups of 50 items flung the same way, with the
// time of its layout pass.

#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "bench/support/BenchReport.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/UIDiffSizeWarpContent.h"
#include "ui/lists/UIGroupWarpContent.h"
#include "ui/lists/UIWarpContent.h"
#include "ui/scrollers/ReScrollRect.h"

using namespace engine;

namespace {

constexpr int kGridItems = 10000;
constexpr int kDiffItems = 5000;
double gridAllocations = -1;
double scriptedGridAllocations = -1;
double scriptedGridBound = -1;
double diffAllocations = -1;
double groupAllocations = -1;
constexpr int kGroups = 200;
constexpr int kGroupItems = 50;

struct Scene {
    RectTransform* content = nullptr;
    SceneObject* view = nullptr;
    SceneObject* item = nullptr;
};

Scene MakeScene(const char* itemName = "Item") {
    World::Reset();
    YarvGame::ResourceModule::poolModule = SceneObject::Create("PoolModule")->AddComponent<YarvGame::PoolModule>();
    Scene s;
    s.view = SceneObject::Create("List");
    s.view->AddComponent<RectTransform>()->SetSizeDelta({600, 400});
    s.content = SceneObject::Create("Content", s.view->transform())->AddComponent<RectTransform>();
    s.content->Set({0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 0});
    s.item = SceneObject::CreateTemplate(itemName);
    s.item->AddComponent<RectTransform>()->SetSizeDelta({100, 100});
    return s;
}

// Frames of a fling until the content comes to rest; the allocations of the frames after the first `warm`.
// A first fling over the whole list warms it (the pool grows to the most items ever in view), then the
// list goes back to its start and the measured fling follows.
// `atMeasure` runs as the counted frames begin; `measured` gets their number.
template <class Scroll>
double Fling(Scroll* scroll, RectTransform* content, float speed, int warm, const std::function<void()>& atMeasure = {},
             int* measured = nullptr) {
    scroll->SetVelocity({0, speed});
    for (int i = 0; i < 2000 && scroll->velocity() != glm::vec2(0.0f); ++i) Player::Step(1.0f / 60.0f);
    content->SetAnchoredPosition({content->anchoredPosition().x, 0.0f});
    Player::Step(1.0f / 60.0f);
    scroll->SetVelocity({0, speed});
    uint64_t counted = 0;
    int frames = 0;
    for (int i = 0; i < 2000 && scroll->velocity() != glm::vec2(0.0f); ++i) {
        if (i == warm && atMeasure) atMeasure();
        const uint64_t before = benchsupport::AllocationCount();
        Player::Step(1.0f / 60.0f);
        if (i >= warm) {
            counted += benchsupport::AllocationCount() - before;
            ++frames;
        }
    }
    benchmark::DoNotOptimize(content->anchoredPosition());
    if (measured) *measured = frames;
    return frames ? double(counted) / frames : 0.0;
}

// A grid list of 10000 in a scroll view of 600 x 400, three items a line.
YarvGame::UI::UIWarpContent* MakeGrid(Scene& s, ScrollRect*& scroll) {
    scroll = s.view->AddComponent<ScrollRect>();
    scroll->content = Handle<RectTransform>(s.content);
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->decelerationRate = 0.99f;
    auto* list = s.view->AddComponent<YarvGame::UI::UIWarpContent>();
    list->arrangement = YarvGame::UI::UIWarpContent::Arrangement::Vertical;
    list->maxPerLine = 3;
    list->cellWidth = list->cellHeight = 100;
    list->scrollRect = Handle<ScrollRect>(scroll);
    list->content = Handle<RectTransform>(s.content);
    list->goItemPrefab = Handle<SceneObject>(s.item);
    return list;
}

void BM_GridFling(benchmark::State& state) {
    for (auto _ : state) {
        Scene s = MakeScene();
        ScrollRect* scroll = nullptr;
        auto* list = MakeGrid(s, scroll);
        list->Init(kGridItems);
        Player::Step(1.0f / 60.0f);
        gridAllocations = Fling(scroll, s.content, 60000.0f, 5);
        if (list->Pool()->GetAllCount() > 15) state.SkipWithError("more than the lines in view");
    }
    World::Reset();
}
BENCHMARK(BM_GridFling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same fling with a template name past the small-string buffer and a script told of every item bound.
// Neither may cost an allocation: the list builds an item's names in a buffer it keeps and the rename copies
// into the name's own, the script arguments go into a reused list, and the object handed to the script is
// carried in the argument itself and pushed as the state's handle of it.
void BM_ScriptedGridFling(benchmark::State& state) {
    for (auto _ : state) {
        Scene s = MakeScene("ShopGoodsListItemTemplate");
        LuaState lua;
        lua.DoString("bound = 0 function onItem(item, index) bound = bound + 1 end");
        ScrollRect* scroll = nullptr;
        auto* list = MakeGrid(s, scroll);
        list->onInitializeItemLua = lua.GetFunction("onItem");
        list->Init(kGridItems);
        Player::Step(1.0f / 60.0f);
        int frames = 0;
        scriptedGridAllocations = Fling(
            scroll, s.content, 60000.0f, 5, [&] { lua.DoString("bound = 0"); }, &frames);
        const double bound = lua.GetPath("bound").AsNumber();
        scriptedGridBound = frames ? bound / frames : 0.0;
        if (bound <= 0) state.SkipWithError("the script was never called");
        list->onInitializeItemLua = {};
    }
    World::Reset();
}
BENCHMARK(BM_ScriptedGridFling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

YarvGame::UI::UIDiffSizeWarpContent* MakeDiffList(Scene& s) {
    auto* scroll = s.view->AddComponent<YarvGame::UI::ReScrollRect>();
    scroll->content = Handle<RectTransform>(s.content);
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->decelerationRate = 0.99f;
    auto* list = s.view->AddComponent<YarvGame::UI::UIDiffSizeWarpContent>();
    list->spacing = {0, 10};
    list->needMoveTop = false;
    list->itemPrefab = Handle<SceneObject>(s.item);
    for (int i = 0; i < kDiffItems; ++i) list->AddItem(i, {600, float(40 + i % 7 * 10)}, 3);
    list->Refresh();
    return list;
}

void BM_DiffSizeFling(benchmark::State& state) {
    for (auto _ : state) {
        Scene s = MakeScene();
        MakeDiffList(s);
        Player::Step(1.0f / 60.0f);
        diffAllocations = Fling(s.view->GetComponent<YarvGame::UI::ReScrollRect>(), s.content, 40000.0f, 5);
    }
    World::Reset();
}
BENCHMARK(BM_DiffSizeFling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The handler near the end of the list, where its sums run longest, without crossing an item.
void BM_DiffSizeScrollHandler(benchmark::State& state) {
    Scene s = MakeScene();
    auto* list = MakeDiffList(s);
    s.content->SetAnchoredPosition({0, s.content->sizeDelta().y - 500});
    list->OnValueChanged({0, 0});
    for (auto _ : state) {
        list->OnValueChanged({0, 0});
        benchmark::ClobberMemory();
    }
    World::Reset();
}
BENCHMARK(BM_DiffSizeScrollHandler);

void BM_BareSizeSum(benchmark::State& state) {
    std::vector<glm::vec2> sizes;
    for (int i = 0; i < kDiffItems; ++i) sizes.push_back({600, float(40 + i % 7 * 10)});
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& size : sizes) sum += size.y + 10.0f;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareSizeSum);

YarvGame::UI::UIGroupWarpContent* MakeGroupList(Scene& s, ScrollRect* scroll) {
    scroll->content = Handle<RectTransform>(s.content);
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->decelerationRate = 0.99f;
    auto* header = SceneObject::CreateTemplate("Header");
    header->AddComponent<RectTransform>()->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40});
    RectTransform::Of(s.item)->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60});
    auto* list = s.view->AddComponent<YarvGame::UI::UIGroupWarpContent>();
    list->headerHeight = 40;
    list->cellHeight = 60;
    list->viewPixel = 400;
    list->scrollRect = Handle<ScrollRect>(scroll);
    list->content = Handle<RectTransform>(s.content);
    list->goItemPrefab = Handle<SceneObject>(s.item);
    list->goHeaderPrefab = Handle<SceneObject>(header);
    list->Init(std::vector<int32_t>(kGroups, kGroupItems));
    for (int g = 0; g < kGroups; ++g) list->ClickHeader(g);
    return list;
}

void BM_GroupedFling(benchmark::State& state) {
    for (auto _ : state) {
        Scene s = MakeScene();
        auto* scroll = s.view->AddComponent<ScrollRect>();
        MakeGroupList(s, scroll);
        Player::Step(1.0f / 60.0f);
        groupAllocations = Fling(scroll, s.content, 60000.0f, 5);
    }
    World::Reset();
}
BENCHMARK(BM_GroupedFling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One layout pass in the middle of the list: every record's band test and the objects in view placed.
void BM_GroupedLayoutPass(benchmark::State& state) {
    Scene s = MakeScene();
    auto* list = MakeGroupList(s, s.view->AddComponent<ScrollRect>());
    s.content->SetAnchoredPosition({0, s.content->sizeDelta().y / 2});
    list->UpdateRecursively();
    for (auto _ : state) {
        list->UpdateRecursively();
        benchmark::ClobberMemory();
    }
    World::Reset();
}
BENCHMARK(BM_GroupedLayoutPass);

void Setup() {
    benchsupport::Measure(
        "grid list of 10000 flung: allocations a frame after warm-up", [] { return gridAllocations; }, "allocations",
        benchsupport::AtMost(0));
    benchsupport::Measure(
        "grid list of 10000 with a 25-letter template name and a script callback flung: allocations a frame",
        [] { return scriptedGridAllocations; }, "allocations", benchsupport::AtMost(0));
    benchsupport::Measure(
        "the same fling: items bound a frame", [] { return scriptedGridBound; }, "items");
    benchsupport::Measure(
        "the same fling: allocations per item bound (the engine's rename and script push)",
        [] { return scriptedGridBound > 0 ? scriptedGridAllocations / scriptedGridBound : -1; }, "allocations");
    benchsupport::Measure(
        "variable-size list of 5000 flung: allocations a frame after warm-up", [] { return diffAllocations; },
        "allocations", benchsupport::AtMost(0));
    benchsupport::Measure(
        "grouped list of 200 open groups of 50 flung: allocations a frame after warm-up",
        [] { return groupAllocations; }, "allocations", benchsupport::AtMost(0));
    benchsupport::Measure(
        "grouped list of 200 open groups of 50: layout pass",
        [] { return benchsupport::NanosPerIteration("BM_GroupedLayoutPass") / 1000.0; }, "us",
        benchsupport::AtMost(50));
    benchsupport::Compare("variable-size list scroll handler against a bare sum of its sizes",
                          "BM_DiffSizeScrollHandler", "BM_BareSizeSum", 3.0);
}

}  // namespace

YARV_BENCH_MAIN(Setup)
