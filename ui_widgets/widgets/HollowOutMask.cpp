/*
 * Draws a filled frame around a rectangular hole and decides whether pointers are caught by it.
 * The hole is a pair of corners that two writers share: a routine glides the source rectangle onto
 * a new target and copies it into the hole each frame, and once that routine has ended, the late
 * update copies the target itself. Either way a changed hole marks the vertices dirty, and the
 * mesh is built from the corners afterwards. Both corners at zero stand for no hole.
 */
#include "ui_widgets/widgets/HollowOutMask.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/RectUtility.h"

namespace YarvGame::UI {

void HollowOutMask::OnPopulateMesh(engine::VertexHelper& vh) {
    // Without a hole the base class draws the plain graphic.
    if (m_targetMin == glm::vec2(0.0f) && m_targetMax == glm::vec2(0.0f)) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    engine::RectTransform* rt = engine::RectTransform::Of(sceneObject());
    const engine::Rect r = rt ? rt->rect() : engine::Rect{};
    const glm::vec2 lo = m_targetMin;
    const glm::vec2 hi = m_targetMax;
    // Outer corners 0..3 from the top-left clockwise, then the hole's 4..7.
    const glm::vec2 corners[8] = {{r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()},
                                  {r.xMin(), r.yMin()}, {lo.x, hi.y},         {hi.x, hi.y},
                                  {hi.x, lo.y},         {lo.x, lo.y}};
    for (const glm::vec2& c : corners) vh.AddVert({c.x, c.y, 0.0f}, color);
    // Each side of the frame is a quad of two triangles between an outer edge and the matching
    // hole edge: top, right, bottom, left. No triangle spans 4, 5, 6 and 7 alone, which leaves the
    // hole open.
    static constexpr int kTriangles[8][3] = {{4, 0, 1}, {4, 1, 5}, {5, 1, 2}, {5, 2, 6},
                                             {6, 2, 3}, {6, 3, 7}, {7, 3, 0}, {7, 0, 4}};
    for (const auto& t : kTriangles) vh.AddTriangle(t[0], t[1], t[2]);
}

// The corners are in the space of the rectangle's parent, while the mesh uses this object's own
// space; the two agree for a direct child. A position of (100, 50) and a centred 80 x 40 rectangle
// give (60, 30) to (140, 70). The argument must not be null.
void HollowOutMask::SetRect(const engine::RectTransform* rect) {
    const glm::vec3 p = rect->transform()->localPosition();
    const engine::Rect r = rect->rect();
    const glm::vec2 lo(p.x + r.xMin(), p.y + r.yMin());
    const glm::vec2 hi(p.x + r.xMax(), p.y + r.yMax());
    // An unchanged hole skips the mesh rebuild, which matters because this is called every frame
    // during a glide.
    if (lo == m_targetMin && hi == m_targetMax) return;
    m_targetMin = lo;
    m_targetMax = hi;
    SetVerticesDirty();
}

void HollowOutMask::ClearHole() {
    if (m_targetMin == glm::vec2(0.0f) && m_targetMax == glm::vec2(0.0f)) return;
    m_targetMin = m_targetMax = glm::vec2(0.0f);
    SetVerticesDirty();
}

// True means the mask catches the pointer. The test uses the target's rectangle rather than the
// drawn hole, edges included, and whenever the point cannot be placed the pointer is caught.
bool HollowOutMask::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) {
    if (!IsHollowEvent) return true;
    engine::RectTransform* t = m_Target.Get();
    if (!t) return true;
    glm::vec2 local;
    if (!engine::RectUtility::ScreenPointToLocalPointInRectangle(*t, screenPoint, eventCamera, local)) return true;
    const engine::Rect r = t->rect();
    const bool inside = local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
    return !inside;
}

void HollowOutMask::Awake() {
    engine::Graphic::Awake();
    // A source that was set directly wins over the path. If neither gives one, SetTarget skips the
    // glide and LateUpdate puts the hole on the target at once.
    if (m_Source.Get() || m_SourcePath.empty()) return;
    if (engine::Transform* found = transform()->Find(m_SourcePath))
        m_Source = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(found));
}

void HollowOutMask::SetTarget(engine::RectTransform* target) {
    m_bAutoRefresh = target != nullptr;
    m_Target = engine::Handle<engine::RectTransform>(target);
    // An earlier glide has to stop first, or two routines would move the same source.
    StopRoutine(approach_);
    if (!target || !m_Source.Get()) return;
    approach_ = StartRoutine(Approach(engine::Handle<HollowOutMask>(this)));
}

// Takes a handle instead of a plain pointer because the mask or its source can be destroyed while
// the routine is suspended; both are fetched again after each wait. The goal is read once, so a
// target that moves meanwhile is only caught up with at the end.
engine::Routine HollowOutMask::Approach(engine::Handle<HollowOutMask> self) {
    engine::RectTransform* target = self->m_Target.Get();
    const glm::vec2 goalPosition = target->anchoredPosition();
    const glm::vec2 goalSize = target->sizeDelta();
    const bool restore = self->IsHollowEvent;
    // While this is off the whole mask catches pointers, including the moving hole.
    self->IsHollowEvent = false;
    // SmoothDamp carries its speed from frame to frame in these fields; leftovers from an earlier
    // glide would give this one a push.
    self->_aniPosVelocity = self->_aniSizeVelocity = glm::vec3(0.0f);
    float elapsed = 0.0f;
    while (true) {
        HollowOutMask* mask = self.Get();
        engine::RectTransform* source = mask ? mask->m_Source.Get() : nullptr;
        if (!source) co_return;
        // Damping only approaches the goal, so the end is set exactly. An AnimTime of zero or less
        // arrives here on the first pass, without a glide.
        if (elapsed >= mask->AnimTime) {
            source->SetAnchoredPosition(goalPosition);
            source->SetSizeDelta(goalSize);
            if (engine::RectTransform* t = mask->m_Target.Get()) mask->SetRect(t);
            if (restore) mask->IsHollowEvent = true;
            co_return;
        }
        mask->SetRect(source);
        const float dt = engine::Time::deltaTime();
        // The smoothing time is what remains of AnimTime, for example 0.1 at 0.2 of 0.3 seconds,
        // so the pull tightens towards the end. The check above keeps it positive.
        const float smooth = mask->AnimTime - elapsed;
        const glm::vec3 pos =
            engine::Motion::SmoothDamp(glm::vec3(source->anchoredPosition(), 0.0f), glm::vec3(goalPosition, 0.0f),
                                       mask->_aniPosVelocity, smooth, engine::Motion::kInfinity, dt);
        const glm::vec3 size =
            engine::Motion::SmoothDamp(glm::vec3(source->sizeDelta(), 0.0f), glm::vec3(goalSize, 0.0f),
                                       mask->_aniSizeVelocity, smooth, engine::Motion::kInfinity, dt);
        source->SetAnchoredPosition({pos.x, pos.y});
        source->SetSizeDelta({size.x, size.y});
        elapsed += dt;
        co_await engine::NextFrame();
    }
}

void HollowOutMask::LateUpdate() {
    engine::RectTransform* t = m_Target.Get();
    // While the glide runs it owns the hole, and following the target now would make the hole jump
    // ahead.
    if (!m_bAutoRefresh || approach_.IsRunning()) return;
    if (!t) {
        ClearHole();
        return;
    }
    const glm::vec3 position = t->transform()->localPosition();
    const glm::vec3 scale = t->transform()->localScale();
    const glm::vec2 size = t->rect().size();
    if (position == followedPosition_ && size == followedSize_ && scale == followedScale_) return;
    followedPosition_ = position;
    followedSize_ = size;
    followedScale_ = scale;
    // The rectangle's size does not include its scale, so a target scaled to nothing would still
    // cut a full hole; it is closed instead.
    if (scale.x == 0.0f || scale.y == 0.0f)
        ClearHole();
    else
        SetRect(t);
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_HollowOutMask) {
    using YarvGame::UI::HollowOutMask;
    engine::LuaClass<HollowOutMask>("HollowOutMask")
        .Base<engine::Component>()
        .Method("SetTarget", &HollowOutMask::SetTarget)
        .Field("IsHollowEvent", &HollowOutMask::IsHollowEvent)
        .Field("AnimTime", &HollowOutMask::AnimTime);
}
