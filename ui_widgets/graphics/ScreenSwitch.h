#pragma once
// A capture for screen transitions: a list of cameras is rendered into an off-screen texture, a rectangle
// of it is copied into a readable texture, and that texture can be shown as a sprite in front of the UI
// camera, so that what was on screen stays visible while the scene behind it changes.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"

namespace YarvGame::UI {

class ScreenSwitchBase {
public:
    ScreenSwitchBase() { Setup(); }
    virtual ~ScreenSwitchBase() = default;

    void Setup();
    void SetWatchCamera(engine::Camera* camera);
    void AddCamera(engine::Camera* camera);
    virtual std::shared_ptr<engine::PixelTexture> CaptureScreenshot(engine::Rect rect, int32_t width, int32_t height);
    engine::SpriteRenderer* CreateSprite(engine::Rect rect, int32_t width, int32_t height);

    engine::Camera* watchCamera() const { return m_WatchCamera.Get(); }
    const std::vector<engine::Handle<engine::Camera>>& cameras() const { return m_CamToRenderList; }
    const std::vector<engine::Handle<engine::SpriteRenderer>>& sprites() const { return m_SpriteList; }
    float spriteScale() const { return m_fSpriteScale; }

private:
    engine::Handle<engine::Camera> m_WatchCamera;
    int32_t m_iScreenWidth = 0;
    int32_t m_iScreenHeight = 0;
    std::vector<engine::Handle<engine::SpriteRenderer>> m_SpriteList;
    std::vector<engine::Handle<engine::Camera>> m_CamToRenderList;
    float m_fSpriteScale = 1.0f;
    // What the sprites show; kept for as long as the capture object lives.
    std::vector<std::shared_ptr<engine::PixelTexture>> textures_;
    std::vector<std::unique_ptr<engine::TextureSprite>> spriteAssets_;
};

class ScreenSwitchModule : public engine::Component {
public:
    engine::Rect m_TestRect;
    int32_t m_Width = 0;
    int32_t m_Height = 0;

    void Awake() override { m_ScreenSwitchBase = std::make_shared<ScreenSwitchBase>(); }
    void Start() override;
    ScreenSwitchBase* capture() const { return m_ScreenSwitchBase.get(); }

    ScreenSwitchModule() = default;
    ScreenSwitchModule(const ScreenSwitchModule& other)
        : engine::Component(other), m_TestRect(other.m_TestRect), m_Width(other.m_Width), m_Height(other.m_Height) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScreenSwitchModule>(*this); }

private:
    std::shared_ptr<ScreenSwitchBase> m_ScreenSwitchBase;
};

}  // namespace YarvGame::UI
