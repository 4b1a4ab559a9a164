#pragma once
// What the render pipeline and the virtual-camera system keep per camera, as data: the per-camera render
// settings (base or overlay, the overlay stack, renderer index, post-processing, shadows, anti-aliasing,
// volume mask), lights, mesh renderers with their property blocks, the camera brain and virtual cameras.
// Nothing is drawn; the game's rules are seen in these values.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/VirtualCameras.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Camera.h"

namespace engine {

enum class CameraRenderType : int32_t { Base = 0, Overlay = 1 };
enum class AntialiasingMode : int32_t { None = 0, FastApproximate = 1, Subpixel = 2, Temporal = 3 };

class CameraRenderSettings : public Component {
public:
    CameraRenderType renderType = CameraRenderType::Base;
    std::vector<Handle<Camera>> cameraStack;  // overlays drawn over a base camera, in order
    int32_t rendererIndex = 0;
    bool renderPostProcessing = false;
    bool renderShadows = true;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    int32_t volumeLayerMask = 1;
    // Whether the camera asks for the depth texture; the pipeline asset's switch is the default.
    enum class DepthTextureOption : int32_t { Off = 0, On = 1, UsePipelineSettings = 2 };
    DepthTextureOption requiresDepthOption = DepthTextureOption::UsePipelineSettings;
    // Whether the camera asks for the copy of its opaque picture that transparent passes sample; the
    // pipeline asset's switch is the default.
    enum class OpaqueTextureOption : int32_t { Off = 0, On = 1, UsePipelineSettings = 2 };
    OpaqueTextureOption requiresColorOption = OpaqueTextureOption::UsePipelineSettings;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraRenderSettings>(*this); }
};

// The sky a camera beside it clears to when its clear flags ask for the sky, instead of the scene's (saved
// trees name it "Skybox", which is also the name of a kind of asset).
class SkyboxComponent : public Component {
public:
    Handle<Material> material;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SkyboxComponent>(*this); }
};

// The engine's light-type numbers, as light records pass them on.
enum class LightType : int32_t { Spot = 0, Directional = 1, Point = 2 };
// Whether a light casts shadows, and how soft.
enum class LightShadows : int32_t { None = 0, Hard = 1, Soft = 2 };
// Whether the light is shaded per pixel, per vertex or as the pipeline decides.
enum class LightRenderMode : int32_t { Auto = 0, ForcePixel = 1, ForceVertex = 2 };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    float intensity = 1.0f;
    // Linear colour; the final colour the pipeline passes on is colour x intensity.
    glm::vec4 color{1.0f};
    float range = 10.0f;
    // How much of the light bounces in baked indirect lighting.
    float bounceIntensity = 1.0f;
    LightRenderMode renderMode = LightRenderMode::Auto;
    // Full cone angles in degrees.
    float spotAngle = 30.0f;
    float innerSpotAngle = 21.80208f;
    // Rendering layers this light reaches (renderers' rendering-layer masks are matched against it).
    int32_t cullingMask = -1;
    LightShadows shadows = LightShadows::None;

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;
    // Lights enabled on active objects, in the order they were enabled.
    static const std::vector<Light*>& Live();
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Light>(*this); }

private:
    // A copy is listed once it is enabled, like any new light.
    struct Listing {
        bool on = false;
        Listing() = default;
        Listing(const Listing&) {}
        Listing& operator=(const Listing&) { return *this; }
    } listed_;
};

class MeshRenderer : public Renderer {
public:
    // Per-renderer overrides of the material's values.
    int32_t propertyOverrides = 0;
    int32_t propertyBlockClears = 0;
    // Counted, and the renderer's blocks (a tint set through one) go with it.
    void ClearPropertyBlock() {
        propertyOverrides = 0;
        ++propertyBlockClears;
        ClearPropertyBlocks();
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }
};

// A renderer that deforms its mesh by bones: the mesh, the bone transforms in the mesh's bone order and the
// root the bounds follow.
class SkinnedMeshRenderer : public Renderer {
public:
    Handle<Mesh> sharedMesh;
    std::vector<Handle<Transform>> bones;
    Handle<Transform> rootBone;
    // Whether the bounds follow the animated pose each frame or keep the authored box.
    bool updateWhenOffscreen = false;

    void RemapReferences(const ObjectRemap& remap) override {
        for (auto& bone : bones) bone = remap(bone);
        rootBone = remap(rootBone);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SkinnedMeshRenderer>(*this); }
};

// Registers the types above for templates (once per registry; again replaces).
void RegisterRenderComponents(ComponentRegistry& registry = ComponentRegistry::Default());

}  // namespace engine
