/*
 * Fits rects to the screen or its safe area, and places one object beside another within the
 * screen. In UIAdapter, changes of orientation, canvas size or saved margin lead to ApplyByMode,
 * which picks an area in canvas units, and then to Apply, which turns it into offsets against
 * stretched anchors. Adapters sit in a static list from Awake to OnDestroy but listen to events
 * only while enabled, and a disabled one recomputes its rect on the next enable. UIScreenAdapter
 * shares none of that state and does its work in AdaptScreen, which scripts can call.
 */
#include "ui/root/UIAdapter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Canvas.h"
#include "host/lua/Util.h"
#include "ui/root/AdjustFullScreen.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UITools.h"
#include "ui/root/UiServices.h"

namespace YarvGame {

namespace {

constexpr const char* kAdapterOffsetKey = "AdapterOffset";

}  // namespace

UIAdapter::UIAdapter(const UIAdapter& other)
    : engine::Component(other), _mode(other._mode), _leftOffset(other._leftOffset), _rightOffset(other._rightOffset) {}

std::vector<UIAdapter*>& UIAdapter::Adapters() {
    static std::vector<UIAdapter*> adapters = [] {
        std::vector<UIAdapter*> v;
        v.reserve(16);
        return v;
    }();
    return adapters;
}

engine::Rect UIAdapter::ScaleScreen(engine::Rect r) {
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    if (!adjust || size.x == 0.0f || size.y == 0.0f) return r;
    const float factor =
        adjust->IsMatchHeight() ? adjust->ModeReferResolution.y / size.y : adjust->ModeReferResolution.x / size.x;
    return {r.x * factor, r.y * factor, r.width * factor, r.height * factor};
}

engine::Rect UIAdapter::ScreenRect() {
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    return ScaleScreen({0.0f, 0.0f, size.x, size.y});
}

bool UIAdapter::KeepTwoSideSafeArea() {
    return UITools::EnableTwoSideSafeArea() || engine::Platform::PlatformName() == "IPhonePlayer";
}

// Vertical insets are dropped: the area spans the full height. Unless both sides are kept as
// reported, one side's inset is mirrored at half size on the other. On a 2400 wide screen with 100
// pixels cut on the left, the area runs from 100 to 2350; in LandscapeRight with 100 cut on the
// right, it runs from 50 to 2300.
engine::Rect UIAdapter::SafeArea() {
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    engine::Rect area = ScalerAdjust::SafeArea();
    area.y = 0.0f;
    area.height = size.y;
    if (!KeepTwoSideSafeArea()) {
        const float W = size.x;
        if (engine::Screen::orientation() == engine::ScreenOrientation::LandscapeRight) {
            const float a = W - area.xMax();
            area = engine::Rect::MinMax(a / 2.0f, area.yMin(), W - a, area.yMax());
        } else {
            const float a = area.xMin() / 2.0f;
            area.SetXMax(W - a);
        }
    }
    return ScaleScreen(area);
}

// Replaces reported insets with the saved margins. With both sides kept, a side changes only if
// its inset exceeds 2 units. Otherwise the margin applies only where it is smaller than the inset,
// and the other side gets half of it: on a 1600 wide canvas with an inset of 80 and a margin of
// 62, the area becomes 62 to 1569, or 31 to 1538 in LandscapeRight.
engine::Rect UIAdapter::_ModifySafeArea(engine::Rect A) const {
    const engine::Rect S = ScreenRect();
    const float L = _leftOffset;
    const float R = _rightOffset;
    if (KeepTwoSideSafeArea()) {
        if (std::abs(S.xMin() - A.xMin()) > 2.0f) A.SetXMin(L);
        if (std::abs(S.xMax() - A.xMax()) > 2.0f) A.SetXMax(S.xMax() - R);
    } else if (engine::Screen::orientation() != engine::ScreenOrientation::LandscapeRight) {
        if (L < std::abs(S.xMin() - A.xMin())) {
            A.SetXMin(L);
            A.SetXMax(S.xMax() - L / 2.0f);
        }
    } else if (R < std::abs(S.xMax() - A.xMax())) {
        A.SetXMin(R / 2.0f);
        A.SetXMax(S.xMax() - R);
    }
    return A;
}

void UIAdapter::ApplyByMode() {
    engine::Rect area;
    switch (_mode) {
        case Mode::ScreenRatio: {
            area = ScreenRect();
            const float offset = UITools::AdapterCanvasOffset();
            if (offset > 0.0f) area = {offset, 0.0f, float(UITools::AdapterCanvasWidth()), ScreenRect().height};
            break;
        }
        case Mode::FullScreen: area = ScreenRect(); break;
        case Mode::SafeArea:
        case Mode::SafeAreaAdjust:
            area = SafeArea();
            // The fallback overwrites _mode, so later calls stay in ScreenRatio. The recursion
            // goes one level deep, since that case does not come back here.
            if (area == engine::Rect{}) {
                _mode = Mode::ScreenRatio;
                ApplyByMode();
                return;
            }
            if (_mode == Mode::SafeAreaAdjust) area = _ModifySafeArea(area);
            break;
        default: return;
    }
    Apply(area);
}

void UIAdapter::Apply(engine::Rect area) {
    engine::RectTransform* rt = _rectTrans.Get();
    if (!rt) return;
    const engine::Rect S = ScreenRect();
    // Writing the offsets can lead back into OnDimensionsChange, which returns early while this is
    // set.
    _isChanging = true;
    glm::vec2 offsetMin = area.min() - S.min();
    glm::vec2 offsetMax = area.max() - S.max();
    engine::Transform* parent = transform()->parent();
    // A parent with its own adapter is already inset, so its offsets are taken off, or the margin
    // would count twice. Only the direct parent is checked.
    if (UIAdapter* parentAdapter = parent ? parent->sceneObject()->GetComponent<UIAdapter>() : nullptr) {
        if (engine::RectTransform* prt = parentAdapter->_rectTrans.Get()) {
            offsetMin -= prt->offsetMin();
            offsetMax -= prt->offsetMax();
        }
    }
    // Anchors first, so that the offsets are taken against the stretched anchors.
    rt->Set(glm::vec2(0.0f), glm::vec2(1.0f), rt->pivot(), glm::vec2(0.0f), glm::vec2(0.0f));
    rt->SetOffsets(offsetMin, offsetMax);
    _reverseOffset = {-offsetMin.x, -offsetMax.x};
    _isChanging = false;
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent",
                                   {engine::LuaValue("OnUIAdapterApply"), engine::LuaValue(sceneObject()->name())});
}

void UIAdapter::OnOrientationChanged() {
    const auto& list = Adapters();
    // Disabled adapters are in the list too. Indexing with a fresh size each round stays valid if
    // a script handler called from Apply adds an adapter and the vector reallocates.
    for (size_t i = 0; i < list.size(); ++i) list[i]->ApplyByMode();
    AdjustFullScreen::OnOrientationChanged();
}

void UIAdapter::OnDimensionsChange() {
    if (_isChanging) return;
    if (isActiveAndEnabled())
        ApplyByMode();
    else
        _applyOnEnable = true;
}

void UIAdapter::OnAdapterOffsetChange() {
    _leftOffset = _rightOffset = engine::PlayerPrefs::GetFloat(kAdapterOffsetKey, 0.0f);
    ApplyByMode();
}

void UIAdapter::Awake() {
    _rectTrans = engine::RectTransform::Of(sceneObject());
    Adapters().push_back(this);
}

// The listeners capture this, so Unsubscribe has to run before the object goes away. The margins
// are read before the pending apply, because SafeAreaAdjust uses them.
void UIAdapter::OnEnable() {
    if (IDeviceResolution* device = UiServices::deviceResolution())
        if (engine::UiEvent<>* event = device->AdapterSafeAreaChange()) {
            offsetSource_ = event;
            offsetListener_ = event->AddListener([this] { OnAdapterOffsetChange(); });
        }
    if (ScalerAdjust* adjust = ScalerAdjust::Inst()) {
        dimensionSource_ = adjust;
        dimensionListener_ = adjust->OnDimensionsChange.AddListener([this] { OnDimensionsChange(); });
    }
    _leftOffset = _rightOffset = engine::PlayerPrefs::GetFloat(kAdapterOffsetKey, 62.0f);
    if (_applyOnEnable) {
        ApplyByMode();
        _applyOnEnable = false;
    }
}

// A listener id of 0 means not subscribed, so the call from OnDestroy after OnDisable does
// nothing.
void UIAdapter::Unsubscribe() {
    if (offsetListener_) {
        // The event is the dynamic-resolution singleton's; it is only trusted while that still offers it.
        IDeviceResolution* device = UiServices::deviceResolution();
        if (device && device->AdapterSafeAreaChange() == offsetSource_) offsetSource_->RemoveListener(offsetListener_);
        offsetSource_ = nullptr;
        offsetListener_ = 0;
    }
    if (dimensionListener_) {
        if (auto* adjust = dynamic_cast<ScalerAdjust*>(dimensionSource_.Get()))
            adjust->OnDimensionsChange.RemoveListener(dimensionListener_);
        dimensionSource_ = nullptr;
        dimensionListener_ = 0;
    }
}

void UIAdapter::OnDisable() {
    Unsubscribe();
    _applyOnEnable = true;
}

void UIAdapter::OnDestroy() {
    Unsubscribe();
    auto& v = Adapters();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

namespace {

using Anchor = UIScreenAdapter::UIAnchorType;

// Centre minus the point of that type, for bounds of half extents e.
glm::vec2 PointOffset(Anchor type, glm::vec2 e) {
    switch (type) {
        case Anchor::Bottom: return {0.0f, e.y};
        case Anchor::BottomLeft: return {e.x, e.y};
        case Anchor::BottomRight: return {-e.x, e.y};
        case Anchor::Left: return {e.x, 0.0f};
        case Anchor::Right: return {-e.x, 0.0f};
        case Anchor::Top: return {0.0f, -e.y};
        case Anchor::TopLeft: return {e.x, -e.y};
        case Anchor::TopRight: return {-e.x, -e.y};
    }
    return {0.0f, 0.0f};
}

bool NoHorizontalOverflow(glm::vec2 overflow) { return overflow.x == 0.0f; }
bool NoVerticalOverflow(glm::vec2 overflow) { return overflow.y == 0.0f; }

// Returns the shift to add to centre c so that the span fits a range centred on zero, where lo is
// -size / 2. With size 1600 and half extent 100, c = -750 reaches -850 and yields 50; c = 760
// reaches 860 and yields -60.
float Overflow(float c, float e, float lo, float size) {
    if (c - e < lo) return std::abs(c - e - lo);
    if (c + e > size / 2.0f) return -std::abs(c + e - size / 2.0f);
    return 0.0f;
}

}  // namespace

void UIScreenAdapter::AdaptScreen(engine::SceneObject* referObj) {
    // The screen rect is worked out on the first call and kept, centred on zero in canvas units.
    // With a reference height of 750 matched, 2400 x 1080 becomes about 1666.7 x 750, starting at
    // (-833.3, -375).
    if (rect == engine::Rect{}) {
        engine::CanvasScaler* scaler = nullptr;
        for (engine::Transform* t = transform()->parent(); t && !scaler; t = t->parent())
            if ((scaler = t->sceneObject()->GetComponent<engine::CanvasScaler>())) root = t;
        const int sw = engine::Screen::width();
        const int sh = engine::Screen::height();
        rect = {float(-sw / 2), float(-sh / 2), float(sw), float(sh)};
        if (scaler && sw > 0 && sh > 0) {
            const float factor = scaler->matchWidthOrHeight != 1.0f ? scaler->referenceResolution.x / float(sw)
                                                                    : scaler->referenceResolution.y / float(sh);
            rect = {rect.x * factor, rect.y * factor, rect.width * factor, rect.height * factor};
        }
    }
    if (!root) {
        engine::Log::Error("root is null");
        return;
    }
    engine::RectTransform* self = engine::RectTransform::Of(sceneObject());
    engine::RectTransform* refer = engine::RectTransform::Of(referObj);
    if (!self || !refer) return;
    if (_sortList.empty()) {
        const std::vector<Anchor> leftSide = {Anchor::TopLeft, Anchor::Left, Anchor::BottomLeft};
        const std::vector<Anchor> rightSide = {Anchor::TopRight, Anchor::Right, Anchor::BottomRight};
        // Each entry names a point on the reference, the points of this object to lay on it, and
        // the overflow test. The order is the preference: right of the reference, then left, above
        // and below.
        _sortList = {{Anchor::TopRight, leftSide, NoHorizontalOverflow},
                     {Anchor::Right, leftSide, NoHorizontalOverflow},
                     {Anchor::BottomRight, leftSide, NoHorizontalOverflow},
                     {Anchor::TopLeft, rightSide, NoHorizontalOverflow},
                     {Anchor::Left, rightSide, NoHorizontalOverflow},
                     {Anchor::BottomLeft, rightSide, NoHorizontalOverflow},
                     {Anchor::Top, {Anchor::Bottom, Anchor::BottomLeft, Anchor::BottomRight}, NoVerticalOverflow},
                     {Anchor::Bottom, {Anchor::Top, Anchor::TopLeft, Anchor::TopRight}, NoVerticalOverflow}};
    }
    const engine::Bounds bRef = engine::RectUtility::CalculateRelativeRectTransformBounds(*root, *refer);
    const engine::Bounds bSelf = engine::RectUtility::CalculateRelativeRectTransformBounds(*root, *self);
    const glm::vec2 refCentre{bRef.center.x, bRef.center.y};
    const glm::vec2 refExt{bRef.extents.x, bRef.extents.y};
    const glm::vec2 selfExt{bSelf.extents.x, bSelf.extents.y};
    for (const AnchorData& data : _sortList) {
        for (Anchor placed : data.referArray) {
            // Lays the placed point of this object on the curType point of the reference. For a
            // reference at (0, 0) with extents (50, 50) and an object with extents (100, 40),
            // TopRight with TopLeft gives c = (50 + 100, 50 - 40) = (150, 10).
            const glm::vec2 c = refCentre - PointOffset(data.curType, refExt) + PointOffset(placed, selfExt);
            glm::vec2 overflow{0.0f};
            if (rect != engine::Rect{})
                overflow = {Overflow(c.x, selfExt.x, rect.x, rect.width),
                            Overflow(c.y, selfExt.y, rect.y, rect.height)};
            // The test looks at one axis only; spill on the other is cured by adding overflow. If
            // no candidate passes, the object stays where it is.
            if (data.adapter(overflow)) {
                self->SetAnchoredPosition(c + overflow);
                return;
            }
        }
    }
}

YARV_LUA_PUBLISH(UIScreenAdapter) {
    engine::LuaClass<UIScreenAdapter>("UIScreenAdapter").Method("AdaptScreen", &UIScreenAdapter::AdaptScreen);
}

}  // namespace YarvGame
