#pragma once
// 3D models inside interface panels: a camera renders them into a texture held per camera tag, which a raw
// image shows. A texture sized from the screen follows the screen's resolution changes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Camera.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Runtime::Rendering {

// Owns the tags' textures (temporary render textures) until they are released or replaced.
class UI3DModelRTController {
public:
    static UI3DModelRTController* Instance();

    engine::RenderTexture* GetTexture(const std::string& tag) const;
    bool IsRawImageUsing(const std::string& tag) const { return GetTexture(tag) != nullptr; }
    // Replaces the tag's texture with a new one of the described size (bilinear); throws for a downSample
    // outside 0 .. 8, leaving the held texture as it was.
    engine::TemporaryRenderTexture* InitModelRT(int32_t width, int32_t height, const std::string& tag, bool hasDepth,
                                                bool hasAlpha, int32_t downSample, bool enableHDR);
    void ReleaseModelRT(const std::string& tag);
    // Takes `newRT` in place of the tag's texture; without one held for the tag nothing changes and `newRT`
    // stays the caller's.
    void ChangeTexture(const std::string& tag, engine::TemporaryRenderTexture* newRT);

    std::map<std::string, engine::Handle<engine::TemporaryRenderTexture>> rawImageRTDic;
};

class UI3DModelRender : public engine::Component {
public:
    UI3DModelRender() = default;
    UI3DModelRender(const UI3DModelRender& other)
        : Component(other),
          cameraTag(other.cameraTag),
          downSample(other.downSample),
          rtSizeIsWithResolution(other.rtSizeIsWithResolution) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI3DModelRender>(*this); }

    engine::Handle<engine::Camera> renderCam;
    std::string cameraTag;
    int32_t downSample = 0;
    float rawImageResolutionScale = -1.0f;
    bool rtSizeIsWithResolution = false;

    void InitCamera(const std::string& tag);
    void InitCamera(const std::string& tag, int32_t width, int32_t height, bool sizeIsWithResolution);
    void InitCamera(const std::string& tag, bool hasAlpha);
    void InitCamera(const std::string& tag, int32_t width, int32_t height, bool hasAlpha, bool sizeIsWithResolution);
    void ReleaseCamera();
    engine::RenderTexture* GetTexture() const;

    void InitCameraRenderTexture(engine::Camera* camera, int32_t width, int32_t height, bool hasDepth, bool hasAlpha);
    void OnResolutionChanged();

    void Awake() override;
    // Stops following the screen; the texture and the camera module's entry stay until ReleaseCamera.
    void OnDestroy() override;

private:
    void StopFollowing();

    uint32_t resolutionListener_ = 0;
};

// Registers the component for saved object trees, with the particle switch of the same folder.
void RegisterModelComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::Runtime::Rendering

namespace YarvGame::Runtime::Common {

// Switches the particle materials under its object to their in-interface variant on its first frame.
class UIParticleModifier : public engine::Component {
public:
    UIParticleModifier() = default;
    UIParticleModifier(const UIParticleModifier& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIParticleModifier>(*this); }
    void Start() override;
};

}  // namespace YarvGame::Runtime::Common
