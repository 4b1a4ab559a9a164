#pragma once
// The selectors with which clip data name their subject, a position or a space (authored values).

#include <cstdint>

namespace YarvTimeline {

enum class CmtTarget : int32_t {
    SELF = 0,          // the owner
    TARGET = 1,        // the target
    Index = 2,         // an entry of the player's actors
    DynamicIndex = 3,  // an entry of the player's dynamic actors
};

struct TargetSelect {
    CmtTarget target = CmtTarget::SELF;
    int32_t index = 0;
};

enum class PositionType : int32_t {
    Owner = 0,
    Target = 1,
    Index = 2,
    SceneCenter = 3,
    OwnerFormationCenter = 4,
    TargetFormationCenter = 5,
};

struct VirtualCamTargetSelect {
    PositionType target = PositionType::Owner;
    int32_t index = 0;
};

// A camera target and the node of its actor to use (a node-name id).
struct VirtualCamTargetSelectPlus {
    VirtualCamTargetSelect target;
    int32_t rootType = 0;
};

enum class TargetPosType : int32_t {
    ActorPos = 0,  // the object's own position
    FormPos = 1,   // its formation slot
};

enum class Space : int32_t { ActorSpace = 0, TMLSpace = 1 };

struct SpaceSelect {
    Space space = Space::ActorSpace;
    TargetSelect actorSpace;
};

}  // namespace YarvTimeline
