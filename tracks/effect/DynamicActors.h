#pragma once
// An object a clip spawns, published under a dynamic-actor index of its play for the clip's time, so that
// later tracks can select it.

#include <cstdint>
#include <string>

#include "engine/core/SceneObject.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

// False (with an error naming `who`) when another live object holds the index: later tracks would take it
// for this one, so nothing is published.
inline bool PublishDynamicActor(YarvTimelineCtrl* ctrl, int32_t index, engine::SceneObject* object,
                                const std::string& who) {
    auto& dynamic = ctrl->DynamicActors;
    if (auto it = dynamic.find(index); it != dynamic.end() && it->second) {
        TMLDebug::LogError(ctrl, who + ": DynamicActorIdx " + std::to_string(index) + " is already taken");
        return false;
    }
    dynamic[index] = engine::Handle<engine::SceneObject>(object);
    return true;
}

// Only the clip's own entry goes: a later track may have published under the index meanwhile.
inline void UnpublishDynamicActor(YarvTimelineCtrl* ctrl, int32_t index, const engine::SceneObject* object) {
    auto& dynamic = ctrl->DynamicActors;
    auto it = dynamic.find(index);
    if (it != dynamic.end() && (!it->second || it->second.Get() == object)) dynamic.erase(it);
}

}  // namespace YarvTimeline
