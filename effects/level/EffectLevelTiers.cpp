/*
 * Switches the tiers of one effect on and off. SetEffectShow turns a level into three yes-or-no
 * calls, each of which goes through SetTierShow, where GetPriority picks between the object lists
 * and the named children. Child finds a named child and caches its handle, and that cache is what
 * OnDestroy clears and RemapReferences redirects in a copy.
 */
#include <string_view>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/core/Transform.h"

namespace YarvGame {

engine::SceneObject* EffectLevelCtrl::Child(engine::Handle<engine::SceneObject>& cache, const char* name) {
    // An absent child is looked up again next time: templates may gain the node after the component.
    if (!cache) {
        const engine::Transform* t = transform();
        for (size_t i = 0; t && i < t->childCount(); ++i) {
            engine::Transform* child = t->GetChild(i);
            // Only direct children are compared, and the first one with the name wins.
            if (child && child->sceneObject() && child->sceneObject()->name() == std::string_view(name)) {
                cache = child->sceneObject();
                break;
            }
        }
    }
    return cache.Get();
}

engine::SceneObject* EffectLevelCtrl::LowNode() { return Child(lowNode, "Low"); }
engine::SceneObject* EffectLevelCtrl::MiddleNode() { return Child(middleNode, "Middle"); }
engine::SceneObject* EffectLevelCtrl::HighNode() { return Child(highNode, "High"); }

int32_t EffectLevelCtrl::GetPriority() const {
    return lowNodeList.empty() && middleNodeList.empty() && highNodeList.empty() ? 0 : 1;
}

void EffectLevelCtrl::SetTierShow(std::vector<engine::Handle<engine::SceneObject>>& list,
                                  engine::Handle<engine::SceneObject>& node, const char* name, bool isShow) {
    // The choice is made for the whole component, not for each tier: with one entry in lowNodeList
    // and the other lists empty, SetHighNodeShow changes nothing, even if a child "High" exists.
    if (GetPriority() == 1) {
        for (const auto& entry : list)
            if (engine::SceneObject* go = entry.Get()) go->SetActive(isShow);
        return;
    }
    if (engine::SceneObject* go = Child(node, name)) go->SetActive(isShow);
}

void EffectLevelCtrl::SetLowNodeShow(bool isShow) { SetTierShow(lowNodeList, lowNode, "Low", isShow); }
void EffectLevelCtrl::SetMiddleNodeShow(bool isShow) { SetTierShow(middleNodeList, middleNode, "Middle", isShow); }
void EffectLevelCtrl::SetHighNodeShow(bool isShow) { SetTierShow(highNodeList, highNode, "High", isShow); }

// The tiers are set in the order low, middle, high, so an object listed in two of them keeps the
// later state: at level 2 one listed in both middle and high ends up hidden.
void EffectLevelCtrl::SetEffectShow(int32_t level) {
    SetLowNodeShow(true);
    SetMiddleNodeShow(level == 2 || level == 3);
    SetHighNodeShow(level == 3);
}

void EffectLevelCtrl::OnDestroy() {
    lowNode = nullptr;
    middleNode = nullptr;
    highNode = nullptr;
}

// Clone copies the cached child handles along with the lists, so both have to be redirected;
// otherwise a cached handle would still lead to the template's child.
void EffectLevelCtrl::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto* list : {&lowNodeList, &middleNodeList, &highNodeList})
        for (auto& entry : *list) entry = remap(entry);
    lowNode = remap(lowNode);
    middleNode = remap(middleNode);
    highNode = remap(highNode);
}

}  // namespace YarvGame
