#pragma once
// What a track declares for the actors of a play (an animation state to prepare on an actor, ...), the
// asset types the player acts on, and a memo of the player's actor fields.

#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvTimeline {

class IActor;
class YarvTimelineCtrl;

struct TmlDynamicAsset {
    // Compared by identity with the types of AssetTypes.
    std::type_index AssetType = typeid(void);
    // For animation clips: the animation state or clip name.
    std::string Name;
    IActor* Actor = nullptr;
};

struct AssetTypes {
    // The only asset type the player acts on.
    static inline const std::type_index AniClip = typeid(engine::AnimationClip);
};

struct TmlActorsMemo {
    engine::Handle<engine::SceneObject> Owner;
    engine::Handle<engine::SceneObject> Target;
    std::vector<engine::Handle<engine::SceneObject>> Actors;

    // Writes the memo back to that player's actor fields.
    void Restore(YarvTimelineCtrl* tmlCtrl) const;
};

}  // namespace YarvTimeline
