/*
 * Gives a camera on an object a pooled render texture filed under a tag, so that interface code
 * can fetch the picture by that tag. InitCamera stores the tag, finds the sibling camera, has the
 * controller make the texture and then enters the camera in the camera module; ReleaseCamera
 * undoes this by the same tag. The controller's map is the shared state: components hold the tag
 * and look the texture up when they need it. A texture with the screen's proportions can also
 * listen for resolution changes, and is then swapped for one of the new size under the same tag.
 */
#include "render/models/UI3DModelRender.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Screen.h"
#include "platform/device/DeviceTool.h"
#include "render/utils/YarvRenderingUtils.h"
#include "scene/camera/CameraModule.h"
#include "ui/root/ScalerAdjust.h"

namespace YarvGame::Runtime::Rendering {

namespace {

// The whole screen in pixels, whatever part of it the camera itself covers.
glm::ivec2 CameraPixelSize() { return {engine::Screen::width(), engine::Screen::height()}; }

}  // namespace

// Made on first call and kept for the rest of the run, so the reset callback may hold the bare
// pointer.
UI3DModelRTController* UI3DModelRTController::Instance() {
    static UI3DModelRTController* instance = [] {
        auto* made = new UI3DModelRTController();
        // The pool frees every texture on a world reset; the entries go with them.
        engine::World::RegisterReset("YarvGame::Runtime::Rendering::UI3DModelRTController",
                                     [made] { made->rawImageRTDic.clear(); });
        return made;
    }();
    return instance;
}

// Null both for an unknown tag and for an entry whose texture is gone, which is why
// IsRawImageUsing can rest on it.
engine::RenderTexture* UI3DModelRTController::GetTexture(const std::string& tag) const {
    auto it = rawImageRTDic.find(tag);
    return it == rawImageRTDic.end() ? nullptr : it->second.Get();
}

engine::TemporaryRenderTexture* UI3DModelRTController::InitModelRT(int32_t width, int32_t height,
                                                                   const std::string& tag, bool hasDepth, bool hasAlpha,
                                                                   int32_t downSample, bool enableHDR) {
    // Built ahead of the release, because a bad downSample throws here and the tag must then still
    // hold its old texture.
    const auto descriptor =
        YarvRenderingUtils::CreateRTDescriptor(width, height, false, hasAlpha, downSample, enableHDR);
    ReleaseModelRT(tag);
    auto* texture = engine::RenderTexturePool::GetTemporary(descriptor);
    texture->filterMode = engine::FilterMode::Bilinear;
    rawImageRTDic[tag] = texture;
    return texture;
}

// An unknown tag is ignored, so a second release of the same tag does nothing.
void UI3DModelRTController::ReleaseModelRT(const std::string& tag) {
    auto it = rawImageRTDic.find(tag);
    if (it == rawImageRTDic.end()) return;
    engine::RenderTexturePool::ReleaseTemporary(it->second.Get());
    rawImageRTDic.erase(it);
}

void UI3DModelRTController::ChangeTexture(const std::string& tag, engine::TemporaryRenderTexture* newRT) {
    auto it = rawImageRTDic.find(tag);
    // The same texture must stop here: going on would hand it back to the pool and then keep it in
    // the map.
    if (it == rawImageRTDic.end() || it->second.Get() == newRT) return;
    if (newRT) newRT->filterMode = engine::FilterMode::Bilinear;
    engine::RenderTexturePool::ReleaseTemporary(it->second.Get());
    // A null `newRT` leaves the entry in place but empty, and the tag then counts as unused.
    it->second = newRT;
}

void UI3DModelRender::Awake() {
    // An object without a saved tag goes by its own name; two such objects with equal names would
    // share one texture entry.
    if (cameraTag.empty()) cameraTag = sceneObject()->name();
}

void UI3DModelRender::InitCamera(const std::string& tag) {
    const glm::ivec2 size = CameraPixelSize();
    InitCamera(tag, size.x, size.y, true, true);
}

// The bool here is sizeIsWithResolution, with alpha fixed to true, while in the overload that
// takes a tag and one bool it is hasAlpha.
void UI3DModelRender::InitCamera(const std::string& tag, int32_t width, int32_t height, bool sizeIsWithResolution) {
    InitCamera(tag, width, height, true, sizeIsWithResolution);
}

void UI3DModelRender::InitCamera(const std::string& tag, bool hasAlpha) {
    const glm::ivec2 size = CameraPixelSize();
    InitCamera(tag, size.x, size.y, hasAlpha, true);
}

void UI3DModelRender::InitCamera(const std::string& tag, int32_t width, int32_t height, bool hasAlpha,
                                 bool sizeIsWithResolution) {
    rtSizeIsWithResolution = sizeIsWithResolution;
    // Must be set before InitCameraRenderTexture, which files the texture under cameraTag and not
    // under a parameter.
    cameraTag = tag;
    renderCam = sceneObject()->GetComponent<engine::Camera>();
    InitCameraRenderTexture(renderCam.Get(), width, height, true, hasAlpha);
    if (auto* module = CameraModule::Instance()) module->RegisterExtraCamera(renderCam.Get(), cameraTag);
}

// An id of 0 means that no listener is held, so this can be called at any time and more than once.
void UI3DModelRender::StopFollowing() {
    if (resolutionListener_ == 0) return;
    ScalerAdjust::OnResolutionChanged().RemoveListener(resolutionListener_);
    resolutionListener_ = 0;
}

void UI3DModelRender::InitCameraRenderTexture(engine::Camera* camera, int32_t width, int32_t height, bool hasDepth,
                                              bool hasAlpha) {
    // The old scale and listener go first, so that each early return below leaves the component
    // not following the screen.
    rawImageResolutionScale = -1.0f;
    StopFollowing();
    const bool enableHDR = camera && camera->allowHDR;
    auto* controller = UI3DModelRTController::Instance();
    // A warning and no more: InitModelRT still replaces the held texture. A second InitCamera with
    // the same tag and no release in between also ends up here.
    if (controller->IsRawImageUsing(cameraTag)) engine::Log::Warning("此RT类型已被使用，请检查是否重复申请设置");
    auto* texture = controller->InitModelRT(width, height, cameraTag, hasDepth, hasAlpha, downSample, enableHDR);
    if (camera) camera->targetTexture = texture;
    if (!rtSizeIsWithResolution) return;
    const glm::vec2 r = Device::DeviceTool::relTimeResolution();
    if (r.x <= 0.0f || r.y <= 0.0f) return;
    // Following needs the same share of the screen in width and height. On 1920x1080 a 960x540
    // texture gives 0.5 and 0.5 and is followed; a 1024x1024 one gives about 0.53 and 0.95 and
    // keeps its size.
    if (std::abs(float(texture->width) / r.x - float(texture->height) / r.y) >= 0.01f) return;
    // Taken from the texture as made, not from the size asked for, so a size reduced by the
    // descriptor stays reduced in the same ratio.
    rawImageResolutionScale = float(texture->width) / r.x;
    // The listener holds a handle in place of `this`, and does nothing when the handle no longer
    // yields a component.
    engine::Handle<UI3DModelRender> self(this);
    resolutionListener_ = ScalerAdjust::OnResolutionChanged().AddListener([self] {
        if (auto* render = self.Get()) render->OnResolutionChanged();
    });
}

// Swaps the texture for one of the new screen size times the stored scale: with 0.5, a change to
// 1280x720 gives 640x360. Whoever shows the picture must call GetTexture again afterwards, since
// the texture it had goes back to the pool.
void UI3DModelRender::OnResolutionChanged() {
    if (cameraTag.empty() || rawImageResolutionScale <= 0.0f) return;
    auto* controller = UI3DModelRTController::Instance();
    // Looked up in the map directly, because GetTexture returns the base type and the descriptor
    // is read from the temporary texture.
    auto it = controller->rawImageRTDic.find(cameraTag);
    engine::TemporaryRenderTexture* current = it == controller->rawImageRTDic.end() ? nullptr : it->second.Get();
    engine::Camera* camera = renderCam.Get();
    if (!current || !camera) return;
    const glm::vec2 r = Device::DeviceTool::relTimeResolution();
    // Copying the descriptor keeps the format and other settings; downSample is not applied again,
    // as the scale was measured on the finished texture.
    engine::RenderTextureDescriptor descriptor = current->descriptor();
    descriptor.width = static_cast<int32_t>(r.x * rawImageResolutionScale);
    descriptor.height = static_cast<int32_t>(r.y * rawImageResolutionScale);
    auto* texture = engine::RenderTexturePool::GetTemporary(descriptor);
    controller->ChangeTexture(cameraTag, texture);
    // The camera must be moved over in the same call, because ChangeTexture has just released the
    // texture it was drawing into.
    camera->targetTexture = texture;
}

// The tag is kept, so GetTexture returns null afterwards until a texture is made for that tag
// again.
void UI3DModelRender::ReleaseCamera() {
    if (cameraTag.empty()) return;
    StopFollowing();
    UI3DModelRTController::Instance()->ReleaseModelRT(cameraTag);
    if (auto* camera = renderCam.Get()) camera->targetTexture = nullptr;
    if (auto* module = CameraModule::Instance()) module->UnRegisterExtraCamera(cameraTag);
}

engine::RenderTexture* UI3DModelRender::GetTexture() const {
    return UI3DModelRTController::Instance()->GetTexture(cameraTag);
}

void UI3DModelRender::OnDestroy() { StopFollowing(); }

void RegisterModelComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    // The three saved fields are the same ones the copy constructor takes; the camera handle, the
    // scale and the listener id are run-time state.
    auto& fields = Add<UI3DModelRender>(registry, "UI3DModelRender").fields;
    fields["cameraTag"] = Member(&UI3DModelRender::cameraTag);
    fields["downSample"] = Int(&UI3DModelRender::downSample);
    fields["rtSizeIsWithResolution"] = Bool(&UI3DModelRender::rtSizeIsWithResolution);
    Add<Common::UIParticleModifier>(registry, "UIParticleModifier");
}

YARV_LUA_PUBLISH(UI3DModelRender) {
    using R = UI3DModelRender;
    using Tag = const std::string&;
    // The casts pick one overload for each entry, since the bare name InitCamera would be
    // ambiguous.
    engine::LuaClass<R>("UI3DModelRender")
        .Method("InitCamera", static_cast<void (R::*)(Tag)>(&R::InitCamera))
        .Method("InitCamera", static_cast<void (R::*)(Tag, bool)>(&R::InitCamera))
        .Method("InitCamera", static_cast<void (R::*)(Tag, int32_t, int32_t, bool)>(&R::InitCamera))
        .Method("InitCamera", static_cast<void (R::*)(Tag, int32_t, int32_t, bool, bool)>(&R::InitCamera))
        .Method("ReleaseCamera", &R::ReleaseCamera)
        .Method("GetTexture", &R::GetTexture)
        .Field("downSample", &R::downSample);
}

}  // namespace YarvGame::Runtime::Rendering

namespace YarvGame::Runtime::Common {

// Takes whatever engine::Renderer components the search returns, not just particle ones. It runs
// once, so renderers added under the object later are not switched.
void UIParticleModifier::Start() {
    for (auto* renderer : sceneObject()->GetComponentsInChildren<engine::Renderer>()) {
        if (renderer->sharedMaterials.empty()) continue;
        // The keyword is set on what materials() returns and not through the sharedMaterials list,
        // which serves above only to skip renderers without materials.
        for (const auto& material : renderer->materials())
            if (material) material->EnableKeyword("_IN_UI_ON");
    }
}

}  // namespace YarvGame::Runtime::Common
