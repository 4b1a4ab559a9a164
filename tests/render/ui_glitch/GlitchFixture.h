/*
 * Sets up a canvas, a base material and the shaders, and gives tests a way to build an enabled
 * effect element, step frames, and read back what the effect produced. An effect's output appears
 * in two places: the bytes of its row in a parameter texture belonging to its class, and the
 * material its graphic draws with. The shaders, base material and resource belong to the fixture
 * and are referred to by handles, so the world is reset in TearDown, before these members are
 * destroyed.
 */
#pragma once
// Effect elements under a canvas, drawn with a base material whose copies get the glitch shaders from a
// resource asset that names all six.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <functional>
#include <vector>

#include "effects/level/UIEffectResourceData.h"
#include "render/ui_glitch/UIGlitchEffects.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace glitch_test {

using namespace YarvGame::UI::Effect;

// Has the two passes that effects switch between by scope, and the two texture slots they fill.
inline std::unique_ptr<engine::Shader> EffectShader(std::string name) {
    auto shader = engine::Shader::Create(std::move(name), {"Effect", "UIEffectPost"});
    shader->AddTexture("_ParamTex").AddTexture("_NoiseTex");
    return shader;
}

class GlitchTest : public ::testing::Test {
public:
    void SetUp() override {
        engine::World::Reset();
        baseShader_ = engine::Shader::Create("UI/Default", {""});
        base_ = engine::Material::Create("UIBase", baseShader_.get());
        for (const char* name : {"GlitchDigitalStripe", "GlitchScanLineJitter", "GlitchDigitalStripeAndScanlineJitter",
                                 "GlitchScanLineJitterAndLineBlock", "ScanAndMosaic", "GlitchUber"}) {
            shaders_.push_back(EffectShader(name));
            // The handle points at the shader itself, which stays in place when the vector grows
            // and moves its owning pointers.
            resource_.shaderRes.push_back({name, engine::Handle<engine::Shader>(shaders_.back().get())});
        }
        canvas_ = engine::SceneObject::Create("Canvas");
        // Make copies this layer to its elements. An area effect on it is counted among the 2D
        // post requests, while one on layer 0 counts as 3D.
        canvas_->SetLayer(5);
        canvas_->AddComponent<engine::RectTransform>();
        canvasComponent_ = canvas_->AddComponent<engine::Canvas>();
        // Without this channel the line-block and uber effects log a warning when their material
        // copy is made.
        canvasComponent_->additionalShaderChannels = engine::AdditionalCanvasShaderChannels::TexCoord1;
    }
    void TearDown() override { engine::World::Reset(); }

    // An element with graphic G and effect T, enabled after its values are set by `prepare`.
    template <class T, class G = engine::UiImage>
    T* Make(std::type_identity_t<std::function<void(T&)>> prepare = {},
            std::type_identity_t<std::function<void(G&)>> look = {}) {
        // type_identity_t keeps both callbacks out of template deduction, so callers can pass
        // generic lambdas or nullptr.
        engine::SceneObject* o = engine::SceneObject::Create("Element", canvas_->transform());
        o->SetLayer(canvas_->layer());
        // Inactive until everything is in place, so the effect's first enable already sees its
        // material, resource and values.
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
        G* g = o->AddComponent<G>();
        g->material = engine::Handle<engine::Material>(base_.get());
        if (look) look(*g);
        T* fx = o->AddComponent<T>();
        // Set before prepare runs, so that a test can clear it again there.
        fx->Resource = engine::Handle<YarvGame::UIEffectResourceData>(&resource_);
        if (prepare) prepare(*fx);
        o->SetActive(true);
        return fx;
    }

    template <class T>
    static int Byte(T* fx, int channel) {
        // The texture is shared by the class; the instance passed in selects the row.
        return T::ParamTex().GetData(*fx, channel);
    }
    static engine::Material* Drawn(engine::Component* fx) {
        return fx->sceneObject()->template GetComponent<engine::Graphic>()->materialForRendering();
    }
    static void Frame(float dt = 0.02f) { engine::Player::Step(dt); }

    std::unique_ptr<engine::Shader> baseShader_;
    std::unique_ptr<engine::Material> base_;
    std::vector<std::unique_ptr<engine::Shader>> shaders_;
    YarvGame::UIEffectResourceData resource_;
    engine::SceneObject* canvas_ = nullptr;
    engine::Canvas* canvasComponent_ = nullptr;
};

}  // namespace glitch_test
