/*
 * Drives the content of a scroll view from arrow buttons. Start resolves the authored paths to
 * objects and hangs listeners on the scrollbars and buttons; a press calls Move, which records a
 * start and an end, and Update carries the content between them. The bar listeners only switch the
 * arrows on and off.
 */
#include "ui/scrollers/UI_ScrollerCtrl.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace YarvGame::UI {

std::unique_ptr<engine::Component> UI_ScrollerCtrl::Clone() const {
    auto copy = std::make_unique<UI_ScrollerCtrl>(*this);
    // A copy made during a move starts at rest; its content would otherwise be pulled along the
    // original's path.
    copy->moving_ = false;
    return copy;
}

void UI_ScrollerCtrl::RemapReferences(const engine::ObjectRemap& remap) {
    button_L = remap(button_L);
    button_R = remap(button_R);
    button_U = remap(button_U);
    button_D = remap(button_D);
    obj_Content = remap(obj_Content);
}

void UI_ScrollerCtrl::Start() {
    auto find = [this](const std::string& path) -> engine::SceneObject* {
        engine::Transform* t = path.empty() ? nullptr : transform()->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    auto button = [&find](engine::Handle<engine::Button>& into, const std::string& path) {
        // A button already assigned wins over its path. An empty or unmatched path leaves the
        // handle empty, and the later steps skip it.
        if (!into.Get())
            if (engine::SceneObject* o = find(path))
                into = engine::Handle<engine::Button>(o->GetComponent<engine::Button>());
    };
    button(button_L, button_LPath);
    button(button_R, button_RPath);
    button(button_U, button_UPath);
    button(button_D, button_DPath);
    if (!obj_Content.Get()) obj_Content = engine::Handle<engine::SceneObject>(find(obj_ContentPath));
    Rect_Content = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(obj_Content.Get()));
    Rect_ScrollView = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(sceneObject()));
    if (auto* scroll = sceneObject()->GetComponent<engine::ScrollRect>()) {
        Scroll_BarH = scroll->horizontalScrollbar;
        Scroll_BarV = scroll->verticalScrollbar;
    }
    auto show = [](const engine::Handle<engine::Button>& button, bool visible) {
        if (engine::Button* b = button.Get()) b->sceneObject()->SetActive(visible);
    };
    // The listeners hold a handle instead of this, so a call that comes after the component is
    // gone does nothing.
    engine::Handle<UI_ScrollerCtrl> self(this);
    // The size is read once, here. A bar that nearly fills its track gets no listener, so its
    // arrows keep the state they were authored with.
    if (engine::Scrollbar* bar = Scroll_BarH.Get(); bar && bar->size < 0.98f)
        bar->onValueChanged.AddListener([self, show](float v) {
            if (UI_ScrollerCtrl* c = self.Get()) {
                show(c->button_R, v < 1.0f);
                show(c->button_L, v > 0.0f);
            }
        });
    if (engine::Scrollbar* bar = Scroll_BarV.Get(); bar && bar->size < 0.99f)
        bar->onValueChanged.AddListener([self, show](float v) {
            if (UI_ScrollerCtrl* c = self.Get()) {
                show(c->button_U, v < 1.0f);
                show(c->button_D, v > 0.0f);
            }
        });
    auto press = [self](glm::vec3 step) {
        return [self, step] {
            if (UI_ScrollerCtrl* c = self.Get()) c->Move(step * c->move_offset);
        };
    };
    // The content moves against the arrow: with move_offset 200, the right button shifts it by
    // -200 in x and the up button by -200 in y. The offset is read at the press, so later changes
    // to it count.
    if (engine::Button* b = button_L.Get()) b->onClick.AddListener(press({1.0f, 0.0f, 0.0f}));
    if (engine::Button* b = button_R.Get()) b->onClick.AddListener(press({-1.0f, 0.0f, 0.0f}));
    if (engine::Button* b = button_U.Get()) b->onClick.AddListener(press({0.0f, -1.0f, 0.0f}));
    if (engine::Button* b = button_D.Get()) b->onClick.AddListener(press({0.0f, 1.0f, 0.0f}));
}

void UI_ScrollerCtrl::Move(glm::vec3 step) {
    engine::SceneObject* content = obj_Content.Get();
    if (!content) return;
    // From wherever the content is now, also part-way through an earlier move.
    from_ = content->transform()->localPosition();
    to_ = from_ + step;
    elapsed_ = 0.0f;
    moving_ = true;
}

void UI_ScrollerCtrl::Update() {
    engine::SceneObject* content = obj_Content.Get();
    if (!moving_ || !content) return;
    elapsed_ += engine::Time::deltaTime();
    // The clamp stops a long frame from overshooting. From x = 0 to -200, 0.25 s gives t = 0.5 and
    // x = -100.
    const float t = std::min(elapsed_ / kMoveSeconds, 1.0f);
    content->transform()->SetLocalPosition(from_ + (to_ - from_) * t);
    if (t >= 1.0f) moving_ = false;
}

}  // namespace YarvGame::UI
