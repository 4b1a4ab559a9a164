/*
 * Keeps the registered recognizers and feeds them once a frame. Dispatch copies the recognizer
 * list and the frame's touches, passes the touches down the list, then ticks the enabled
 * recognizers. One touch copy serves the whole pass, so a touch removed by one recognizer is
 * hidden from those after it. The component is reached through a static handle that Instance fills
 * and OnDestroy empties.
 */
#include "scene/input/GesturePackage.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"

namespace YarvGame::Input {

namespace {
engine::Handle<GesturePackage>& instance() {
    static engine::Handle<GesturePackage> h;
    return h;
}
}  // namespace

GesturePackage* GesturePackage::Find() { return instance().Get(); }

GesturePackage& GesturePackage::Instance() {
    if (GesturePackage* p = Find()) return *p;
    auto* obj = engine::SceneObject::Create("GesturePackage");
    engine::DontDestroyOnLoad(obj);
    auto* p = obj->AddComponent<GesturePackage>();
    instance() = engine::Handle<GesturePackage>(p);
    return *p;
}

void GesturePackage::AddGestureRecognizer(std::shared_ptr<AbstractGestureRecognizer> recognizer) {
    if (!recognizer) return;
    recognizers_.push_back(std::move(recognizer));
    // A z-index of 0 is the lowest an unsigned value can be, so the end of the list is already its
    // place. Adding 3 to 5, 2, 0 gives 5, 3, 2, 0. Changing the z-index of a recognizer already
    // held moves it only at the next sort.
    if (recognizers_.back()->zIndex != 0)
        std::stable_sort(recognizers_.begin(), recognizers_.end(),
                         [](const auto& a, const auto& b) { return a->zIndex > b->zIndex; });
}

void GesturePackage::RemoveGestureRecognizer(const std::shared_ptr<AbstractGestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) {
        engine::Log::Error("Trying to remove gesture recognizer that has not been added: " +
                           (recognizer ? recognizer->ToString() : std::string("null")));
        return;
    }
    recognizers_.erase(it);
}

float GesturePackage::PixelsPerCentimetre() {
    const float dpi = engine::Screen::dpi();
    // The fallback is about what 160 dpi gives: 160 / 2.54 = 62.99.
    return dpi > 0.0f ? dpi / 2.54f : 62.99f;
}

glm::vec2 GesturePackage::ScaleToDesign(glm::vec2 pixels) {
    if (!designResolution || engine::Screen::width() <= 0 || engine::Screen::height() <= 0) return pixels;
    // With a design of 1280x720 on a 2560x1440 screen, (100, 50) becomes (50, 25). The axes scale
    // separately, so a different aspect ratio also changes the direction of a translation.
    return pixels * (*designResolution / glm::vec2(float(engine::Screen::width()), float(engine::Screen::height())));
}

void GesturePackage::Dispatch() {
    const int64_t frame = engine::Time::frameCount();
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    // Recognizers added or removed by an event take part from the next frame.
    order_ = recognizers_;
    touches_ = engine::Input::touches();
    if (!touches_.empty())
        for (const auto& r : order_) r->recognizeTouches(touches_);
    // Ticks come on frames without touches too, which a recognizer waiting on time depends on.
    for (const auto& r : order_)
        if (r->enabled) r->Tick();
}

void GesturePackage::OnDestroy() {
    // Another instance being destroyed must not clear the handle of the registered one.
    if (instance() == this) instance() = {};
}

void GesturePackage::ResetForTests() {
    if (GesturePackage* p = Find()) {
        p->recognizers_.clear();
        p->order_.clear();
        // Lets Dispatch run again within the same frame.
        p->lastFrame_ = -1;
    }
    designResolution.reset();
    AbstractGestureRecognizer::excludeUIModuleList.clear();
}

}  // namespace YarvGame::Input
