/*
 * Groups registered elements by sorting layer and gives them draw orders by distance from a
 * camera. Register and UnRegister only edit the lists; orders are handed out later, when OnUpdate
 * calls SortGroup::Sort. Within a group, eleList and posList share their indexes, so an edit to
 * one needs the same edit to the other. Moved and Sort call through raw element pointers, so
 * DropDestroyed has to run before them.
 */
#include "ui_widgets/bubbles/BubbleOrderModule.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "ui_widgets/bubbles/Bubbles.h"

namespace YarvGame::UI {

namespace {
constexpr size_t kGroupCapacity = 20;
constexpr size_t kLayerCapacity = 3;

float DistanceSquared(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}
}  // namespace

SortGroup::SortGroup(float tolerance) : tolerance(tolerance) {
    eleList.reserve(kGroupCapacity);
    posList.reserve(kGroupCapacity);
    work_.reserve(kGroupCapacity);
}

// Adding the same element twice lists it twice, and Remove then takes out only the first entry.
void SortGroup::Add(ISortElement* element) {
    eleList.push_back({element, engine::Handle<engine::Object>(element->SortLife())});
    posList.push_back(element->Position());
    Dirty = true;
}

// Erasing keeps the others in sequence, so Dirty stays as it was: orders 0, 1, 2 become 0, 2 until
// the next sort.
bool SortGroup::Remove(ISortElement* element) {
    for (size_t i = 0; i < eleList.size(); ++i) {
        if (eleList[i].element != element) continue;
        eleList.erase(eleList.begin() + std::ptrdiff_t(i));
        posList.erase(posList.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

bool SortGroup::DropDestroyed() {
    bool dropped = false;
    // Walks from the back so that an erase never shifts an index still to be visited.
    for (size_t i = eleList.size(); i-- > 0;) {
        if (eleList[i].life) continue;
        eleList.erase(eleList.begin() + std::ptrdiff_t(i));
        posList.erase(posList.begin() + std::ptrdiff_t(i));
        dropped = true;
    }
    return dropped;
}

bool SortGroup::Moved() const {
    const float limit = tolerance * tolerance;
    for (size_t i = 0; i < eleList.size(); ++i)
        if (DistanceSquared(posList[i], eleList[i].element->Position()) > limit) return true;
    return false;
}

// Squared distances 9, 100 and 25 give orders 2, 0 and 1. Only eleList is rearranged, so
// RecordPositions must follow to bring posList back in line. Members at equal distance may come
// out in either order.
void SortGroup::Sort(const glm::vec3& camera) {
    cameraPos = camera;
    // Each distance is taken once, not once per comparison.
    work_.clear();
    for (const Element& e : eleList) work_.push_back({DistanceSquared(e.element->Position(), camera), e});
    std::sort(work_.begin(), work_.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    for (size_t i = 0; i < work_.size(); ++i) eleList[i] = work_[i].second;
    for (size_t i = 0; i < eleList.size(); ++i) eleList[i].element->SetOrder(int(i));
}

void SortGroup::RecordPositions() {
    for (size_t i = 0; i < eleList.size(); ++i) posList[i] = eleList[i].element->Position();
}

std::shared_ptr<BubbleOrderModule> BubbleOrderModule::Shared() {
    if (!instance_) instance_ = std::shared_ptr<BubbleOrderModule>(new BubbleOrderModule());
    return instance_;
}

void BubbleOrderModule::ResetInstance() { instance_.reset(); }

BubbleOrderModule::BubbleOrderModule() { sortDict_.reserve(kLayerCapacity); }

void BubbleOrderModule::Register(ISortElement* element) {
    if (!element) return;
    const int layer = element->SortLayer();
    auto it = sortDict_.find(layer);
    // The group copies Tolerance when it is created; a later change reaches only groups made after
    // it.
    if (it == sortDict_.end()) it = sortDict_.emplace(layer, SortGroup(Tolerance)).first;
    it.value().Add(element);
}

// The layer is read afresh here, so it must still be the one the element was registered under.
void BubbleOrderModule::UnRegister(ISortElement* element) {
    if (!element) return;
    auto it = sortDict_.find(element->SortLayer());
    if (it == sortDict_.end()) {
        engine::Log::Warning("[BubbleOrderModule] 试图删除一个未注册的组.");
        return;
    }
    if (!it.value().Remove(element)) {
        engine::Log::Warning("[BubbleOrderModule] 未找到元素，移除失败.");
        return;
    }
    if (it->second.EleCount() == 0) sortDict_.erase(it);
}

void BubbleOrderModule::OnStart() { camera_ = engine::Handle<engine::Camera>(MainSceneCamera()); }

void BubbleOrderModule::OnUpdate() {
    engine::Camera* camera = camera_.Get();
    if (!camera) return;
    const glm::vec3 p = camera->transform()->position();
    // prevPosition_ starts at minus infinity, so the first pass with a camera always counts as a
    // move. It is updated only on such a move, which lets slow drift add up until it passes the
    // limit.
    const bool cameraMoved = DistanceSquared(prevPosition_, p) > Tolerance;
    if (cameraMoved) prevPosition_ = p;
    for (auto it = sortDict_.begin(); it != sortDict_.end();) {
        SortGroup& group = it.value();
        // An element destroyed while still listed is dropped here, never read; the rest close up.
        if (group.DropDestroyed()) group.Dirty = true;
        if (group.EleCount() == 0) {
            it = sortDict_.erase(it);
            continue;
        }
        if (cameraMoved || group.Dirty || group.Moved()) {
            group.Sort(p);
            group.RecordPositions();
            group.Dirty = false;
        }
        ++it;
    }
}

}  // namespace YarvGame::UI
