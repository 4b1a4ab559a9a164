#pragma once
// Volumes on chosen layers with chosen flags, weights and priorities, and a clean set of managers,
// accumulators, globals and render settings around each test.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/ShaderGlobals.h"
#include "engine/wiring/Slot.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"

namespace volumetest {

using namespace YarvGame::Rendering;
using EnvManager = YarvVolumeManager<EnvironmentVolume>;
using LightManager = YarvVolumeManager<LightSettingVolume>;

class VolumeFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        EnvManager::Reset();
        LightManager::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::ShaderGlobals::Reset();
        engine::RenderSettings::Reset();
        engine::QualitySettings::Reset();
        ResetAccumulators();
    }

    // A light-setting volume whose shadow block is used and overriding, enabled on `layer`.
    static LightSettingVolume* ShadowVolume(float distance, float weight, int32_t priority = 1, int layer = 0,
                                            bool use = true, bool override = true) {
        auto* go = engine::SceneObject::Create("shadow" + std::to_string(distance));
        go->SetLayer(layer);
        auto* v = go->AddComponent<LightSettingVolume>();
        v->useShadow = use;
        v->overrideShadow = override;
        v->shadowParameter.shadowDistance = distance;
        v->set_proprity(priority);
        v->set_weight(weight);
        return v;
    }

    engine::ScopedLogCapture log;
};

}  // namespace volumetest
