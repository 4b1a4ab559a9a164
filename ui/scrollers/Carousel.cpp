/*
 * Runs an endless strip of equally spaced cells and holds two small scroll helpers. The strip is
 * the object's children, with sibling order matching position order, and Init must lay them out
 * before Update does anything. Each Update wraps at most one cell from one end to the other,
 * advances a settling move or the auto-loop timer, then derives the index from where the header
 * cell stands and reports a change. Drags shift all cells directly and end by settling the nearest
 * cell on the origin. AutoScroll sends a drag to one of two scroll views, and ScrollAutoDown
 * scrolls a view to its end shortly after being enabled.
 */
#include "ui/scrollers/Carousel.h"

#include <cmath>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectUtility.h"
#include "ui/scrollers/ScriptCall.h"

namespace YarvGame::UI {

namespace {
glm::vec2 LocalOf(const engine::Transform* t) { return glm::vec2(t->localPosition()); }
void PlaceAt(engine::RectTransform* rect, glm::vec2 local) { rect->SetLocalPosition2D(local); }
}  // namespace

// Copies the settings alone. The Lua callback and self table, the header cell and any move in
// progress are not carried over, so a copy needs its own Init.
std::unique_ptr<engine::Component> Carousel::Clone() const {
    auto copy = std::make_unique<Carousel>();
    copy->mCellSize = mCellSize;
    copy->mSpacing = mSpacing;
    copy->MMoveAxisType = MMoveAxisType;
    copy->mLoopDirType = mLoopDirType;
    copy->mTweenStepNum = mTweenStepNum;
    copy->mAutoLoop = mAutoLoop;
    copy->mDrag = mDrag;
    copy->mLoopSpaceTime = mLoopSpaceTime;
    return copy;
}

void Carousel::Awake() { viewRectTran = engine::RectTransform::Of(sceneObject()); }

void Carousel::OnEnable() {
    // Capturing the raw pointer relies on OnDisable removing this listener. The Lua function and
    // self table are read at call time, so a script may set them after enabling.
    forwarder_ = mOnIndexChange.AddListener(
        [this](int32_t index) { CallWithSelf(OnIndexChangeLuaFunc, mSelf, engine::LuaValue(index)); });
}

void Carousel::OnDisable() {
    mOnIndexChange.RemoveListener(forwarder_);
    forwarder_ = 0;
}

void Carousel::OnDestroy() {
    // Drops the references into Lua, so a destroyed strip no longer keeps the script's function
    // and table alive.
    OnIndexChangeLuaFunc = engine::LuaFunction();
    mSelf = engine::LuaTable();
}

int32_t Carousel::CellCount() const { return int32_t(transform()->childCount()); }

// Distance between neighbouring cells along the moving axis, zero on the other. Cells 100 wide
// with spacing 10 give (110, 0) when horizontal.
glm::vec2 Carousel::StepVector() const {
    return MMoveAxisType == AxisType::Horizontal ? glm::vec2(mCellSize.x + mSpacing.x, 0.0f)
                                                 : glm::vec2(0.0f, mCellSize.y + mSpacing.y);
}

engine::RectTransform* Carousel::GetChild(const engine::Transform* parent, int32_t index) {
    // Takes a signed index so that callers can pass CellCount() - 1 on an empty strip and get null
    // back.
    if (!parent || index < 0 || size_t(index) >= parent->childCount()) return nullptr;
    return engine::RectTransform::Of(parent->GetChild(size_t(index)));
}

glm::vec2 Carousel::CalculateOffset(glm::vec2 delta) const {
    if (MMoveAxisType == AxisType::Horizontal)
        delta.y = 0.0f;
    else
        delta.x = 0.0f;
    return delta;
}

glm::vec3 Carousel::ViewCorner(int corner) const {
    glm::vec3 corners[4];
    if (engine::RectTransform* view = viewRectTran.Get()) {
        view->GetWorldCorners(corners);
        return corners[corner];
    }
    return glm::vec3(0.0f);
}

void Carousel::Init(engine::LuaTable self) {
    mSelf = std::move(self);
    // The header is remembered by identity, not by position: it stays the reference for
    // ComputeIndex while wrapping changes the sibling order.
    header = GetChild(transform(), 0);
    const glm::vec2 step = StepVector();
    for (int32_t i = 0; i < CellCount(); ++i) {
        if (engine::RectTransform* cell = GetChild(transform(), i)) {
            cell->SetSizeDelta(mCellSize);
            // Cells are laid from the origin in steps: with a step of 110 they stand at 0, 110,
            // 220. The origin is also the place where settling brings the nearest cell.
            PlaceAt(cell, step * float(i));
        }
    }
    StopSettling();
    m_isInit = true;
}

void Carousel::AddChild(engine::RectTransform* cell) {
    if (!cell) return;
    // Read before the reparenting, after which the new cell itself would be the last child. Unlike
    // Init, this method does not size the cell.
    engine::Transform* last = CellCount() > 0 ? transform()->GetChild(transform()->childCount() - 1) : nullptr;
    cell->transform()->SetParent(transform(), false);
    cell->transform()->SetAsLastSibling();
    if (last && last != cell->transform()) {
        PlaceAt(cell, LocalOf(last) + StepVector());
    } else {
        PlaceAt(cell, glm::vec2(0.0f));
        header = cell;
    }
}

bool Carousel::ContentIsLongerThanRect() {
    engine::RectTransform* view = viewRectTran.Get();
    const float cell = AxisOf(mCellSize + mSpacing);
    // There is one gap fewer than cells: five cells of 100 with spacing 10 take 5 * 110 - 10 =
    // 540, which loops in a view of 500 but not in one of 540.
    const float length = cell * float(CellCount()) - AxisOf(mSpacing);
    const float size = view ? (MMoveAxisType == AxisType::Horizontal ? view->rect().width : view->rect().height) : 0.0f;
    // Kept for the drag handlers, which read this result instead of measuring again.
    contentCheckCache = length > size;
    return contentCheckCache;
}

bool Carousel::EnsureListCanAdjust() { return !m_Dragging && ContentIsLongerThanRect(); }

int32_t Carousel::GetBoundaryState() {
    engine::RectTransform* first = GetChild(transform(), 0);
    engine::RectTransform* last = GetChild(transform(), CellCount() - 1);
    if (!first || !last) return 0;
    glm::vec3 a[4];
    glm::vec3 b[4];
    first->GetWorldCorners(a);
    last->GetWorldCorners(b);
    const bool horizontal = MMoveAxisType == AxisType::Horizontal;
    const float firstMin = horizontal ? a[0].x : a[0].y;
    const float lastMax = horizontal ? b[2].x : b[2].y;
    const float viewMin = horizontal ? viewRectXMin() : viewRectYMin();
    const float viewMax = horizontal ? viewRectXMax() : viewRectYMax();
    // The strip no longer reaches past the view's start, so a cell is needed in front. With a view
    // from 0 to 500, a first cell starting at 3 gives -1; one starting at -40 with the last cell
    // ending at 490 gives 1. The start is tested first and wins when both ends are short.
    if (firstMin >= viewMin) return -1;
    if (lastMax < viewMax) return 1;
    return 0;
}

void Carousel::LoopCell(int32_t dir) {
    const int32_t count = CellCount();
    // A single cell has no other end to wrap to.
    if (count < 2) return;
    engine::Transform* first = transform()->GetChild(0);
    engine::Transform* last = transform()->GetChild(size_t(count - 1));
    if (dir == 1) {
        // The wrapped cell is placed relative to the opposite end cell, not at a fixed spot, so
        // spacing survives whatever offset the strip has.
        const glm::vec2 to = LocalOf(last) + StepVector();
        first->SetAsLastSibling();
        PlaceAt(engine::RectTransform::Of(first), to);
    } else if (dir == -1) {
        const glm::vec2 to = LocalOf(first) - StepVector();
        last->SetAsFirstSibling();
        PlaceAt(engine::RectTransform::Of(last), to);
        // PlaceAt takes just x and y, so depth is set to zero separately.
        glm::vec3 p = last->localPosition();
        last->SetLocalPosition({p.x, p.y, 0.0f});
    }
}

// Returns the position of the cell nearest the origin, which is the displacement a settling move
// has to take away. With cells at -130, -20 and 90 the result is -20. An empty strip gives zero.
glm::vec2 Carousel::CalcCorrectDeltaPos() {
    glm::vec2 best(0.0f);
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < CellCount(); ++i) {
        const glm::vec2 p = LocalOf(transform()->GetChild(size_t(i)));
        const float d = std::abs(p.x) + std::abs(p.y);
        if (i == 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        } else if (d > bestDistance) {
            // Positions run in order along the siblings, so once the distance grows no later cell
            // can be nearer.
            break;
        }
    }
    return best;
}

// Shifts every cell by the delta; it does not set an absolute position.
void Carousel::SetContentPosition(glm::vec2 delta) {
    for (int32_t i = 0; i < CellCount(); ++i)
        if (engine::RectTransform* cell = GetChild(transform(), i)) PlaceAt(cell, LocalOf(cell->transform()) + delta);
}

void Carousel::TweenToCorrect(glm::vec2 delta) { SetContentPosition(delta); }

void Carousel::StartSettling(glm::vec2 displacement) {
    m_IsNormalizing = true;
    // Holds the full displacement for the whole move. Update subtracts an equal share each time,
    // so this value must not change between steps.
    m_CurrentPos = displacement;
    m_currentStep = 0;
}

void Carousel::StopSettling() {
    m_IsNormalizing = false;
    m_currentStep = 0;
    m_CurrentPos = glm::vec2(0.0f);
}

int32_t Carousel::ComputeIndex() const {
    engine::RectTransform* h = header.Get();
    if (!h) return 0;
    const float step = AxisOf(StepVector());
    // A step of one or less would divide by zero or flip the sign: the strip has no usable index then.
    if (step - 1.0f <= 0.0f) return 0;
    const float p = AxisOf(LocalOf(h->transform()));
    // Dividing by one less than the step lets a header that stops just short of a cell position
    // still count: with step 110, -219.99 / 109 truncates to -2, where dividing by 110 would give
    // -1.
    const int32_t k = int32_t(std::trunc(p / (step - 1.0f)));
    // A header moved backwards by two steps means index 2. One standing three steps ahead in a
    // strip of five has been wrapped, and gives 5 - 3 = 2.
    return k <= 0 ? -k : CellCount() - k;
}

void Carousel::Update() {
    if (!m_isInit || !ContentIsLongerThanRect()) return;
    // Wrapping comes first, so that the settling and index code below work on the updated order.
    LoopCell(GetBoundaryState());
    if (m_IsNormalizing && EnsureListCanAdjust()) {
        // The move is counted in updates, not seconds. A step count of zero matches at once, so
        // the division below is not reached. The return leaves the index check to the next Update.
        if (m_currentStep == mTweenStepNum) {
            StopSettling();
            return;
        }
        ++m_currentStep;
        TweenToCorrect(-m_CurrentPos / float(mTweenStepNum));
    }
    // Time builds up only while the strip is at rest, so the wait between automatic moves does not
    // include the settling itself.
    if (mAutoLoop && !m_IsNormalizing && EnsureListCanAdjust() && !m_pause) {
        currTimeDelta += engine::Time::deltaTime();
        if (currTimeDelta > mLoopSpaceTime) {
            currTimeDelta = 0.0f;
            // The target may fall outside the index range; MoveToIndex uses just its difference
            // from the current index.
            MoveToIndex(m_index + int32_t(mLoopDirType));
        }
    }
    const int32_t index = ComputeIndex();
    // Stored before the listeners run, so one that calls MoveToIndex measures from the new index.
    m_index = index;
    if (index != m_preIndex) mOnIndexChange.Invoke(index);
    m_preIndex = index;
}

void Carousel::MoveToIndex(int32_t index) {
    // Requests made during a settling move are dropped, not queued.
    if (m_IsNormalizing || index == m_index) return;
    // Adds the present misalignment to the whole steps wanted. From an aligned index 1 to 3 with
    // step 110 the displacement is 220, and ten steps shift the strip by -22 each. The difference
    // is used as given, without looking for a shorter way round.
    StartSettling(CalcCorrectDeltaPos() + StepVector() * float(index - m_index));
}

bool Carousel::PointerToLocal(const engine::PointerEventData& data, glm::vec2& local) const {
    engine::RectTransform* view = viewRectTran.Get();
    return view &&
           engine::RectUtility::ScreenPointToLocalPointInRectangle(*view, data.position, data.pressEventCamera, local);
}

void Carousel::OnBeginDrag(const engine::PointerEventData& data) {
    if (!mDrag || !contentCheckCache) return;
    if (data.button != engine::PointerEventData::Button::Left || !isActiveAndEnabled()) return;
    glm::vec2 local;
    if (!PointerToLocal(data, local)) return;
    // Holds back settling and auto-loop through EnsureListCanAdjust until the drag ends.
    m_Dragging = true;
    m_PrePos = local;
}

void Carousel::OnDrag(const engine::PointerEventData& data) {
    if (!mDrag || !contentCheckCache) return;
    if (data.button != engine::PointerEventData::Button::Left || !isActiveAndEnabled()) return;
    glm::vec2 local;
    if (!PointerToLocal(data, local)) return;
    // Drops a settling move still under way, which would otherwise resume after the drag with an
    // outdated displacement.
    StopSettling();
    SetContentPosition(CalculateOffset(local - m_PrePos));
    // Each event applies just the movement since the previous one, so the last point has to be
    // updated every time.
    m_PrePos = local;
}

void Carousel::OnEndDrag(const engine::PointerEventData& data) {
    if (!mDrag || !contentCheckCache) return;
    // Must be cleared, or Update would never carry out the settling started next.
    m_Dragging = false;
    StartSettling(CalcCorrectDeltaPos());
    // Restarts the auto-loop wait, so the strip does not move on right after the user lets go.
    currTimeDelta = 0.0f;
}

// Both views must be assigned before any drag event is passed on; the logged message asks to check
// that assignment.
bool AutoScroll::Ready() const {
    if (HorizontalScroll.Get() && VerticalScroll.Get()) return true;
    engine::Log::Error("请检查scroll赋值！");
    return false;
}

void AutoScroll::OnBeginDrag(const engine::PointerEventData& data) {
    if (!Ready()) return;
    // The direction is not known yet, so both views are prepared and the first OnDrag picks one.
    HorizontalScroll->OnBeginDrag(data);
    VerticalScroll->OnBeginDrag(data);
}

void AutoScroll::OnDrag(const engine::PointerEventData& data) {
    if (!Ready()) return;
    if (!isDragging) {
        // The larger movement of the first drag event decides, and the choice holds until the drag
        // ends. Equal movement, such as (5, 5), goes to the vertical view.
        isHorizontal = std::abs(data.delta.y) < std::abs(data.delta.x);
        curScrollRect = isHorizontal ? HorizontalScroll : VerticalScroll;
        isDragging = true;
    }
    if (engine::ScrollRect* view = curScrollRect.Get()) view->OnDrag(data);
}

void AutoScroll::OnEndDrag(const engine::PointerEventData& data) {
    if (!Ready()) return;
    if (engine::ScrollRect* view = curScrollRect.Get()) view->OnEndDrag(data);
    // Lets the next drag choose its direction again.
    isDragging = false;
}

std::unique_ptr<engine::Component> ScrollAutoDown::Clone() const {
    auto copy = std::make_unique<ScrollAutoDown>();
    copy->sr = sr;
    return copy;
}

namespace {
// Takes the handle by value because the coroutine outlives the caller's statement, and looks it up
// after the wait since the view may be gone by then.
engine::Routine ScrollToBottom(engine::Handle<engine::ScrollRect> view) {
    co_await engine::NextFrame();
    // Layout is brought up to date first, so that the position is set against the content's
    // current height; the second call applies the result at once.
    engine::CanvasUpdate::ForceUpdateCanvases();
    if (engine::ScrollRect* v = view.Get()) v->SetVerticalNormalizedPosition(0.0f);
    engine::CanvasUpdate::ForceUpdateCanvases();
}
}  // namespace

void ScrollAutoDown::OnEnable() {
    if (!sr.Get()) return;
    engine::CanvasUpdate::ForceUpdateCanvases();
    SetScrollRectVerticalPos = StartRoutine(ScrollToBottom(sr));
}

// Keeps a scroll still waiting for its frame from running after the component is disabled.
void ScrollAutoDown::OnDisable() { StopRoutine(SetScrollRectVerticalPos); }

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_Carousel) {
    using YarvGame::UI::AutoScroll;
    using YarvGame::UI::Carousel;
    // The moving axis, MMoveAxisType, is not published here, so scripts cannot change it through
    // this class. They must call Init with their own table, which is later passed to
    // OnIndexChangeLuaFunc.
    engine::LuaClass<Carousel>("Carousel")
        .Base<engine::Component>()
        .Method("Init", &Carousel::Init)
        .Method("AddChild", [](Carousel& c, engine::RectTransform* t) { c.AddChild(t); })
        .Method("MoveToIndex", [](Carousel& c, int32_t i) { c.MoveToIndex(i); })
        .Method("Rebuild", [](Carousel& c) { c.Rebuild(); })
        .Method("Pause", &Carousel::Pause)
        .Method("Resume", &Carousel::Resume)
        .Field("OnIndexChangeLuaFunc", &Carousel::OnIndexChangeLuaFunc)
        .Field("mCellSize", &Carousel::mCellSize)
        .Field("mSpacing", &Carousel::mSpacing)
        .Field("mLoopDirType", &Carousel::mLoopDirType)
        .Field("mTweenStepNum", &Carousel::mTweenStepNum)
        .Field("mAutoLoop", &Carousel::mAutoLoop)
        .Field("mDrag", &Carousel::mDrag)
        .Field("mLoopSpaceTime", &Carousel::mLoopSpaceTime)
        .Field("mOnIndexChange", &Carousel::mOnIndexChange)
        .Property("CurrentIndex", &Carousel::CurrentIndex)
        .Property("IsNormalizing", &Carousel::IsNormalizing)
        .Property("CellCount", &Carousel::CellCount);
    // Publishing the drag handlers lets a script pass on pointer events that it received itself.
    engine::LuaClass<AutoScroll>("AutoScroll")
        .Base<engine::Component>()
        .Method("OnBeginDrag", [](AutoScroll& s, const engine::PointerEventData& d) { s.OnBeginDrag(d); })
        .Method("OnDrag", [](AutoScroll& s, const engine::PointerEventData& d) { s.OnDrag(d); })
        .Method("OnEndDrag", [](AutoScroll& s, const engine::PointerEventData& d) { s.OnEndDrag(d); })
        .Field("HorizontalScroll", &AutoScroll::HorizontalScroll)
        .Field("VerticalScroll", &AutoScroll::VerticalScroll);
}
