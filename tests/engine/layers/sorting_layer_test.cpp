// The sorting-layer registry and what canvases and renderers read and write through it.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/layers/SortingLayer.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/ui/Canvas.h"

using namespace engine;

namespace {

// The layer registry is static and is not cleared by the world reset alone being relied on, so
// both are reset around each test.
class SortingLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        SortingLayer::Reset();
    }
    void TearDown() override {
        World::Reset();
        SortingLayer::Reset();
    }
};

TEST_F(SortingLayerTest, LayersKeepTheirIdsAndDrawInTheOrderAdded) {
    // The default layer exists from the start, with id 0.
    EXPECT_EQ(SortingLayer::NameToID("Default"), 0);
    const int panel = SortingLayer::Add("Panel");
    const int top = SortingLayer::Add("TopLayer");
    EXPECT_NE(panel, 0);
    EXPECT_NE(panel, top);
    EXPECT_EQ(SortingLayer::Add("Panel"), panel) << "an existing name keeps its id";
    // An empty name is refused with -1 and adds no layer.
    EXPECT_EQ(SortingLayer::Add(""), -1);
    EXPECT_EQ(SortingLayer::IDToName(top), "TopLayer");
    EXPECT_EQ(SortingLayer::GetLayerValueFromID(0), 0);
    // The draw value is the layer's position in the order added, here 0, 1 and 2, and is separate
    // from its id.
    EXPECT_EQ(SortingLayer::GetLayerValueFromID(panel), 1);
    EXPECT_EQ(SortingLayer::GetLayerValueFromName("TopLayer"), 2);
    // Default and the two new layers; the repeated and the empty name added nothing.
    EXPECT_EQ(SortingLayer::layers().size(), 3u);
}

TEST_F(SortingLayerTest, AnUnknownNameOrIdMeansDefaultWithOneWarningEach) {
    ScopedLogCapture cap;
    // Repeats the lookups to show that a warning is given once per unknown name or id and not once
    // per call.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SortingLayer::NameToID("Defalut"), SortingLayer::kDefaultId);
        EXPECT_EQ(SortingLayer::IDToName(77), "Default");
        EXPECT_EQ(SortingLayer::GetLayerValueFromID(77), 0);
    }
    EXPECT_FALSE(SortingLayer::IsValid(77));
    // One for the name and one for id 77, which two different lookups share. IsValid adds none.
    EXPECT_EQ(cap->Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "\"Defalut\""));
    EXPECT_EQ(SortingLayer::NameToID("Other"), 0);
    EXPECT_EQ(cap->Count(LogLevel::Warning), 3u) << "each name warns once";
}

TEST_F(SortingLayerTest, CanvasAndRenderersGoThroughTheRegistry) {
    SortingLayer::Add("Back");
    const int panel = SortingLayer::Add("Panel");
    auto* canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
    EXPECT_EQ(canvas->sortingLayerID(), 0);
    canvas->SetSortingLayerID(panel);
    EXPECT_EQ(canvas->sortingLayerName, "Panel");
    // The canvas is written by name here, and its id follows from that name, so the two cannot
    // drift apart.
    canvas->sortingLayerName = "Back";
    EXPECT_EQ(canvas->sortingLayerID(), SortingLayer::NameToID("Back"));

    // Particle and trail renderers are renderers: the same members reach both.
    auto* fx = SceneObject::Create("fx");
    // Held as base pointers so that both kinds are driven through the same renderer members.
    std::vector<Renderer*> renderers = {fx->AddComponent<ParticleSystemRenderer>(), fx->AddComponent<TrailRenderer>()};
    for (Renderer* r : renderers) {
        r->SetSortingLayerID(panel);
        EXPECT_EQ(r->sortingLayerName(), "Panel");
        // Default is 0, Back is 1 and Panel is 2. The sort value is stored in the renderer, so
        // each change of layer has to refresh it.
        EXPECT_EQ(r->sortingLayerValue, 2) << "the value the draws sort by follows the layer";
        r->SetSortingLayerName("Back");
        EXPECT_EQ(r->sortingLayerValue, 1);
        ScopedLogCapture cap;
        r->SetSortingLayerID(1234);
        // An unregistered id is not kept: both the id and the sort value fall back to the default
        // layer's 0.
        EXPECT_EQ(r->sortingLayerID(), 0);
        EXPECT_EQ(r->sortingLayerValue, 0);
    }
    // The loop left both renderers on the default layer, so a layer other than 0 is needed to tell
    // a copied value from a fresh one.
    renderers[1]->SetSortingLayerID(panel);
    auto copy = renderers[1]->Clone();
    EXPECT_EQ(static_cast<Renderer&>(*copy).sortingLayerID(), panel) << "copies keep the layer";
}

}  // namespace
