/*
 * Of the three types added to the registry, only AnimationEventCtrl gets a field setter; the other
 * two are added by type name alone.
 */
#include "actor/animation/AnimationComponents.h"

#include "actor/animation/AgentLinkMover.h"
#include "actor/animation/AnimationEventCtrl.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Actor {

// The setter maps a list of entries member by member. The quoted keys are matched against the
// saved data, so they have to stay as they are even if a C++ member is renamed. Five members are
// read as plain values, while the clip goes through Ref because it is a handle to an asset.
void RegisterAnimationComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // The move function and its table are the scripts' (SetLuaMoveFuncData).
    Add<Runtime::AgentLinkMover>(r, "AgentLinkMover");
    // Saved event data; the clip is one the template carries ({"$asset": ...}).
    Add<AnimationEventCtrl>(r, "AnimationEventCtrl").fields["animEventDatas"] = OfComponent<AnimationEventCtrl>(ListOf(
        &AnimationEventCtrl::animEventDatas, Members<AnimEventData>{
                                                 {"injectEventPosition", Value(&AnimEventData::injectEventPosition)},
                                                 {"clipKey", Value(&AnimEventData::clipKey)},
                                                 {"functionName", Value(&AnimEventData::functionName)},
                                                 {"intParameter", Value(&AnimEventData::intParameter)},
                                                 {"floatParameter", Value(&AnimEventData::floatParameter)},
                                                 {"clip", Ref(&AnimEventData::clip)},
                                             }));
    // The class declares no fields, so there is nothing to set.
    Add<AudioCtrl>(r, "AudioCtrl");
}

}  // namespace YarvGame::Actor
