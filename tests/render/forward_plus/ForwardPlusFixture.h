/*
 * Sets up a clean engine world for each test and supplies what a render pass works on: cameras,
 * lights, hand-made light records and the rendering data that ties them together. A test can place
 * objects and render the whole pipeline, or build records with MakeVisible, wrap them with DataFor
 * and hand the result to a pass itself. The engine state is global, so it is reset both before and
 * after a test. ProbeFeature puts test passes such as KeywordProbe into the same queue as the
 * passes under test.
 */
#pragma once
// A world for the Forward+ tests: a 1920 x 1080 screen, a camera at the origin looking down +z, lights
// placed by hand, and one renderer per test carrying the feature under test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"

namespace forwardplustest {

// A light record made by hand, as the pipeline would list it.
inline engine::VisibleLight MakeVisible(engine::LightType type, glm::vec3 position, float range,
                                        glm::vec3 forward = {0, 0, 1}, float spotAngle = 30.0f) {
    engine::VisibleLight v;
    v.lightType = type;
    v.finalColor = {1.0f, 0.5f, 0.25f, 1.0f};
    v.localToWorldMatrix = glm::mat4(1.0f);
    // Column 2 carries the unit forward axis and column 3 the position; columns 0 and 1 stay those
    // of the identity, so the matrix is not a real rotation. A forward of {0, 0, 2} is stored as
    // {0, 0, 1}, and one of zero length must not be passed, as normalising it divides by zero.
    v.localToWorldMatrix[2] = glm::vec4(glm::normalize(forward), 0.0f);
    v.localToWorldMatrix[3] = glm::vec4(position, 1.0f);
    v.range = range;
    v.spotAngle = spotAngle;
    return v;
}

class ForwardPlusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::Screen::SetSize(1920, 1080);
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::ShaderGlobals::Reset();
        engine::GpuGlobals::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
    }

    engine::ScriptableRendererData& Renderer() {
        auto& asset = engine::RenderPipelineAsset::Current();
        // Only an empty asset gets a renderer, so later calls in a test add their features to the
        // same one.
        if (asset.rendererDataList.empty()) asset.AddRenderer("ForwardPlusRenderer");
        return *asset.rendererDataList.front();
    }

    engine::Camera* MakeCamera(engine::CameraType type = engine::CameraType::Game) {
        auto* go = engine::SceneObject::Create("Camera");
        auto* camera = go->AddComponent<engine::Camera>();
        camera->cameraType = type;
        return camera;
    }

    engine::Light* MakeLight(engine::LightType type, glm::vec3 position, float range = 5.0f,
                             glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        // The counter lives in the fixture, so names run Light1, Light2 and so on within one test.
        auto* go = engine::SceneObject::Create("Light" + std::to_string(++lights_));
        go->transform()->SetLocalPosition(position);
        go->transform()->SetLocalRotation(rotation);
        auto* light = go->AddComponent<engine::Light>();
        light->type = type;
        light->range = range;
        return light;
    }

    // Rendering data of the camera as the pipeline would hand it to a pass, over the given lights.
    engine::RenderingData DataFor(engine::Camera* camera, std::vector<engine::VisibleLight>& lights,
                                  std::vector<int32_t>& map, int32_t mainLight, int width = 1920, int height = 1080) {
        engine::RenderingData rd;
        rd.cameraData.camera = camera;
        rd.cameraData.cameraType = camera->cameraType;
        rd.cameraData.cameraTargetDescriptor.width = width;
        rd.cameraData.cameraTargetDescriptor.height = height;
        rd.cameraData.pixelWidth = width;
        rd.cameraData.pixelHeight = height;
        rd.cameraData.viewMatrix = camera->transform()->worldToLocalMatrix();
        rd.cameraData.projectionMatrix = camera->projectionMatrix();
        // The map starts as the identity whatever it held before: three lights give 0, 1, 2.
        map.clear();
        for (size_t i = 0; i < lights.size(); ++i) map.push_back(static_cast<int32_t>(i));
        // The rendering data keeps the addresses of both vectors, so they must outlive it.
        rd.lightData.visibleLights = &lights;
        rd.lightData.lightIndexMap = &map;
        rd.lightData.mainLightIndex = mainLight;
        return rd;
    }

private:
    int lights_ = 0;
};

// A pass that notes whether a keyword was on while it ran.
class KeywordProbe : public engine::ScriptableRenderPass {
public:
    KeywordProbe(int32_t event, std::string keyword) : keyword_(std::move(keyword)) { renderPassEvent = event; }
    void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {
        seen.push_back(engine::ShaderGlobals::IsKeywordEnabled(keyword_));
    }
    // One entry for each Execute, so a test can compare frames in order.
    std::vector<bool> seen;

private:
    std::string keyword_;
};

// Queues the given passes for every camera.
class ProbeFeature : public engine::ScriptableRendererFeature {
public:
    explicit ProbeFeature(std::vector<engine::ScriptableRenderPass*> probes) : probes_(std::move(probes)) {}
    void Create() override {}
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
        for (auto* p : probes_) renderer.EnqueuePass(p);
    }

private:
    // Not owned: the passes have to outlive the rendering that uses them.
    std::vector<engine::ScriptableRenderPass*> probes_;
};

}  // namespace forwardplustest
