/*
 * Arranges interface items in three independent ways. The card row moves only when
 * SmoothTranslateSort is called, either at once or through short tweens. The scroll layout records
 * depths in Start and then recomputes scale and position from the anchor in every Update. The
 * ticker's Update advances a timer whose callback feeds AddLine, which slides a new line in and
 * the previous one out. Tween callbacks hold handles and test them, because an object may be
 * destroyed while its tween runs.
 */
#include "ui_widgets/widgets/RowLayouts.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"

namespace YarvGame::UI {

void SmoothTranslateSortObj::SmoothTranslateSort(bool immediately) {
    int32_t k = 0;
    // Forgets slides that have ended or whose card is gone, so the list does not grow with each
    // sort.
    std::erase_if(slides_, [](const auto& s) { return !s.first.Get() || !s.second->IsPlaying(); });
    for (size_t i = 0; i < transform()->childCount(); ++i) {
        engine::Transform* child = transform()->GetChild(i);
        engine::RectTransform* rect = engine::RectTransform::Of(child);
        // Inactive children take no place in the row, so the cards after them close the gap.
        if (!rect || !child->sceneObject()->activeInHierarchy()) continue;
        // The index advances even for a card that is already in place. With the default offset and
        // width the third active card lands at -640 + 2 * 148 = -344.
        const glm::vec3 target(m_cardOffset + m_cardWidth * float(k++), 0.0f, 0.0f);
        const glm::vec3 d = child->localPosition() - target;
        // Compares the squared distance, so a card within 0.00001 units of its place counts as
        // arrived.
        if (glm::dot(d, d) < 1e-10f) continue;
        // A new slide starts from where the running one got to.
        for (auto& [t, tween] : slides_)
            if (t.Get() == child) tween->Kill(false);
        // Comes after the running slide is killed; otherwise that tween would go on moving the
        // card away from the position set here.
        if (immediately) {
            rect->SetLocalPosition2D(glm::vec2(target));
            continue;
        }
        const glm::vec2 from(child->localPosition());
        engine::Handle<engine::RectTransform> h(rect);
        // The start and target are captured by value, so later changes to the row do not bend a
        // slide under way.
        slides_.emplace_back(child, engine::PropertyTweens::Drive(*rect, kSlideSeconds, [h, from, target](float p) {
                                 if (engine::RectTransform* r = h.Get())
                                     r->SetLocalPosition2D(from + (glm::vec2(target) - from) * p);
                             }));
    }
}

// Takes over only the two references. The content handle and the depths are derived from them when
// the copy runs its own Start.
std::unique_ptr<engine::Component> BottomScrollViewLayout::Clone() const {
    auto copy = std::make_unique<BottomScrollViewLayout>();
    copy->scrollRect = scrollRect;
    copy->anchorObject = anchorObject;
    return copy;
}

void BottomScrollViewLayout::Start() {
    engine::ScrollRect* view = scrollRect.Get();
    if (!view) return;
    content = view->content;
    contentPositions.clear();
    if (engine::RectTransform* c = content.Get())
        for (size_t i = 0; i < c->transform()->childCount(); ++i)
            contentPositions.push_back(c->transform()->GetChild(i)->position());
}

void BottomScrollViewLayout::Update() {
    engine::RectTransform* c = content.Get();
    engine::SceneObject* anchor = anchorObject.Get();
    if (!c || !anchor) return;
    const glm::vec3 a = anchor->transform()->position();
    // Children added after the start have no recorded depth and are left as they are.
    const size_t n = std::min(c->transform()->childCount(), contentPositions.size());
    for (size_t i = 0; i < n; ++i) {
        engine::Transform* child = c->transform()->GetChild(i);
        const glm::vec3 p = child->position();
        // Height is left out of the distance because the height is what this loop sets; including
        // it would feed each frame's result into the next.
        const float d = glm::length(glm::vec2(p.x - a.x, p.z - a.z));
        // Full size at the anchor, 0.75 at distance 1, and never below 0.5, which is reached at
        // distance 2.
        const float s = 1.0f - std::min(0.5f * d, 1.0f) * 0.5f;
        child->SetLocalScale(glm::vec3(s));
        // Keeps x, so scrolling still moves the item sideways, lowers it by a tenth of the
        // distance, and restores the recorded depth.
        child->SetPosition({p.x, a.y - 0.1f * d, contentPositions[i].z});
    }
}

void UIAutoScrollText::Start() {
    engine::Handle<UIAutoScrollText> self(this);
    mTimeMgr.Wait(kTickSeconds, -1.0f, kTickSeconds, [self] {
        UIAutoScrollText* ticker = self.Get();
        // Leaving on an empty list also protects the modulo below from a division by zero.
        if (!ticker || ticker->tempText.empty()) return;
        // The list may have become shorter since the last tick, so the index is checked before it
        // is used.
        if (ticker->currentIndex < 0 || size_t(ticker->currentIndex) >= ticker->tempText.size())
            ticker->currentIndex = 0;
        ticker->AddLine(ticker->tempText[size_t(ticker->currentIndex)]);
        ticker->currentIndex = (ticker->currentIndex + 1) % int32_t(ticker->tempText.size());
    });
}

// Unscaled time keeps the ticker going while the game's time scale is zero.
void UIAutoScrollText::Update() { mTimeMgr.OnUpdate(engine::Time::unscaledDeltaTime()); }

// The new line starts at bornPoint and slides to the position of the template, which therefore
// marks the resting place and has to stay where lines should be read.
void UIAutoScrollText::AddLine(const std::string& line) {
    engine::SceneObject* templ = chatText.Get();
    engine::SceneObject* born = bornPoint.Get();
    if (!templ || !born) return;
    engine::SceneObject* made = engine::Instantiate(templ);
    if (!made) return;
    made->transform()->SetPosition(born->transform()->position());
    made->transform()->SetParent(content.Get(), true);
    made->transform()->SetAsLastSibling();
    made->transform()->SetLocalScale(glm::vec3(1.0f));
    if (auto* label = made->GetComponentInChildren<engine::Text>(true)) label->SetText(line);
    // The first line has no predecessor to move out. Without a gonePoint the previous line is
    // neither moved nor destroyed.
    if (engine::SceneObject* shown = currentText.Get(); shown && gonePoint.Get()) {
        engine::Handle<engine::SceneObject> leaving(shown);
        engine::PropertyTweens::Move(*shown->transform(), gonePoint->transform()->position(), kSlideSeconds,
                                     {engine::Ease::Linear, false, [leaving] {
                                          if (engine::SceneObject* o = leaving.Get()) engine::Destroy(o);
                                      }});
    }
    engine::Handle<UIAutoScrollText> self(this);
    engine::Handle<engine::SceneObject> arriving(made);
    engine::PropertyTweens::Move(*made->transform(), templ->transform()->position(), kSlideSeconds,
                                 {engine::Ease::Linear, false, [self, arriving] {
                                      // The line becomes current only once it has arrived, so the
                                      // next call finds a line at rest to send away.
                                      if (UIAutoScrollText* t = self.Get()) t->currentText = arriving;
                                  }});
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_SmoothTranslateSortObj) {
    using YarvGame::UI::SmoothTranslateSortObj;
    // Scripts get the sort call alone; the card offset and width are not bound.
    engine::LuaClass<SmoothTranslateSortObj>("SmoothTranslateSortObj")
        .Base<engine::Component>()
        .Method("SmoothTranslateSort", &SmoothTranslateSortObj::SmoothTranslateSort);
}
