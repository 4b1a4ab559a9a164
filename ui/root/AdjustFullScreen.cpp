/*
 * Sizes single rectangles to the screen and moves others along with them. A fitter works out a
 * size and a factor from its mode and the current screen, then hands the factor to the followers
 * in sonList, which apply it to the positions they recorded on waking. Live fitters sit in one
 * static list, so an orientation change can refit them. The video fitter stands apart: it works
 * from the canvas scaler's reference height and fits once.
 */
#include "ui/root/AdjustFullScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UIManager.h"
#include "ui/root/UITools.h"

namespace YarvGame {

// Copies just the authored settings. A clone has to measure its own rectangle, and followers add
// themselves to their target's list, so the measurements and sonList start fresh.
AdjustFullScreen::AdjustFullScreen(const AdjustFullScreen& other)
    : engine::Component(other), mode(other.mode), _delayExecute(other._delayExecute) {}

std::vector<AdjustFullScreen*>& AdjustFullScreen::Behavs() {
    static std::vector<AdjustFullScreen*> behavs = [] {
        std::vector<AdjustFullScreen*> v;
        v.reserve(16);
        return v;
    }();
    return behavs;
}

void AdjustFullScreen::Measure() {
    selfRt = engine::RectTransform::Of(sceneObject());
    // Ratio mode scales from this size, so it is taken before the first fit; measuring after one
    // would compound the factor.
    if (selfRt) selfOriginSize = selfRt->rect().size();
    measured_ = true;
}

void AdjustFullScreen::Awake() {
    Measure();
    if (!_delayExecute) Execute();
    Behavs().push_back(this);
    // Waiting a frame lets followers that wake in this frame join sonList before the first fit.
    if (_delayExecute) StartRoutine(ExecuteNextFrame());
}

engine::Routine AdjustFullScreen::ExecuteNextFrame() {
    co_await engine::NextFrame();
    Execute();
}

void AdjustFullScreen::OnEnable() {
    if (!dirty) return;
    // Cleared first: a fit that still finds no picture marks the fitter again.
    dirty = false;
    if (_delayExecute)
        StartRoutine(ExecuteNextFrame());
    else
        Execute();
}

void AdjustFullScreen::OnDestroy() {
    auto& v = Behavs();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void AdjustFullScreen::OnOrientationChanged() {
    const auto& v = Behavs();
    // A fit never adds or removes fitters, so the list can be walked in place.
    for (size_t i = 0; i < v.size(); ++i) v[i]->Execute();
}

void AdjustFullScreen::Execute() {
    if (!measured_) Measure();
    Fit();
    for (const auto& son : sonList)
        if (AdjustPos* p = son.Get()) p->SetPos(cur_factor);
}

void AdjustFullScreen::Fit() {
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    engine::RectTransform* rt = selfRt.Get();
    if (!adjust || !rt) return;
    // Reset first, so that a mode without scaling, or a picture not yet there, gives the followers
    // 1 and not the previous fit's factor.
    cur_factor = 1.0f;
    const engine::Rect screen = UIAdapter::ScreenRect();
    const float W = screen.width;
    const float H = screen.height;
    if (W == 0.0f || H == 0.0f) return;

    glm::vec2 size = rt->sizeDelta();
    switch (mode) {
        case _Mode::Strech: size = {W + 2.0f, H + 2.0f}; break;
        case _Mode::Ratio: {
            const float w0 = selfOriginSize.x;
            const float h0 = selfOriginSize.y;
            if (W <= w0 && H <= h0) {
                size = {w0, h0};
            } else {
                // The height decides only when the width already fits. An authored 1000 x 500 on a
                // 1250 x 600 screen gives c = 1.25 + 0.01 = 1.26 and a size of 1260 x 630.
                float c = W > w0 ? W / w0 : H / h0;
                c += 0.01f;
                size = {c * w0, c * h0};
                cur_factor = c;
            }
            break;
        }
        case _Mode::RatioRawImage:
        case _Mode::RatioImage: {
            float w = 0.0f;
            float h = 0.0f;
            bool found = false;
            if (mode == _Mode::RatioRawImage) {
                auto* raw = sceneObject()->GetComponent<engine::RawImage>();
                glm::ivec2 px;
                if (raw && engine::TextureSize(raw->texture.Get(), px)) {
                    w = float(px.x);
                    h = float(px.y);
                    found = true;
                }
            } else {
                auto* image = sceneObject()->GetComponent<engine::UiImage>();
                auto* sprite = image ? dynamic_cast<engine::RectSprite*>(image->sprite.Get()) : nullptr;
                if (image && sprite && image->type == engine::UiImage::Type::Simple) {
                    const float ppu = image->pixelsPerUnit();
                    w = sprite->rectSize.x / ppu;
                    h = sprite->rectSize.y / ppu;
                    found = true;
                }
            }
            if (!found || w <= 0.0f || h <= 0.0f) {
                // The size is left as it was and OnEnable tries again. Followers are still placed,
                // with factor 1.
                dirty = true;
                return;
            }
            float c;
            // Either branch ends with the larger of the two ratios, so the picture covers the
            // screen. For 1000 x 500 on 1600 x 900, H / h is 1.8 and the width of 1800 suffices;
            // the 0.01 margin makes it 1810 x 905.
            if (adjust->IsMatchHeight()) {
                c = H / h;
                if (W > w * c) c = W / w;
            } else {
                c = W / w;
                if (H > h * c) c = H / h;
            }
            c += 0.01f;
            size = {w * c, h * c};
            cur_factor = c;
            break;
        }
    }
    rt->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), rt->anchoredPosition(), size);

    UIAdapter* adapter = sceneObject()->GetComponentInParent<UIAdapter>();
    engine::RectTransform* safe = UIManager::SafeRectTransform();
    if (adapter && safe &&
        (adapter->AdaptMode() == UIAdapter::Mode::SafeArea ||
         adapter->AdaptMode() == UIAdapter::Mode::SafeAreaAdjust)) {
        glm::vec2 local;
        // The safe area can lie off-centre on the device, so the screen's middle is converted into
        // its coordinates for x; y is set to 0.
        UITools::Screen2UIPoint(engine::DeviceFacts::relTimeResolution() * 0.5f, local, safe);
        rt->SetAnchoredPosition({local.x, 0.0f});
    }
}

AdjustPos::AdjustPos(const AdjustPos& other)
    : engine::Component(other),
      followTarget(other.followTarget),
      _delayExecute(other._delayExecute),
      adjustScale(other.adjustScale),
      forceAdjustPosXInScreen(other.forceAdjustPosXInScreen) {}

void AdjustPos::Awake() {
    selfRt = engine::RectTransform::Of(sceneObject());
    // SetPos scales these recorded values, not the current ones, so repeated fits do not add up.
    // Joining sonList moves nothing by itself; the target's next Execute does.
    if (selfRt) selfOriginPos = selfRt->anchoredPosition();
    selfOriginScale = transform()->localScale();
    if (AdjustFullScreen* target = followTarget.Get()) target->sonList.push_back(this);
}

void AdjustPos::OnDestroy() {
    if (AdjustFullScreen* target = followTarget.Get()) {
        auto& list = target->sonList;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& h) { return !h || h.Get() == this; }),
                   list.end());
    }
}

void AdjustPos::SetPos(float f) {
    engine::RectTransform* rt = selfRt.Get();
    if (!rt) return;
    const float W = UIAdapter::ScreenRect().width;
    const float halfWidth = rt->sizeDelta().x / 2.0f;
    float x = selfOriginPos.x * f;
    // Keeps the width on the screen: with W = 1000 and a width of 200, x = 450 would reach 550,
    // past 500, so it becomes 400; -450 becomes -400.
    if (forceAdjustPosXInScreen && std::abs(x) + halfWidth > W / 2.0f)
        x = x >= 0.0f ? W / 2.0f - halfWidth : halfWidth - W / 2.0f;
    if (adjustScale) transform()->SetLocalScale({selfOriginScale.x * f, selfOriginScale.y * f, 1.0f});
    rt->SetAnchoredPosition({x, selfOriginPos.y * f});
}

void AdjustVideo::DoAlign() {
    if (isSet_) return;
    if (!recorded_) {
        rectTransform = engine::RectTransform::Of(sceneObject());
        if (rectTransform) {
            oriWidth = rectTransform->rect().width;
            oriHeight = rectTransform->rect().height;
        }
        for (engine::Transform* t = transform()->parent(); t && !canvaScaler; t = t->parent())
            canvaScaler = t->sceneObject()->GetComponent<engine::CanvasScaler>();
        recorded_ = true;
    }
    if (!canvaScaler) {
        engine::Log::Error("!!!!Can't find CanvasScaler!!!!");
        return;
    }
    engine::RectTransform* rt = rectTransform.Get();
    if (!rt || oriHeight == 0.0f || oriWidth == 0.0f) return;
    const float R = canvaScaler->referenceResolution.y;
    const float Ws = float(engine::Screen::width());
    const float Hs = float(engine::Screen::height());
    float width, height;
    // R / Hs turns screen pixels into canvas units. With R = 1080 and a 2000 x 1000 screen, a 1600
    // x 900 video is the narrower shape, so it gets the full width of 2160 and a height of 1215. A
    // wider shape gets height 1080 and overflows sideways.
    if (oriWidth / oriHeight < Ws / Hs) {
        width = R / Hs * Ws;
        height = width * oriHeight / oriWidth;
    } else {
        height = R / Hs * Hs;
        width = height * oriWidth / oriHeight;
    }
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
    // Reached only after a complete fit; the early returns leave it false, so a later call tries
    // again.
    isSet_ = true;
}

}  // namespace YarvGame
