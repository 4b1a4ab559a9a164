/*
 * Turns a count of holders into one on/off state: Open and Close move the count, Apply compares it
 * with zero, and DoOpen and DoClose act only when the state really changes, telling both the
 * listeners and the enableFlip slot. CameraMirrorLogic finds or adds the flipper on a camera's
 * object; its OnEnter and OnLeave must be paired, since each moves the shared count by one.
 */
#include "ui_widgets/graphics/ImageFlipper.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Camera.h"
#include "engine/ui/ScriptUiEvent.h"
#include "ui_widgets/graphics/GraphicsServices.h"

namespace YarvGame::UI {

namespace {

// Until the UI pass fills the slot the flag is only kept by the flipper.
void SetFlipFlag(bool enable) {
    if (UIWidgets::GraphicsServices::enableFlip) UIWidgets::GraphicsServices::enableFlip(enable);
}

}  // namespace

void ImageFlipper::Open() {
    ++refCount_;
    Apply();
}

void ImageFlipper::Close() {
    if (refCount_ <= 0) {
        engine::Log::Warning("[ImageFlipper]refCount已经为0");
        return;
    }
    // With two holders the first Close takes the count from 2 to 1 and Apply leaves the flip on;
    // the second takes it to 0 and switches it off.
    --refCount_;
    Apply();
}

void ImageFlipper::Reset() {
    // DoClose is called directly because the count may still be above zero, in which case Apply
    // would keep the flip on.
    DoClose();
    OnImageFlipOpen.RemoveAllListeners();
    OnImageFlipClose.RemoveAllListeners();
    refCount_ = 0;
}

void ImageFlipper::Apply() {
    if (refCount_ <= 0)
        DoClose();
    else
        DoOpen();
}

void ImageFlipper::DoOpen() {
    if (isOpen_) return;
    // Set before the listeners run, so an Open called from a listener only raises the count and
    // does not fire the event again.
    isOpen_ = true;
    OnImageFlipOpen.Invoke();
    SetFlipFlag(true);
}

void ImageFlipper::DoClose() {
    if (!isOpen_) return;
    isOpen_ = false;
    // The reverse of DoOpen's order: the flag goes off before the listeners hear of it.
    SetFlipFlag(false);
    OnImageFlipClose.Invoke();
}

std::unique_ptr<engine::Component> ImageFlipper::Clone() const {
    // A copy holds nothing: its holders opened the original.
    auto copy = std::make_unique<ImageFlipper>();
    copy->OnImageFlipOpen = OnImageFlipOpen;
    copy->OnImageFlipClose = OnImageFlipClose;
    return copy;
}

std::unique_ptr<CameraMirrorLogic> CameraMirrorLogic::Create(engine::Camera* camera) {
    if (!camera) return nullptr;
    return std::make_unique<CameraMirrorLogic>(camera);
}

CameraMirrorLogic::CameraMirrorLogic(engine::Camera* camera) : camera_(camera) {
    if (!camera) {
        engine::Log::Error("camera == null");
        return;
    }
    ImageFlipper* flipper = camera->sceneObject()->GetComponent<ImageFlipper>();
    if (!flipper) {
        flipper = camera->sceneObject()->AddComponent<ImageFlipper>();
        hasComponent_ = false;
    }
    flipper_ = engine::Handle<ImageFlipper>(flipper);
}

void CameraMirrorLogic::OnEnter() {
    if (ImageFlipper* f = flipper_.Get()) f->Open();
}

void CameraMirrorLogic::OnLeave() {
    if (ImageFlipper* f = flipper_.Get()) f->Close();
}

// Does not free the logic itself. It also gives back no count on a flipper that was already there,
// so OnLeave has to come first. A second call finds the handle empty and does nothing.
void CameraMirrorLogic::Dispose(CameraMirrorLogic* logic) {
    if (!logic || logic->hasComponent_) return;
    if (ImageFlipper* f = logic->flipper_.Get()) engine::DestroyImmediate(f);
    logic->flipper_ = {};
}

YARV_LUA_PUBLISH(ImageFlipper) {
    engine::LuaClass<ImageFlipper>("ImageFlipper")
        .Method("Open", &ImageFlipper::Open)
        .Method("Close", &ImageFlipper::Close)
        .Method("Reset", &ImageFlipper::Reset)
        .Property("OnImageFlipOpen", [](ImageFlipper& f) { return engine::ScriptUiEvent(&f, &f.OnImageFlipOpen); })
        .Property("OnImageFlipClose", [](ImageFlipper& f) { return engine::ScriptUiEvent(&f, &f.OnImageFlipClose); });
}

}  // namespace YarvGame::UI
