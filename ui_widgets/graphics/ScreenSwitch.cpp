/*
 * Renders a list of cameras into one off-screen texture and shows the resulting picture as a
 * sprite under the watch camera. ScreenSwitchModule::Start names the cameras, and SetWatchCamera
 * has to run before CreateSprite, which reads both the parent and the scale it stores. The capture
 * object owns the textures and sprite assets while the renderers hold raw pointers to them, so it
 * has to outlive what it shows.
 */
#include "ui_widgets/graphics/ScreenSwitch.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "ui/root/UIManager.h"

namespace YarvGame::UI {

void ScreenSwitchBase::Setup() {
    m_iScreenWidth = engine::Screen::width();
    m_iScreenHeight = engine::Screen::height();
}

// The scale is the world width of the view, one unit beyond the near plane, per screen pixel,
// times 10000. A span of 2 on a 1000 pixel wide screen gives 20. With no camera or no screen width
// the former scale stays.
void ScreenSwitchBase::SetWatchCamera(engine::Camera* camera) {
    m_WatchCamera = camera;
    if (!camera || m_iScreenWidth <= 0) return;
    const float depth = camera->nearClipPlane + 1.0f;
    const float span =
        camera->ViewportToWorldPoint({1.0f, 0.0f, depth}).x - camera->ViewportToWorldPoint({0.0f, 0.0f, depth}).x;
    m_fSpriteScale = span / float(m_iScreenWidth) * 100.0f * 100.0f;
}

void ScreenSwitchBase::AddCamera(engine::Camera* camera) {
    if (!camera) return;
    // List order is render order, and a camera listed twice would be rendered twice per capture.
    for (const auto& listed : m_CamToRenderList)
        if (listed.Get() == camera) return;
    m_CamToRenderList.emplace_back(camera);
}

std::shared_ptr<engine::PixelTexture> ScreenSwitchBase::CaptureScreenshot(engine::Rect rect, int32_t width,
                                                                          int32_t height) {
    auto target = std::make_unique<engine::RenderTexture>("ScreenSwitch", std::vector<uint8_t>{});
    target->Create();
    auto texture = std::make_shared<engine::PixelTexture>("ScreenSwitch", std::max(0, width), std::max(0, height));
    for (const auto& listed : m_CamToRenderList) {
        engine::Camera* camera = listed.Get();
        if (!camera) continue;
        // The cameras get a raw pointer to a texture that dies with this call, hence the second
        // loop that clears it before Release.
        camera->targetTexture = target.get();
        camera->Render();
    }
    // Nothing is drawn headless: the pixels of `rect` read black.
    for (const auto& listed : m_CamToRenderList)
        if (engine::Camera* camera = listed.Get()) camera->targetTexture = nullptr;
    target->Release();
    return texture;
}

engine::SpriteRenderer* ScreenSwitchBase::CreateSprite(engine::Rect rect, int32_t width, int32_t height) {
    std::shared_ptr<engine::PixelTexture> texture = CaptureScreenshot(rect, width, height);
    engine::Camera* watch = m_WatchCamera.Get();
    engine::SceneObject* o = engine::SceneObject::Create("Sprite_", watch ? watch->transform() : nullptr);
    o->transform()->SetLocalPosition({0.0f, 0.0f, 100.0f});
    o->transform()->SetLocalScale({m_fSpriteScale, m_fSpriteScale, 1.0f});
    o->SetLayer(engine::LayerMask::NameToLayer("UI"));
    auto* renderer = o->AddComponent<engine::SpriteRenderer>();
    renderer->sortingOrder = 100;
    spriteAssets_.push_back(std::make_unique<engine::TextureSprite>(
        "Sprite_", texture, glm::vec4(0.0f, 0.0f, float(width), float(height)), glm::vec2(0.5f)));
    renderer->sprite = spriteAssets_.back().get();
    // Moved last, because the sprite asset above is still built from this pointer.
    textures_.push_back(std::move(texture));
    m_SpriteList.emplace_back(renderer);
    return renderer;
}

void ScreenSwitchModule::Start() {
    engine::Camera* ui = UIManager::UICamera();
    if (!ui || !m_ScreenSwitchBase) return;
    m_ScreenSwitchBase->SetWatchCamera(ui);
    m_ScreenSwitchBase->AddCamera(ui);
    // Without a main camera this adds nothing, since AddCamera ignores null.
    m_ScreenSwitchBase->AddCamera(engine::Camera::main());
}

}  // namespace YarvGame::UI
