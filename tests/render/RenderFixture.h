#pragma once
// A small world for the render tests: the game's layers, shaders of the light modes the features draw
// (opaque and transparent, each with a depth-only pass), renderers made by light mode, queue and layer,
// cameras, and readers of the frame the pipeline drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/VolumetricFog.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"
#include "engine/wiring/Slot.h"
#include "platform/device/DeviceTool.h"
#include "render/features/CustomRenderFeature.h"

namespace rendertest {

inline constexpr int kCharacterLayer = 8;
inline constexpr int kEffectSkillLayer = 9;

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::LayerMask::SetLayerName(kCharacterLayer, "Character");
        engine::LayerMask::SetLayerName(kEffectSkillLayer, "EffectSkill");
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        ResetAll();
        materials_.clear();
        shaders_.clear();
    }
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::LayerMask::Reset();
        engine::ShaderGlobals::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::RenderTemporaries::Reset();
        engine::VolumetricFog::Reset();
        YarvGame::Device::DeviceTool::Reset();
        YarvGame::Rendering::CustomRenderFeature::renderTime = YarvGame::Rendering::CustomRenderTime::Normal;
    }

    // A material of the light mode in the opaque (2000) or transparent (3000) queue; opaque ones also
    // carry a depth-only pass.
    engine::Material* MaterialOf(const std::string& lightMode, bool transparent) {
        const std::string key = lightMode + (transparent ? ".T" : ".O");
        auto& m = materials_[key];
        if (!m) {
            std::vector<std::string> passes{lightMode};
            if (!transparent) passes.push_back("DepthOnly");
            auto& shader = shaders_[key];
            shader = engine::Shader::Create(
                key, passes, transparent ? engine::RenderQueue::Transparent : engine::RenderQueue::Geometry);
            m = engine::Material::Create(key, shader.get());
        }
        return m.get();
    }

    // A renderer named "<lightMode>.<O|T>.<layer>" at z.
    engine::Renderer* MakeRenderer(const std::string& lightMode, bool transparent, const std::string& layer,
                                   float z = 10.0f) {
        auto* go = engine::SceneObject::Create(lightMode + (transparent ? ".T." : ".O.") + layer);
        go->SetLayer(engine::LayerMask::NameToLayer(layer));
        go->transform()->SetLocalPosition({0.0f, 0.0f, z});
        auto* r = go->AddComponent<engine::Renderer>();
        r->sharedMaterials.push_back(engine::Handle<engine::Material>(MaterialOf(lightMode, transparent)));
        return r;
    }

    // Every light mode of the features, opaque and transparent, on the three layers.
    void MakeScene() {
        for (const char* mode : {"UniversalForward", "Character", "SceneEffect", "SceneFog", "Darken"})
            for (bool transparent : {false, true})
                for (const char* layer : {"Default", "Character", "EffectSkill"})
                    MakeRenderer(mode, transparent, layer);
    }

    static engine::Camera* MakeCamera(const std::string& name, int32_t rendererIndex, float depth = 0.0f,
                                      engine::CameraType type = engine::CameraType::Game) {
        auto* go = engine::SceneObject::Create(name);
        auto* camera = go->AddComponent<engine::Camera>();
        camera->depth = depth;
        camera->cameraType = type;
        go->AddComponent<engine::CameraRenderSettings>()->rendererIndex = rendererIndex;
        return camera;
    }

    // A renderer asset with one custom feature drawing the game's three light modes.
    static YarvGame::Rendering::CustomRenderFeature* AddCustomRenderer(
        YarvGame::Rendering::CustomRenderType type, int32_t layerMask = -1,
        std::vector<std::string> tags = {"UniversalForward", "Character", "SceneEffect"}) {
        auto& asset = engine::RenderPipelineAsset::Current();
        auto* data = asset.AddRenderer("Renderer" + std::to_string(asset.rendererDataList.size()));
        auto* feature = data->AddFeature<YarvGame::Rendering::CustomRenderFeature>();
        feature->m_renderType = type;
        feature->m_customDrawLayerMask = layerMask;
        feature->m_customDrawLightModeTags = std::move(tags);
        return feature;
    }

    static const engine::RenderRecord& Frame() { return engine::RenderPipeline::LastFrame(); }

    // Passes run in the last frame, as "event name", in run order.
    static std::vector<std::string> PassesRun(size_t camera = 0) {
        std::vector<std::string> out;
        for (const auto& p : Frame().passes)
            if (p.camera == camera) out.push_back(std::to_string(p.event) + " " + *p.name);
        return out;
    }

    // What the passes of an event drew in the last frame, sorted by name.
    static std::vector<std::string> DrawnAt(int32_t event, size_t camera = 0) {
        std::vector<std::string> out;
        const auto& f = Frame();
        for (const auto& d : f.draws) {
            if (d.camera != camera || d.pass < 0 || f.passes[size_t(d.pass)].event != event) continue;
            for (const std::string& n : f.DrawnNames(d)) out.push_back(n);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::vector<std::string> Names(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    engine::ScopedLogCapture log;

private:
    std::map<std::string, std::unique_ptr<engine::Shader>> shaders_;
    std::map<std::string, std::unique_ptr<engine::Material>> materials_;
};

}  // namespace rendertest
