/*
 * Fits root canvases to the screen and finds which graphics lie under a screen point. The scaler
 * writes a canvas's scale factor first and then has it placed, because placement reads that
 * factor. Raycasters enter a process-wide list when enabled and leave it when disabled. The event
 * system walks that list, lets each raycaster test the graphics below its object, and merges the
 * hits by canvas render order. The mutable member lists are working storage reused between calls,
 * so their contents last only until the next one.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/layers/SortingLayer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Screen.h"

namespace engine {

bool Canvas::isRootCanvas() const {
    Transform* parent = transform()->parent();
    return !parent || !parent->sceneObject()->GetComponentInParent<Canvas>();
}

// The walk does not stop at the first canvas it meets, so the last one found is the top-most. The
// const_cast is there because a root returns itself as a mutable pointer.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->sceneObject()->GetComponent<Canvas>()) root = c;
    return root;
}

// Only the name is stored; the id is looked up on each call.
int Canvas::sortingLayerID() const { return SortingLayer::NameToID(sortingLayerName); }

void Canvas::SetSortingLayerID(int id) { sortingLayerName = SortingLayer::IDToName(id); }

// A nested canvas without an override takes the order of the nearest ancestor that overrides
// sorting or is a root; canvases in between that do neither are passed over.
int Canvas::renderOrder() const {
    if (overrideSorting) return sortingOrder;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->sceneObject()->GetComponent<Canvas>())
            if (c->overrideSorting || c->isRootCanvas()) return c->sortingOrder;
    return sortingOrder;
}

void Canvas::Awake() { PlaceOnScreen(); }

void Canvas::PlaceOnScreen() {
    if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    RectTransform* rt = RectTransform::Of(sceneObject());
    const glm::vec2 screen{float(Screen::width()), float(Screen::height())};
    // A zero or negative factor counts as 1, which keeps the division below defined.
    const float factor = scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (rt) {
        // With both anchors at zero the size delta is the whole size: a 1920 x 1080 screen at
        // factor 2 gives 960 x 540 canvas units, which the scale of 2 brings back to full screen.
        glm::vec2 size = screen / factor;
        // The scaler runs this on every update, so values are written only when they differ, here
        // and for the transform at the end.
        if (rt->sizeDelta() != size || rt->anchorMin() != glm::vec2(0.0f) || rt->anchorMax() != glm::vec2(0.0f) ||
            rt->pivot() != glm::vec2(0.5f))
            rt->Set(glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.5f), glm::vec2(0.0f), size);
    }
    Transform* t = transform();
    // The pivot is the rectangle's centre, so an overlay canvas stands at the middle of the
    // screen, one world unit to a pixel.
    glm::vec3 position{screen.x * 0.5f, screen.y * 0.5f, 0.0f};
    glm::vec3 scale{factor, factor, factor};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    if (renderMode == RenderMode::ScreenSpaceCamera && worldCamera) {
        Camera* cam = worldCamera.Get();
        Transform* ct = cam->transform();
        if (ct->IsChildOf(t)) {
            // A camera inside the canvas moves with it: the canvas stays where it is.
            position = t->position();
            rotation = t->rotation();
        } else {
            position = ct->position() + ct->forward() * planeDistance;
            rotation = ct->rotation();
        }
        // World units per screen pixel at the plane distance.
        float unitsPerPixel = 1.0f;
        if (screen.y > 0.0f) {
            // An orthographic view has the same height at any distance; a perspective one grows
            // with it. At size 5 the view is 10 units high, so 1000 pixels give 0.01 units each.
            // With factor 2 the canvas is 500 units high at scale 0.02, again 10.
            const float viewHeight = cam->orthographic
                                         ? cam->orthographicSize * 2.0f
                                         : 2.0f * planeDistance * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
            unitsPerPixel = viewHeight / screen.y;
        }
        scale = glm::vec3(unitsPerPixel * factor);
    }
    if (t->position() != position) t->SetPosition(position);
    if (t->rotation() != rotation) t->SetRotation(rotation);
    if (t->lossyScale() != scale) t->SetLocalScale(scale);
}

float CanvasScaler::ScaleFactorFor(glm::vec2 screen) const {
    if (uiScaleMode != ScaleMode::ScaleWithScreenSize || referenceResolution.x <= 0.0f ||
        referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    const float blended = logW + (logH - logW) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, blended);
}

void CanvasScaler::Handle() {
    Canvas* canvas = sceneObject()->GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    // Overwrites the factor in either scale mode, so a value set by hand on this canvas lasts only
    // until the next update.
    canvas->scaleFactor = ScaleFactorFor({float(Screen::width()), float(Screen::height())});
    canvas->PlaceOnScreen();
}

std::vector<Graphic*> GraphicRaycaster::Raycast(glm::vec2 screenPoint) const {
    std::vector<Graphic*> hits;
    Raycast(screenPoint, hits);
    return hits;
}

namespace {

// A canvas group that does not block raycasts lets them through its whole subtree (a dragged icon over
// the targets it is dropped on).
bool OwnGroupsBlockRaycasts(const SceneObject& object) {
    // Every component is looked at, since one disabled or blocking group must not hide another
    // that lets rays through.
    for (size_t i = 0; i < object.componentCount(); ++i)
        if (auto* group = detail::ComponentAs<CanvasGroup>(object.GetComponentAt(i));
            group && group->enabled() && !group->blocksRaycasts)
            return false;
    return true;
}

// One non-blocking group anywhere up the chain is enough to let rays through; a null start counts
// as blocking.
bool GroupsBlockRaycasts(const Transform* from) {
    for (const Transform* t = from; t; t = t->parent())
        if (!OwnGroupsBlockRaycasts(*t->sceneObject())) return false;
    return true;
}

// What the graphics of one parent share in a raycast; nothing runs between their tests that could
// change it, so it is worked out once per parent rather than once per graphic.
struct ParentAnswers {
    const Transform* parent = nullptr;
    bool known = false;
    bool blocks = true;
    bool sizeKnown = false;
    glm::vec2 size{0.0f};
};

}  // namespace

void GraphicRaycaster::Raycast(glm::vec2 screenPoint, std::vector<Graphic*>& hits) const {
    hits.clear();
    Canvas* canvas = sceneObject()->GetComponent<Canvas>();
    // Without a canvas, or with an overlay one, the ray is built with no camera. Otherwise the
    // camera comes from the root canvas, so a nested canvas needs none of its own.
    Camera* cam = canvas && canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay
                      ? canvas->rootCanvas()->worldCamera.Get()
                      : nullptr;
    sceneObject()->GetComponentsInChildren<Graphic>(graphics_);
    const Ray ray = RectUtility::ScreenPointToRay(screenPoint, cam);
    ParentAnswers shared;
    for (Graphic* g : graphics_) {
        if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
        const Transform* t = g->transform();
        // The answers hold for a run of consecutive graphics with the same parent; a change of
        // parent discards them all, the size included.
        if (!shared.known || shared.parent != t->parent()) {
            shared = ParentAnswers{};
            shared.parent = t->parent();
            shared.known = true;
            shared.blocks = GroupsBlockRaycasts(shared.parent);
        }
        if (!shared.blocks || !OwnGroupsBlockRaycasts(*g->sceneObject())) continue;
        RectTransform* rt = RectTransform::Of(g->sceneObject());
        if (!rt) continue;
        if (!shared.sizeKnown) {
            // The parent's size, as the graphic's own rect() would have it.
            shared.sizeKnown = true;
            // A parent without a rectangle leaves the size at zero.
            if (RectTransform* parentRect = RectTransform::Of(shared.parent)) shared.size = parentRect->rect().size();
        }
        glm::vec2 local;
        if (RectUtility::RayToLocalPointInRectangle(*t, ray, local) &&
            rt->RectInParentOfSize(shared.size).Contains(local))
            hits.push_back(g);
    }
    // Graphics are collected in drawing order, so reversing puts the top-most first.
    std::reverse(hits.begin(), hits.end());
}

namespace {

std::vector<Handle<GraphicRaycaster>>& raycasters() {
    static std::vector<Handle<GraphicRaycaster>> list;
    return list;
}

Handle<EventSystem>& currentEventSystem() {
    static Handle<EventSystem> current;
    return current;
}

int SortingOrderOf(const GraphicRaycaster& r) {
    Canvas* canvas = r.sceneObject()->GetComponent<Canvas>();
    return canvas ? canvas->renderOrder() : 0;
}

}  // namespace

const std::vector<Handle<GraphicRaycaster>>& GraphicRaycaster::enabledRaycasters() {
    auto& list = raycasters();
    // Drops handles whose raycaster is gone, so callers can use each entry without a null test.
    // The reference returned is to the live list, which enabling or disabling a raycaster changes.
    std::erase_if(list, [](const Handle<GraphicRaycaster>& h) { return !h; });
    return list;
}

void GraphicRaycaster::OnEnable() {
    auto& list = raycasters();
    // The search keeps a raycaster from being listed twice, which would double its hits.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.emplace_back(this);
}

void GraphicRaycaster::OnDisable() {
    std::erase_if(raycasters(), [this](const Handle<GraphicRaycaster>& h) { return !h || h == this; });
}

EventSystem* EventSystem::current() { return currentEventSystem().Get(); }

void EventSystem::OnEnable() { currentEventSystem() = Handle<EventSystem>(this); }

void EventSystem::OnDisable() {
    // The test keeps a system that was already replaced from clearing its successor.
    if (currentEventSystem() == this) currentEventSystem() = Handle<EventSystem>();
}

void EventSystem::RaycastAll(glm::vec2 screenPoint, std::vector<RaycastResult>& results) const {
    results.clear();
    std::vector<Graphic*>& hits = hits_;
    const auto& list = GraphicRaycaster::enabledRaycasters();
    for (const auto& h : list) {
        GraphicRaycaster* r = h.Get();
        if (!r->isActiveAndEnabled()) continue;
        r->Raycast(screenPoint, hits);
        // An index rather than an iterator, because adding results may move the storage.
        const size_t first = results.size();
        for (Graphic* g : hits) results.push_back({Handle<SceneObject>(g->sceneObject()), h, screenPoint});
        // Raycasters of a higher sorting order lie nearer; equal orders keep the order they were enabled in.
        const int order = SortingOrderOf(*r);
        // Finds the first earlier hit of a strictly lower order and rotates the new block in front
        // of it. With orders 5, 5, 2 present and two hits of order 3 added, the result is 5, 5, 3,
        // 3, 2. The block keeps its own order.
        auto at = std::find_if(results.begin(), results.begin() + static_cast<std::ptrdiff_t>(first),
                               [&](const RaycastResult& x) { return SortingOrderOf(*x.module) < order; });
        std::rotate(at, results.begin() + static_cast<std::ptrdiff_t>(first), results.end());
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    glm::vec2 position = Input::mousePosition();
    if (pointerId >= 0) {
        const auto& touches = Input::touches();
        auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == pointerId; });
        // A finger that is not among this frame's touches is over nothing; the mouse position is
        // not used in its place.
        if (it == touches.end()) return false;
        position = it->position;
    }
    RaycastAll(position, scratch_);
    return !scratch_.empty();
}

}  // namespace engine
