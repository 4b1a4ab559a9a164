#include "engine/render/Renderer.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/layers/SortingLayer.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Cleared by nothing: a world reset disables every renderer, which takes it off the list.
std::vector<Renderer*>& LiveList() {
    static std::vector<Renderer*> live;
    return live;
}

}  // namespace

uint64_t Renderer::NextSerial() {
    static uint64_t next = 0;
    return ++next;
}

const std::vector<Renderer*>& Renderer::Live() { return LiveList(); }

void Renderer::SetSortingLayerID(int32_t id) {
    if (!SortingLayer::IsValid(id)) {
        SortingLayer::IDToName(id);  // its warning, once per id
        id = SortingLayer::kDefaultId;
    }
    sortingLayerID_ = id;
    sortingLayerValue = SortingLayer::GetLayerValueFromID(id);
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID_); }

void Renderer::SetSortingLayerName(std::string_view name) { SetSortingLayerID(SortingLayer::NameToID(name)); }

void Renderer::OnEnable() {
    if (liveIndex_ >= 0) return;
    auto& live = LiveList();
    liveIndex_ = static_cast<int32_t>(live.size());
    live.push_back(this);
}

Renderer::~Renderer() { Renderer::OnDisable(); }

void Renderer::OnDisable() {
    if (liveIndex_ < 0) return;
    auto& live = LiveList();
    Renderer* last = live.back();
    live[static_cast<size_t>(liveIndex_)] = last;
    last->liveIndex_ = liveIndex_;
    live.pop_back();
    liveIndex_ = -1;
}

void Renderer::ReportVisibility(int cameraId, bool visible) {
    const bool before = isVisible();
    if (visible) {
        cameras_.insert(cameraId);
    } else {
        cameras_.erase(cameraId);
    }
    const bool after = isVisible();
    if (before == after) return;
    SceneObject* object = sceneObject();
    if (!object) return;
    Handle<SceneObject> keep(object);
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        auto* receiver = dynamic_cast<IVisibilityReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            if (after) {
                receiver->OnBecameVisible();
            } else {
                receiver->OnBecameInvisible();
            }
        } catch (const std::exception& e) {
            Log::Exception(std::string(e.what()));
        }
    }
}

}  // namespace engine
