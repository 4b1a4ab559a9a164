/*
 * Sizes and places UI rectangles from measured content, mostly in two beats: a component finds its
 * RectTransform on waking, then measures and writes a size back. PreferredAutoSize sums collected
 * images and texts when enabled and, if asked, on updates; SizeDepency is driven by its text's
 * dirty-vertices callback, which it drops while it resizes; SizeActivator compares its rectangle
 * with the last one checked. UILayoutTool is stateless apart from a shared corner buffer.
 * AnimationCurveHelper does nothing until SetAnimationCurveData has laid out the column, after
 * which its Update bends the column every frame.
 */
#include "ui_widgets/widgets/LayoutHelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Screen.h"

namespace YarvGame::UI {

// PreferredAutoSize -----------------------------------------------------------------------------------

std::unique_ptr<engine::Component> PreferredAutoSize::Clone() const {
    // Only the settings are copied. The collected handles stay behind, since they point at the
    // original's children; the copy gathers its own in Awake.
    auto copy = std::make_unique<PreferredAutoSize>();
    copy->FindImage = FindImage;
    copy->FindText = FindText;
    copy->DefaultSize = DefaultSize;
    copy->Offset = Offset;
    copy->ApplyWidth = ApplyWidth;
    copy->ApplyHeight = ApplyHeight;
    copy->NeedUpdate = NeedUpdate;
    copy->DelayUpdate = DelayUpdate;
    return copy;
}

void PreferredAutoSize::Collect() {
    // Cleared first, because ForceUpdate collects again and stale entries would be counted twice.
    _imgs.clear();
    _txts.clear();
    if (FindImage)
        for (auto* image : sceneObject()->GetComponentsInChildren<engine::UiImage>()) _imgs.emplace_back(image);
    if (FindText)
        for (auto* text : sceneObject()->GetComponentsInChildren<engine::Text>()) _txts.emplace_back(text);
}

void PreferredAutoSize::Awake() {
    _rectTrans = engine::RectTransform::Of(sceneObject());
    Collect();
}

// Measures at once and, with DelayUpdate, arms one more measurement for the next Update, which
// catches sizes that were not settled yet at this point.
void PreferredAutoSize::OnEnable() {
    UpdateSize();
    delayed_ = DelayUpdate;
}

void PreferredAutoSize::Update() {
    if (delayed_) {
        // Dropped before measuring, so the extra pass happens once per enabling. NeedUpdate is
        // separate and measures on every frame.
        delayed_ = false;
        UpdateSize();
    }
    if (NeedUpdate) UpdateSize();
}

// To be called after children were added or removed: UpdateSize works from the collected lists and
// does not search the hierarchy itself. Going through OnEnable also arms the delayed pass again.
void PreferredAutoSize::ForceUpdate() {
    Collect();
    OnEnable();
}

// Widths and heights are both summed over all counted items, whichever way these are arranged, so
// normally one axis is applied and the other keeps DefaultSize. With images of 30x10 and 50x20,
// ApplyWidth alone, DefaultSize 100x100 and Offset (5, 0), the result is 85x100.
void PreferredAutoSize::UpdateSize() {
    engine::RectTransform* own = _rectTrans.Get();
    if (!own) return;
    float w = 0.0f;
    float h = 0.0f;
    for (auto& handle : _imgs) {
        engine::UiImage* image = handle.Get();
        // The own object is left out: its size is the result, and counting it would make the
        // rectangle grow with each pass.
        if (!image || !image->sceneObject()->activeInHierarchy() || image->sceneObject() == sceneObject()) continue;
        if (auto* r = engine::RectTransform::Of(image->sceneObject())) {
            w += r->sizeDelta().x;
            h += r->sizeDelta().y;
        }
    }
    for (auto& handle : _txts) {
        engine::Text* text = handle.Get();
        if (!text || !text->sceneObject()->activeInHierarchy() || text->sceneObject() == sceneObject()) continue;
        w += text->preferredWidth();
        h += text->preferredHeight();
    }
    // With neither search switched on, the first child alone gives the size; without a child the
    // applied axes come out as just the Offset.
    if (!FindImage && !FindText && transform()->childCount() > 0)
        if (auto* first = engine::RectTransform::Of(transform()->GetChild(0))) {
            w = first->sizeDelta().x;
            h = first->sizeDelta().y;
        }
    own->SetSizeDelta({(ApplyWidth ? w : DefaultSize.x) + Offset.x, (ApplyHeight ? h : DefaultSize.y) + Offset.y});
}

// SizeDepency -----------------------------------------------------------------------------------------

std::unique_ptr<engine::Component> SizeDepency::Clone() const {
    // The listener id and the started flag are not copied: the registration belongs to the
    // original, and the copy registers itself from its own Start.
    auto copy = std::make_unique<SizeDepency>();
    copy->depency = depency;
    copy->padding = padding;
    copy->size_min = size_min;
    copy->size_max = size_max;
    copy->ignoreBestFit = ignoreBestFit;
    return copy;
}

void SizeDepency::Start() {
    engine::Text* text = depency.Get();
    if (!text) return;
    // Best fit may shrink the font down to 2 but never above the size it was set up with, so text
    // fits when CheckSize cuts its rectangle.
    if (!ignoreBestFit) {
        text->resizeTextForBestFit = true;
        text->resizeTextMinSize = 2;
        text->resizeTextMaxSize = text->fontSize;
    }
    // Must be set before Match, whose closing Listen registers nothing until this is true. Without
    // a text at Start it stays false, and later matches happen only on enabling or by direct call.
    started_ = true;
    Match();
}

// A non-zero id means already registered, so repeated calls keep a single registration. The
// callback holds a bare this pointer, which is why OnDestroy has to unregister it.
void SizeDepency::Listen() {
    if (engine::Text* text = depency.Get(); text && listener_ == 0 && started_)
        listener_ = text->RegisterDirtyVerticesCallback([this] { Match(); });
}

void SizeDepency::StopListening() {
    if (engine::Text* text = depency.Get(); text && listener_ != 0) text->UnregisterDirtyVerticesCallback(listener_);
    // Reset even when the text is gone, so that Listen can register again later.
    listener_ = 0;
}

// Gives the text its preferred size, then fits the own rectangle around it. A padding of 0 means
// that axis is not driven: preferred size 120x30 with padding (20, 0) turns a 200x50 rectangle
// into 140x50. Limits are applied last, then listening resumes.
void SizeDepency::Match() {
    engine::Text* text = depency.Get();
    engine::RectTransform* own = _transform.Get();
    if (!text || !own) return;
    // Resizing the text marks it dirty again: not heard while this runs.
    StopListening();
    const float pw = text->preferredWidth();
    const float ph = text->preferredHeight();
    if (auto* textRect = engine::RectTransform::Of(text->sceneObject())) textRect->SetSizeDelta({pw, ph});
    const glm::vec2 size = own->sizeDelta();
    if (padding.x != 0.0f && padding.y != 0.0f)
        own->SetSizeDelta({pw + padding.x, ph + padding.y});
    else if (padding.x != 0.0f)
        own->SetSizeDelta({pw + padding.x, size.y});
    else if (padding.y != 0.0f)
        own->SetSizeDelta({size.x, ph + padding.y});
    CheckSize();
    Listen();
}

// A limit of 0 is off. The minimum is applied before the maximum, so the maximum wins if they
// conflict: width 100 with minimum 300 and maximum 200 ends at 200.
void SizeDepency::CheckSize() {
    engine::RectTransform* own = _transform.Get();
    if (!own) return;
    float w = own->sizeDelta().x;
    float h = own->sizeDelta().y;
    if (size_min.x != 0.0f && size_min.x > w) w = size_min.x;
    if (size_min.y != 0.0f && size_min.y > h) h = size_min.y;
    bool lowered = false;
    if (size_max.x != 0.0f && size_max.x < w) {
        w = size_max.x;
        lowered = true;
    }
    if (size_max.y != 0.0f && size_max.y < h) {
        h = size_max.y;
        lowered = true;
    }
    // A cut rectangle would leave the text sticking out, so the text gets the room inside the
    // padding: a width cut to 200 with padding 20 leaves it 180. Axes without padding keep the
    // text's size.
    if (lowered)
        if (engine::Text* text = depency.Get())
            if (auto* textRect = engine::RectTransform::Of(text->sceneObject())) {
                glm::vec2 t = textRect->sizeDelta();
                if (padding.x != 0.0f) t.x = w - padding.x;
                if (padding.y != 0.0f) t.y = h - padding.y;
                textRect->SetSizeDelta(t);
            }
    own->SetSizeDelta({w, h});
}

// SizeActivator ---------------------------------------------------------------------------------------

std::unique_ptr<engine::Component> SizeActivator::Clone() const {
    // The report callbacks are not carried over, so whoever needs reports from the copy has to set
    // them on it.
    auto copy = std::make_unique<SizeActivator>();
    copy->min = min;
    copy->max = max;
    copy->XMaxActivate = XMaxActivate;
    copy->XMinActivate = XMinActivate;
    copy->YMaxActivate = YMaxActivate;
    copy->YMinActivate = YMinActivate;
    copy->includeScale = includeScale;
    copy->onlyDetected = onlyDetected;
    return copy;
}

void SizeActivator::RemapReferences(const engine::ObjectRemap& remap) {
    XMaxActivate = remap(XMaxActivate);
    XMinActivate = remap(XMinActivate);
    YMaxActivate = remap(YMaxActivate);
    YMinActivate = remap(YMinActivate);
}

void SizeActivator::Awake() {
    _rectTransform = engine::RectTransform::Of(sceneObject());
    isValid = _rectTransform.Get() != nullptr;
}

void SizeActivator::OnEnable() {
    // Without a RectTransform there is nothing to measure, so the component removes itself.
    if (!isValid) {
        engine::Destroy(this);
        return;
    }
    Check();
}

void SizeActivator::Update() {
    if (!isValid) {
        engine::Destroy(this);
        return;
    }
    engine::RectTransform* rect = _rectTransform.Get();
    if (!rect) return;
    // The full check runs only after a change of rectangle or limits, so reports and switches are
    // not repeated on idle frames.
    if (!checked_ || !(rect->rect() == lastRect) || min != lastMin || max != lastMax) Check();
}

// Tests the size against four limits, the maxima first. Each limit switches its component on or
// off and reports the state, on every check and not only when the state flips.
void SizeActivator::Check() {
    engine::RectTransform* rect = _rectTransform.Get();
    if (!rect) return;
    const glm::vec3 lossy = transform()->lossyScale();
    const glm::vec2 scale = includeScale ? glm::vec2(lossy) : glm::vec2(1.0f);
    // Measured once before the loop, so a clamp made for a maximum does not alter what the minimum
    // tests see.
    const glm::vec2 size = glm::vec2(rect->rect().width, rect->rect().height) * scale;
    struct Limit {
        float limit;
        bool isMax;
        int axis;
        engine::Handle<engine::Component>& activate;
        Report& report;
    };
    Limit limits[] = {{max.x, true, 0, XMaxActivate, XMaxReached},
                      {max.y, true, 1, YMaxActivate, YMaxReached},
                      {min.x, false, 0, XMinActivate, XMinReached},
                      {min.y, false, 1, YMinActivate, YMinReached}};
    for (Limit& l : limits) {
        const float s = size[l.axis];
        // A limit of -1 is off and counts as not reached, which disables its component. Equality
        // counts as reached, so a rectangle clamped exactly to its limit stays reached on the next
        // check.
        const bool reached = l.limit != -1.0f && (l.isMax ? s >= l.limit : s <= l.limit);
        if (reached) {
            const bool beyond = l.isMax ? s > l.limit : s < l.limit;
            if (beyond && !onlyDetected)
                rect->SetSizeWithCurrentAnchors(
                    l.axis == 0 ? engine::RectTransform::Axis::Horizontal : engine::RectTransform::Axis::Vertical,
                    scale[l.axis] != 0.0f ? l.limit / scale[l.axis] : l.limit);
            if (engine::Component* c = l.activate.Get()) c->SetEnabled(true);
            if (l.report) l.report(true);
        } else {
            if (engine::Component* c = l.activate.Get()) c->SetEnabled(false);
            if (l.report) l.report(false);
        }
    }
    // Read after the loop, so the size set by this very check is not taken for a change in the
    // next Update.
    lastRect = rect->rect();
    lastMin = min;
    lastMax = max;
    checked_ = true;
}

// UILayoutTool ----------------------------------------------------------------------------------------

engine::Rect UILayoutTool::CalculateRelativeRect(const engine::Transform* parent, const engine::RectTransform* child) {
    if (!child || !parent) return {};
    child->GetWorldCorners(tmpCorners);
    // Starting from inverted infinities lets the first corner replace both bounds. All four
    // corners are needed, since a rotated child may have its extremes at any of them.
    glm::vec2 lo(std::numeric_limits<float>::infinity());
    glm::vec2 hi(-std::numeric_limits<float>::infinity());
    for (const glm::vec3& corner : tmpCorners) {
        const glm::vec2 p(parent->InverseTransformPoint(corner));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return engine::Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

// Moves the anchors onto the widget's present edges as fractions of the parent, so it then scales
// with the parent. With a parent from -200 to 200 and a widget from -100 to 100, the anchors
// become 0.25 and 0.75. A parent with no extent on the axis leaves the widget unchanged.
void UILayoutTool::SetAxisRatioFitting(int axis, engine::RectTransform* widget, engine::RectTransform* parent) {
    if (!widget || !parent) return;
    const engine::Rect r = CalculateRelativeRect(parent->transform(), widget);
    const engine::Rect p = parent->rect();
    glm::vec2 anchorMin = widget->anchorMin();
    glm::vec2 anchorMax = widget->anchorMax();
    glm::vec2 offsetMin = widget->offsetMin();
    glm::vec2 offsetMax = widget->offsetMax();
    if (axis == 0) {
        if (p.width == 0.0f) return;
        anchorMin.x = (r.xMin() - p.x) / p.width;
        anchorMax.x = (r.xMax() - p.x) / p.width;
        // With the anchors on the edges themselves no offset may remain, or the widget would move
        // away from where it was.
        offsetMin.x = offsetMax.x = 0.0f;
    } else {
        if (p.height == 0.0f) return;
        anchorMin.y = (r.yMin() - p.y) / p.height;
        anchorMax.y = (r.yMax() - p.y) / p.height;
        offsetMin.y = offsetMax.y = 0.0f;
    }
    widget->SetAnchorMin(anchorMin);
    widget->SetAnchorMax(anchorMax);
    // Both axes are written, the untouched one with the values read before the anchors changed.
    widget->SetOffsets(offsetMin, offsetMax);
}

void UILayoutTool::SetRelativeRatioLayout(engine::RectTransform* widget) {
    if (!widget || !widget->transform()->parent()) return;
    engine::RectTransform* parent = engine::RectTransform::Of(widget->transform()->parent());
    SetAxisRatioFitting(0, widget, parent);
    SetAxisRatioFitting(1, widget, parent);
}

void UILayoutTool::FullFillRectParent(engine::RectTransform* rect) {
    if (!rect || !rect->transform()->parent()) return;
    engine::RectTransform* parent = engine::RectTransform::Of(rect->transform()->parent());
    if (!parent) return;
    // The anchors go first, because the sizes below are worked out against the anchors in force.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetAnchoredPosition({0.0f, 0.0f});
    rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, parent->rect().width);
    rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, parent->rect().height);
}

// AnimationCurveHelper --------------------------------------------------------------------------------

std::unique_ptr<engine::Component> AnimationCurveHelper::Clone() const {
    // Layout results are left out, so the copy stays idle until SetAnimationCurveData is called on
    // it.
    auto copy = std::make_unique<AnimationCurveHelper>();
    copy->positionCurve = positionCurve;
    copy->DebugMode = DebugMode;
    return copy;
}

int32_t AnimationCurveHelper::RowsAbove(int32_t count, bool tablet) {
    // Rows for 1 to 6 items are 0, 1, 2, 3, 3, 4; from 7 on the number is fixed, one less on a
    // tablet.
    if (count >= 7) return tablet ? 3 : 4;
    return count / 2 + (count > 2 ? 1 : 0);
}

// Stacks the active children downwards from above the middle object's height and records where
// each was put. Inactive children are left out, so call it again when the set of active children
// changes.
void AnimationCurveHelper::SetAnimationCurveData(engine::SceneObject* middle) {
    if (!middle) return;
    // Tablet means a width to height ratio of 4:3 or narrower; the max keeps a zero height from
    // dividing.
    isIpad = float(engine::Screen::width()) / float(std::max(engine::Screen::height(), 1)) <= 1.3333334f;
    midPosY = middle->transform()->position().y;
    GoList.clear();
    for (size_t i = 0; i < transform()->childCount(); ++i) {
        engine::Transform* child = transform()->GetChild(i);
        if (!child->sceneObject()->activeSelf()) continue;
        child->SetPosition({child->position().x, midPosY, 0.0f});
        GoList.emplace_back(child);
    }
    originalGoPos.clear();
    if (GoList.empty()) return;
    auto* first = engine::RectTransform::Of(GoList.front().Get());
    const float h = first ? first->rect().height : 0.0f;
    const int32_t n = int32_t(GoList.size());
    const float a = float(RowsAbove(n, isIpad));
    const float k = isIpad ? 0.15f : 0.2f;
    for (int32_t i = 0; i < n; ++i) {
        engine::Transform* item = GoList[size_t(i)].Get();
        // Each item sits one height (in hundredths) plus the gap k below the previous one. Five
        // items of height 100 on a non-tablet with the middle at 0 give a = 3, so the first is at
        // 2.95 and the next at 1.75.
        const float y = midPosY + h * a / 100.0f - h * float(i) / 100.0f - k * float(i) - 0.05f;
        item->SetPosition({item->position().x, y, 0.0f});
        originalGoPos.push_back(item->position());
        if (DebugMode) engine::Log::InfoF("[AnimationCurveHelper] item {} y {}", i, y);
    }
    isInit = true;
}

void AnimationCurveHelper::Update() {
    if (!isInit) return;
    const float shift = isIpad ? 1.5f : 1.7f;
    for (size_t i = 0; i < GoList.size() && i < originalGoPos.size(); ++i) {
        engine::Transform* item = GoList[i].Get();
        if (!item) continue;
        const glm::vec3 p = item->position();
        const float d = std::abs(p.y - midPosY);
        // Closeness to the middle: 1 at the middle, falling to 0 at a distance of 5 and beyond.
        // Squared and halved, it samples the curve between 0 and 0.5; a distance of 2.5 gives
        // 0.125.
        const float t = 1.0f - std::min(d / 5.0f, 1.0f);
        // x is built from the recorded position, so the bend does not add up over frames; y is
        // kept, so whatever moves the column vertically also moves the items along the curve.
        item->SetPosition({positionCurve.Evaluate(t * t * 0.5f) + originalGoPos[i].x - shift, p.y, 0.0f});
    }
}

}  // namespace YarvGame::UI

// The quoted names are what scripts use, so renaming a C++ member must leave its string alone.
YARV_LUA_PUBLISH(YarvGame_UI_LayoutHelpers) {
    using namespace YarvGame::UI;
    engine::LuaClass<SizeActivator>("SizeActivator")
        .Base<engine::Component>()
        .Method("Check", &SizeActivator::Check)
        .Field("min", &SizeActivator::min)
        .Field("max", &SizeActivator::max)
        .Field("XMaxReached", &SizeActivator::XMaxReached)
        .Field("XMinReached", &SizeActivator::XMinReached)
        .Field("YMaxReached", &SizeActivator::YMaxReached)
        .Field("YMinReached", &SizeActivator::YMinReached)
        .Field("XMaxActivate", &SizeActivator::XMaxActivate)
        .Field("XMinActivate", &SizeActivator::XMinActivate)
        .Field("YMaxActivate", &SizeActivator::YMaxActivate)
        .Field("YMinActivate", &SizeActivator::YMinActivate)
        .Field("includeScale", &SizeActivator::includeScale)
        .Field("onlyDetected", &SizeActivator::onlyDetected);
    engine::LuaClass<AnimationCurveHelper>("AnimationCurveHelper")
        .Base<engine::Component>()
        .Field("positionCurve", &AnimationCurveHelper::positionCurve)
        .Method("SetAnimationCurveData", &AnimationCurveHelper::SetAnimationCurveData)
        .Method("OpenDebugMode", &AnimationCurveHelper::OpenDebugMode);
}
