/*
 * Draws a main and a UI camera through the player's frame loop and turns the recorded commands
 * into short strings that tests can compare as whole lists. A test makes the cameras, steps a
 * frame, labels the textures it cares about and then calls CommandsOf, which filters the last
 * frame by camera and pass and hands each remaining command to Describe. Labels have to be set
 * before the commands are read, because they are looked up at that moment.
 */
#pragma once
// The game's renderers with a main camera (scene renderer) and a UI camera (UI renderer) drawn by the
// frame loop, and readers of the copies and other commands the passes recorded.

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "render/install/Install.h"
#include "tests/render/RenderFixture.h"

namespace rendertest {

class UiFixture : public RenderFixture {
protected:
    void SetUp() override {
        // The base set-up resets the layer names, the pipeline asset and the pipeline, so
        // everything below has to come after it or it would be wiped.
        RenderFixture::SetUp();
        engine::LayerMask::SetLayerName(kUi3DLayer, "3DUI");
        render::BuildRenderers(engine::RenderPipelineAsset::Current());
        engine::RenderPipeline::Install();
    }

    static constexpr int kUi3DLayer = 12;
    // Positions of the cameras in the frame record, to be passed as the camera argument of the
    // readers; they are not the cameras' instance ids.
    static constexpr size_t kMain = 0;
    static constexpr size_t kUi = 1;

    // The second argument picks the renderer (0 scene, 1 UI) and the third the depth. The lower
    // depth puts the main camera first, which kMain and kUi rely on.
    void MainAndUiCameras() {
        main_ = MakeCamera("Main", 0, 0.0f);
        ui_ = MakeCamera("UI", 1, 1.0f);
    }
    static void Step() { engine::Player::Step(1.0f / 60.0f); }

    // Textures named in descriptions of copies: label by instance id.
    void Label(const engine::RenderTexture* texture, std::string label) {
        if (texture) labels_[texture->GetInstanceID()] = std::move(label);
    }
    std::string TargetName(engine::RenderTargetIdentifier t) const {
        switch (t.kind()) {
            case engine::RenderTargetIdentifier::Kind::None: return "none";
            case engine::RenderTargetIdentifier::Kind::CameraTarget: return "camera";
            case engine::RenderTargetIdentifier::Kind::Name: return engine::ShaderIds::PropertyName(t.nameId());
            case engine::RenderTargetIdentifier::Kind::Texture: {
                auto it = labels_.find(t.textureId());
                // An unlabelled texture still gets a readable name, so a forgotten label shows up
                // as a text mismatch and not as a crash.
                return it == labels_.end() ? "texture" : it->second;
            }
        }
        return "?";
    }
    static std::string MaterialName(const engine::Material* m) {
        // A blit may carry no material; it then reads as "copy#" and the pass number.
        if (!m) return "copy";
        const std::string& n = m->name();
        // Keeps what follows the last slash, so "A/B" gives "B". Without a slash rfind returns
        // npos, and npos + 1 wraps to 0, which keeps the whole name.
        return n.substr(n.rfind('/') + 1);
    }
    std::string Describe(const engine::RenderCommand& c) const {
        using T = engine::RenderCommand::Type;
        switch (c.type) {
            case T::Blit:
                return fmt::format("blit {}>{} {}#{}", TargetName(c.source), TargetName(c.color),
                                   MaterialName(c.material), c.shaderPass);
            case T::SetGlobalFloat:
                return fmt::format("float {} {:g}", engine::ShaderIds::PropertyName(c.nameId), c.value);
            case T::GetTemporaryRT:
                return fmt::format("get {} {}x{} d{}", engine::ShaderIds::PropertyName(c.nameId), c.descriptor.width,
                                   c.descriptor.height, c.descriptor.depthBufferBits);
            case T::ReleaseTemporaryRT: return "release " + engine::ShaderIds::PropertyName(c.nameId);
            case T::SetRenderTarget: return fmt::format("bind {}/{}", TargetName(c.color), TargetName(c.depth));
            case T::SetGlobalTexture:
                return fmt::format("global {}={}", engine::ShaderIds::PropertyName(c.nameId), TargetName(c.color));
            case T::DrawMesh:
                return fmt::format("mesh {} sub{} {}#{}", c.mesh ? c.mesh->name() : "none", c.submesh,
                                   MaterialName(c.material), c.shaderPass);
            case T::ClearRenderTarget: return "clear";
            default: return "other";
        }
    }
    // The commands a pass of that name recorded for the camera in the last frame, profiling scopes left out.
    std::vector<std::string> CommandsOf(const std::string& pass, size_t camera) const {
        std::vector<std::string> out;
        const auto& f = Frame();
        for (const auto& c : f.commands) {
            // The test for a negative pass has to stand before the lookup: such a command belongs
            // to no pass, and its index would run outside the list.
            if (c.camera != camera || c.pass < 0 || *f.passes[size_t(c.pass)].name != pass) continue;
            using T = engine::RenderCommand::Type;
            if (c.command.type == T::BeginSample || c.command.type == T::EndSample) continue;
            out.push_back(Describe(c.command));
        }
        return out;
    }

    engine::Camera* main_ = nullptr;
    engine::Camera* ui_ = nullptr;

private:
    // Keyed by instance id and not by pointer, so a label can still be looked up after its texture
    // has gone back to the pool.
    std::map<int32_t, std::string> labels_;
};

}  // namespace rendertest
