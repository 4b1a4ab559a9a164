/*
 * Slides a ring of scene objects by giving each one the pose of its neighbour. InitScroll must
 * build the ring first; it links the neighbours and sets canSlide, without which StartSliding
 * returns at once. A completed pan or a script call enters StartSliding, the items then tween
 * themselves, and Update decides by elapsed time when the slide is over. The centre is not tracked
 * through the moves but found afresh from the distance to the main camera whenever it is asked
 * for. Taps take a separate path, by ray cast, to ClickFunc.
 */
#include "ui/scrollers/EnhancedScrollView.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "scene/input/GesturePackage.h"

namespace YarvGame::UI {

const RayHitComparer RayHitComparer::Comparer{};

namespace {
// Gives null when the object has no renderer or the renderer has no materials. Callers test for
// that and leave the colour out, so an object without a material can still be part of the ring.
engine::Material* OwnMaterial(engine::SceneObject& object) {
    auto* renderer = object.GetComponent<engine::Renderer>();
    if (!renderer) return nullptr;
    const auto& materials = renderer->materials();
    return materials.empty() ? nullptr : materials.front().Get();
}
}  // namespace

// Without a material the colour stays at the zero default of ScrollViewPose. The const_cast is
// needed only because OwnMaterial takes a non-const object.
ScrollViewPose ScrollViewItem::PoseOf(const engine::SceneObject& object) {
    ScrollViewPose pose;
    pose.position = object.transform()->position();
    pose.rotation = object.transform()->rotation();
    if (engine::Material* m = OwnMaterial(const_cast<engine::SceneObject&>(object))) pose.color = m->GetColor(keys[2]);
    return pose;
}

void ScrollViewItem::ApplyPose(engine::SceneObject& object, const ScrollViewPose& pose) {
    object.transform()->SetPosition(pose.position);
    object.transform()->SetRotation(pose.rotation);
    if (engine::Material* m = OwnMaterial(object)) m->SetColor(keys[2], pose.color);
}

// Records where the item stands and where its neighbour stands, then tweens from one to the other.
// The target pose is a copy taken at the start, so the neighbour's own move does not shift it.
// While startMove is set, further calls are ignored.
void ScrollViewItem::StartMove(SlideType type) {
    if (startMove) return;
    originData = PoseOf(*sceneObject());
    if (type == SlideType::Right)
        desObj = neighbor.right;
    else if (type == SlideType::Left)
        desObj = neighbor.left;
    engine::SceneObject* target = desObj.Get();
    if (!target) return;
    toData = PoseOf(*target);
    startMove = true;
    engine::Transform& t = *transform();
    engine::PropertyTweens::Move(t, toData.position, kMoveSeconds);
    engine::PropertyTweens::Rotate(t, toData.rotation, kMoveSeconds);
    // The callback goes through a handle instead of capturing this, because the item may be gone
    // by the time the tween ends.
    engine::Handle<ScrollViewItem> self(this);
    auto done = [self] {
        if (ScrollViewItem* item = self.Get()) item->startMove = false;
    };
    // Position, rotation and colour run for the same kMoveSeconds, so one callback is enough to
    // clear startMove. It hangs on the colour tween, or on an empty timer tween when there is no
    // material; without either, the item could never move again.
    if (engine::Material* m = OwnMaterial(*sceneObject()))
        engine::PropertyTweens::MaterialColor(*m, keys[2], toData.color, kMoveSeconds,
                                              {engine::Ease::Linear, false, done});
    else  // no colour to carry: the move still ends with its time
        engine::Tweens::FloatTo(
            *this, [] { return 0.0f; }, [](float) {}, 1.0f, kMoveSeconds, done);
}

// Copies only the four settings. The item handles, callbacks and recognizers belong to the source,
// so the copy starts with canSlide false and needs its own InitScroll.
std::unique_ptr<engine::Component> EnhancedScrollView::Clone() const {
    auto copy = std::make_unique<EnhancedScrollView>();
    copy->dragOffset = dragOffset;
    copy->playTime = playTime;
    copy->TapMaxDuration = TapMaxDuration;
    copy->TapMaxDeltaMovement = TapMaxDeltaMovement;
    return copy;
}

// Keeps the existing items when the names match in number and order, and otherwise rebuilds the
// list from the direct children. A name with no matching child ends the call with canSlide still
// false, so sliding stays off.
void EnhancedScrollView::InitScroll(const std::vector<std::string>& names, int32_t defaultIndex) {
    canSlide = false;
    bool same = names.size() == scrollViewItems.size();
    for (size_t i = 0; same && i < names.size(); ++i)
        same = scrollViewItems[i].Get() && scrollViewItems[i]->sceneObject()->name() == names[i];
    if (!same) {
        scrollViewItems.clear();
        for (const std::string& name : names) {
            engine::Transform* child = nullptr;
            for (size_t c = 0; c < transform()->childCount() && !child; ++c)
                if (transform()->GetChild(c)->sceneObject()->name() == name) child = transform()->GetChild(c);
            if (!child) return;
            auto* item = child->sceneObject()->GetComponent<ScrollViewItem>();
            if (!item) item = child->sceneObject()->AddComponent<ScrollViewItem>();
            scrollViewItems.emplace_back(item);
        }
    }
    const size_t n = scrollViewItems.size();
    for (size_t i = 0; i < n; ++i) {
        ScrollViewItem* item = scrollViewItems[i].Get();
        if (!item) continue;
        // The ring closes on itself: with five items, item 0 has (0 + 5 - 1) % 5 = 4 on its left,
        // and item 4 has 0 on its right. Adding n first matters because the index is unsigned and
        // 0 - 1 would wrap to a huge number. A single item is its own neighbour on both sides.
        item->neighbor.left = scrollViewItems[(i + n - 1) % n]->sceneObject();
        item->neighbor.right = scrollViewItems[(i + 1) % n]->sceneObject();
    }
    canSlide = true;
    SetDefault(defaultIndex);
}

// Leaves centerIndex unchanged when there is no main camera or no item. The comparison is strict,
// so of two items at equal distance the lower index wins.
void EnhancedScrollView::ComputeCenter() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || scrollViewItems.empty()) return;
    const glm::vec3 eye = camera->transform()->position();
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < scrollViewItems.size(); ++i) {
        ScrollViewItem* item = scrollViewItems[i].Get();
        if (!item) continue;
        const float d = glm::distance(item->transform()->position(), eye);
        if (d < best) {
            best = d;
            centerIndex = int32_t(i);
        }
    }
}

engine::SceneObject* EnhancedScrollView::GetCenterObj() {
    ComputeCenter();
    if (centerIndex < 0 || size_t(centerIndex) >= scrollViewItems.size()) return nullptr;
    ScrollViewItem* item = scrollViewItems[size_t(centerIndex)].Get();
    return item ? item->sceneObject() : nullptr;
}

// Turns the ring without animation until item index has the pose of the present centre. With five
// items, centre 3 and index 1, item 1 takes its pose from (1 + 3 - 1) % 5 = 3 and item 0 from item
// 2. With centre 0 and index 4, item 0 has -4 % 5 = -4, which becomes 1 after adding 5.
void EnhancedScrollView::SetDefault(int32_t index) {
    ComputeCenter();
    if (centerIndex == -1 || scrollViewItems.empty()) return;
    const int32_t n = int32_t(scrollViewItems.size());
    // All poses are read before any is written; applying them in the same loop would let a later
    // item read a pose that had already been replaced.
    std::vector<ScrollViewPose> snapshot(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // A non-negative remainder: an index past the centre must not reach before the first item.
        const int32_t from = (((i + centerIndex - index) % n) + n) % n;
        if (ScrollViewItem* item = scrollViewItems[size_t(from)].Get())
            snapshot[size_t(i)] = ScrollViewItem::PoseOf(*item->sceneObject());
    }
    for (int32_t i = 0; i < n; ++i)
        if (ScrollViewItem* item = scrollViewItems[size_t(i)].Get())
            ScrollViewItem::ApplyPose(*item->sceneObject(), snapshot[size_t(i)]);
}

// Ignored while a slide is running. CenterFunc is called here with false and the outgoing centre,
// before any item starts to move, and again from Update with true and the new centre.
void EnhancedScrollView::StartSliding(SlideType type) {
    if (!canSlide || startSlide) return;
    usedTime = 0.0f;
    if (CenterFunc) {
        // Fetched in a statement of its own because C++ does not fix the order in which arguments
        // are evaluated; inside the call, centerIndex could be read before it was refreshed.
        engine::SceneObject* centre = GetCenterObj();  // also brings centerIndex up to date
        CenterFunc(centre, false, centerIndex);
    }
    for (auto& item : scrollViewItems)
        if (ScrollViewItem* i = item.Get()) i->StartMove(type);
    startSlide = true;
}

// Ends the slide by the clock, not by the tweens: with playTime 0.3 and frames of 0.125 s, the
// third frame reaches 0.375 and ends it. A playTime below kMoveSeconds would allow a new slide
// while items still have startMove set, and those items would skip it. Unscaled time keeps this
// count running when the game's time scale is zero.
void EnhancedScrollView::Update() {
    if (!startSlide) return;
    usedTime += engine::Time::unscaledDeltaTime();
    if (usedTime > playTime) {
        // Cleared before the callback, so CenterFunc may itself call StartSliding for the next
        // step.
        startSlide = false;
        if (CenterFunc) {
            engine::SceneObject* centre = GetCenterObj();
            CenterFunc(centre, true, centerIndex);
        }
    }
}

void EnhancedScrollView::SetColliders(bool enabled) {
    for (auto& item : scrollViewItems)
        if (ScrollViewItem* i = item.Get())
            if (auto* collider = i->sceneObject()->GetComponent<engine::Collider>()) collider->SetEnabled(enabled);
}

// Searches the direct children by name instead of scrollViewItems, so it also works before
// InitScroll. Only the first shared material is changed, and an unknown name does nothing.
void EnhancedScrollView::SetPageGrayState(const std::string& name, bool gray) {
    engine::Transform* child = nullptr;
    for (size_t c = 0; c < transform()->childCount() && !child; ++c)
        if (transform()->GetChild(c)->sceneObject()->name() == name) child = transform()->GetChild(c);
    if (!child) return;
    auto* renderer = child->sceneObject()->GetComponent<engine::Renderer>();
    if (!renderer || renderer->sharedMaterials.empty()) return;
    if (engine::Material* m = renderer->sharedMaterials.front().Get()) m->SetFloat("_Gray", gray ? 1.0f : 0.0f);
}

// The recognizers are built anew from the current dragOffset and tap limits each time, since
// RemoveGestures drops the old ones on disable.
void EnhancedScrollView::OnEnable() {
    isDragBegin = false;
    auto& package = Input::GesturePackage::Instance();
    m_TapRecognizer = std::make_shared<Input::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
    m_TapRecognizer->gestureRecognizedEvent.Add(this, [this](Input::TapRecognizer& tap) { OnTap(tap); });
    package.AddGestureRecognizer(m_TapRecognizer);
    m_PanRecognizer = std::make_shared<Input::PanRecognizer>(dragOffset);
    // Only the first event of a pan sets panStart_; later ones move panLast_ alone. That is why
    // isDragBegin is tested before it is set.
    m_PanRecognizer->gestureRecognizedEvent.Add(this, [this](Input::PanRecognizer& pan) {
        if (!isDragBegin) panStart_ = pan.startTouchLocation();
        panLast_ = pan.touchLocation();
        isDragBegin = true;
    });
    m_PanRecognizer->gestureCompleteEvent.Add(this, [this](Input::PanRecognizer& pan) { OnPanComplete(pan); });
    package.AddGestureRecognizer(m_PanRecognizer);
}

// Uses Find and a null test instead of Instance, so the removal also works when there is no
// package. The handlers capture this and are detached explicitly, as the package may hold its own
// share of a recognizer. A second call finds null pointers and does nothing.
void EnhancedScrollView::RemoveGestures() {
    Input::GesturePackage* package = Input::GesturePackage::Find();
    if (m_TapRecognizer) {
        m_TapRecognizer->gestureRecognizedEvent.Remove(this);
        if (package) package->RemoveGestureRecognizer(m_TapRecognizer);
        m_TapRecognizer.reset();
    }
    if (m_PanRecognizer) {
        m_PanRecognizer->gestureRecognizedEvent.Remove(this);
        m_PanRecognizer->gestureCompleteEvent.Remove(this);
        if (package) package->RemoveGestureRecognizer(m_PanRecognizer);
        m_PanRecognizer.reset();
    }
}

void EnhancedScrollView::OnDisable() {
    isDragBegin = false;
    RemoveGestures();
}

void EnhancedScrollView::OnDestroy() {
    scrollViewItems.clear();
    canSlide = false;
}

// The drag flag is cleared before the UI test, so a pan that ends over UI does not go on blocking
// taps. From x 200 to 260 the slide goes right; an equal or smaller last x goes left.
void EnhancedScrollView::OnPanComplete(Input::PanRecognizer& pan) {
    isDragBegin = false;
    if (pan.isOnUI) return;
    // The finger has left when the pan completes: its path is what the recognized events saw.
    StartSliding(panLast_.x > panStart_.x ? SlideType::Right : SlideType::Left);
}

// The countdown is triggered before the other tests, so a tap on UI or during a drag also uses it
// up.
void EnhancedScrollView::OnTap(Input::TapRecognizer& tap) {
    if (cdUnit.IsInCountDown()) return;
    cdUnit.Trigger();
    if (tap.isOnUI || isDragBegin) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    engine::Physics::RaycastAll(camera->ScreenPointToRay(tap.touchLocation()), hits_, 1000.0f, -1);
    if (hits_.empty()) return;
    // The first hit has to be the nearest: an object standing in front of the centre takes the
    // tap, and ClickFunc is then not called.
    std::sort(hits_.begin(), hits_.end(), RayHitComparer::Comparer);
    engine::SceneObject* center = GetCenterObj();
    engine::Collider* nearest = hits_.front().collider.Get();
    // Compares names, not objects, so items in the ring need distinct names for the centre to be
    // told apart.
    if (center && nearest && nearest->sceneObject()->name() == center->name() && ClickFunc) ClickFunc(center);
}

}  // namespace YarvGame::UI

// StartSliding takes a plain integer from scripts, 0 for left and 1 for right. The centerIndex
// field holds the result of the last centre search, so a script that needs the present centre
// calls GetCenterObj first.
YARV_LUA_PUBLISH(YarvGame_UI_EnhancedScrollView) {
    using YarvGame::UI::EnhancedScrollView;
    using YarvGame::UI::SlideType;
    engine::LuaClass<EnhancedScrollView>("EnhancedScrollView")
        .Base<engine::Component>()
        .Method("InitScroll", &EnhancedScrollView::InitScroll)
        .Method("StartSliding", [](EnhancedScrollView& v, int32_t type) { v.StartSliding(SlideType(type)); })
        .Method("ShowColliders", &EnhancedScrollView::ShowColliders)
        .Method("HideColliders", &EnhancedScrollView::HideColliders)
        .Method("GetCenterObj", &EnhancedScrollView::GetCenterObj)
        .Method("SetPageGrayState", &EnhancedScrollView::SetPageGrayState)
        .Field("dragOffset", &EnhancedScrollView::dragOffset)
        .Field("playTime", &EnhancedScrollView::playTime)
        .Field("centerIndex", &EnhancedScrollView::centerIndex)
        .Field("CenterFunc", &EnhancedScrollView::CenterFunc)
        .Field("ClickFunc", &EnhancedScrollView::ClickFunc)
        .StaticProperty(
            "Interval", [] { return EnhancedScrollView::Interval; }, [](float v) { EnhancedScrollView::Interval = v; })
        // Write-only for the scripts; a read answers false.
        .Property(
            "CanSlide", [](const EnhancedScrollView&) { return false; },
            [](EnhancedScrollView& v, bool b) { v.SetCanSlide(b); });
}
