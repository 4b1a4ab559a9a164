/*
 * Maps child virtual cameras to weight slots by walking the direct children anew on each lookup.
 * Weights belong to slots, not cameras, so reordering, adding or removing children can give a
 * camera a different weight. Access by camera resolves the slot first and then indexes the same
 * array as access by number.
 */
#include "engine/render/MixingCamera.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Visits the child cameras in slot order until `visit` returns false.
template <class F>
void ForEachChild(const Transform* t, F&& visit) {
    // Slots count cameras, not children: if the second of three children has no virtual camera,
    // the third takes slot 1.
    int slot = 0;
    for (size_t i = 0; i < t->childCount() && slot < MixingCamera::kMaxChildren; ++i) {
        VirtualCamera* child = t->GetChild(i)->sceneObject()->GetComponent<VirtualCamera>();
        if (!child) continue;
        if (!visit(slot++, child)) return;
    }
}

void NotAChild(const VirtualCamera* camera) {
    Log::Warning("MixingCamera: " + (camera ? camera->name() : std::string("(none)")) + " is not a child camera");
}

}  // namespace

float MixingCamera::GetWeight(int index) const {
    return index >= 0 && index < kMaxChildren ? m_Weights[static_cast<size_t>(index)] : 0.0f;
}

void MixingCamera::SetWeight(int index, float weight) {
    if (index >= 0 && index < kMaxChildren) m_Weights[static_cast<size_t>(index)] = weight;
}

int MixingCamera::SlotOf(const VirtualCamera* camera) const {
    int found = -1;
    if (!camera) return found;
    ForEachChild(transform(), [&](int slot, VirtualCamera* child) {
        if (child == camera) found = slot;
        // Returning false once found ends the walk early.
        return found < 0;
    });
    return found;
}

std::vector<VirtualCamera*> MixingCamera::ChildCameras() const {
    std::vector<VirtualCamera*> out;
    ForEachChild(transform(), [&](int, VirtualCamera* child) {
        out.push_back(child);
        return true;
    });
    return out;
}

float MixingCamera::GetWeight(const VirtualCamera* camera) const {
    const int slot = SlotOf(camera);
    // SlotOf gives -1 for a null camera too, so it takes this path, and the warning names it
    // "(none)".
    if (slot < 0) {
        NotAChild(camera);
        return 0.0f;
    }
    return m_Weights[static_cast<size_t>(slot)];
}

void MixingCamera::SetWeight(const VirtualCamera* camera, float weight) {
    const int slot = SlotOf(camera);
    // The weights stay unchanged when the camera has no slot.
    if (slot < 0) {
        NotAChild(camera);
        return;
    }
    m_Weights[static_cast<size_t>(slot)] = weight;
}

}  // namespace engine
