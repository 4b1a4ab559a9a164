/*
 * Enters the two look-at components and the bone turner into a registry, tying each authored field
 * name to the member it fills.
 */
#include "actor/animation/lookat/LookAtComponents.h"

#include "actor/animation/lookat/FastIKLook.h"
#include "actor/animation/lookat/LookAtIK.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Actor {

namespace {

using namespace engine::fields;

// Both look-at types take these three fields, since the transform one derives from the position
// one.
template <class T>
void LookAtFields(engine::ComponentRegistry::Type& type) {
    type.fields["bodyWeight"] = Member(&T::bodyWeight);
    type.fields["headWeight"] = Member(&T::headWeight);
    type.fields["lookPosition"] = Member(&T::lookPosition);
}

}  // namespace

void RegisterLookAtComponents(engine::ComponentRegistry& r) {
    // The actor is the scripts' to set (`actor`): setting it subscribes to the actor's IK notice.
    LookAtFields<LookAtPosition_IKAnim>(Add<LookAtPosition_IKAnim>(r, "LookAtPosition_IKAnim"));
    // Update overwrites lookPosition with the target's position, so an authored lookPosition lasts
    // only while followTarget is empty.
    auto& follow = Add<LookAtTransform_IKAnim>(r, "LookAtTransform_IKAnim");
    LookAtFields<LookAtTransform_IKAnim>(follow);
    follow.fields["followTarget"] = OfComponent<LookAtTransform_IKAnim>(Ref(&LookAtTransform_IKAnim::followTarget));

    using Runtime::FastIKLook;
    // Only the set-up is offered here. The open flag, easing state and last rotation are left out,
    // so a template cannot author a look that starts closed.
    auto& ik = Add<FastIKLook>(r, "FastIKLook").fields;
    ik["BaseTransform"] = OfComponent<FastIKLook>(Ref(&FastIKLook::BaseTransform));
    ik["RotTransform"] = OfComponent<FastIKLook>(Ref(&FastIKLook::RotTransform));
    ik["RealTarget"] = OfComponent<FastIKLook>(Ref(&FastIKLook::RealTarget));
    ik["lookSpeed"] = Member(&FastIKLook::lookSpeed);
    ik["lookBackSpeed"] = Member(&FastIKLook::lookBackSpeed);
    ik["targetMaxMoveSpeed"] = Member(&FastIKLook::targetMaxMoveSpeed);
    ik["slowSmoothPara"] = Member(&FastIKLook::slowSmoothPara);
    ik["RotateAngleLimit"] = Member(&FastIKLook::RotateAngleLimit);
    ik["weight"] = Member(&FastIKLook::weight);
}

}  // namespace YarvGame::Actor
