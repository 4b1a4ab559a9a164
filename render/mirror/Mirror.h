#pragma once
// A flat reflective object: just before the pipeline draws the camera it reflects for, the mirror draws
// the scene again through a hidden camera mirrored in the object's plane, into a small square texture
// that its material samples as "_ReflectionTex", blurred when asked. The reflection camera keeps the
// source camera's projection and culls with the source camera's frustum. The texture and the camera
// belong to the component (not to a camera) from the first frame drawn after it is enabled until it is
// disabled; only `targetCamera` is ever mirrored.

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Camera.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Rendering {

class Mirror : public engine::Component {
public:
    Mirror() = default;
    // A copy takes the settings, never the original's texture, camera or blur material.
    Mirror(const Mirror& other);
    ~Mirror() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Mirror>(*this); }
    // A copy mirrors its own tree's camera when the template named one of its nodes.
    void RemapReferences(const engine::ObjectRemap& remap) override { targetCamera = remap(targetCamera); }

    int32_t textureSize = 256;
    // The plane is moved this far against its normal, so that the surface itself is not reflected.
    float clipPlaneOffset = 0.07f;
    int32_t reflectLayers = -1;
    // None: the main camera, taken on first use and kept.
    engine::Handle<engine::Camera> targetCamera;
    engine::Handle<engine::Camera> m_reflectionCamera;
    // The sky the reflection shows instead of the source camera's.
    engine::Handle<engine::Material> skyboxMaterial;
    engine::Handle<engine::TemporaryRenderTexture> m_ReflectionTexture;
    int32_t m_OldReflectionTextureSize = 0;
    bool IsBlur = false;
    int32_t DownSampleNum = 2;
    float BlurSpreadSize = 3.0f;
    int32_t BlurIterations = 3;
    engine::Handle<engine::Shader> CurShader;

    void OnEnable() override;
    void OnDisable() override;

    // The work for one camera about to be drawn (the pipeline's begin-camera-rendering listener).
    void CameraRender(engine::ScriptableRenderContext& context, engine::Camera& camera);
    // Takes the main camera as the target when there is none yet; whether `camera` is the target.
    bool CheckCamera(engine::Camera* camera);
    void CreateMirrorObjects(engine::Camera* camera);
    void UpdateCameraModes(engine::Camera* src, engine::Camera* dest);
    // The reflection in the plane (x, y, z, w): the points p with x p.x + y p.y + z p.z + w = 0 stay.
    static void CalculateReflectionMatrix(glm::mat4& reflectionMat, const glm::vec4& plane);
    // Blurs the texture in place; nothing without the blur shader.
    void BlurTexture(engine::RenderTexture* target);
    // Made on first use from the built-in "Shader/RapidBlurEffect"; none while that shader is missing.
    engine::Material* BlurMaterial();
    engine::Material* blurMat() const { return blurMat_.get(); }

private:
    void DestroyMirrorObjects();

    int32_t listener_ = 0;
    std::unique_ptr<engine::Material> blurMat_;
};

// Registers the mirror for saved object trees.
void RegisterMirrorComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Rendering
