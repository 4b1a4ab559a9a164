/*
 * Subscribes to an actor's IK notice and, on each notice, hands the stored weights and point to
 * that actor's animator. The transform variant only refreshes the point in Update.
 */
#include "actor/animation/lookat/LookAtIK.h"

#include "engine/core/SceneObject.h"

namespace YarvGame::Actor {

void LookAtPosition_IKAnim::SetActor(ActorCtrl* value) {
    // The same binding serves Remove and Add, and removal comes first, so setting the same actor
    // again still leaves one subscription.
    auto handler = engine::Event<int32_t>::Handler::Bind(this, &LookAtPosition_IKAnim::OnAnimatorIK);
    if (ActorCtrl* previous = _actor.Get()) previous->AnimatorIKEvent().Remove(handler);
    _actor = engine::Handle<ActorCtrl>(value);
    // Looked up once per SetActor call; an animator added to the actor later is not noticed until
    // the actor is set again.
    animator_ = value ? engine::Handle<engine::Animator>(value->sceneObject()->GetComponent<engine::Animator>())
                      : engine::Handle<engine::Animator>();
    if (value) value->AnimatorIKEvent().Add(handler);
}

// The actor outlives a pooled head-turner often enough; it must not keep calling into a destroyed one.
void LookAtPosition_IKAnim::OnDestroy() { SetActor(nullptr); }

void LookAtPosition_IKAnim::OnAnimatorIK(int32_t) {
    engine::Animator* anim = animator_.Get();
    if (!anim) return;
    anim->SetLookAtWeight(1.0f, bodyWeight, headWeight, 0.0f, 0.0f);
    anim->SetLookAtPosition(lookPosition);
}

// When the target is empty or gone, the last point stays in use.
void LookAtTransform_IKAnim::Update() {
    if (engine::Transform* target = followTarget.Get()) lookPosition = target->position();
}

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH(LookAtPosition_IKAnim) {
    using L = LookAtPosition_IKAnim;
    // The actor is a property, not a field, so that script assignments pass through SetActor and
    // move the subscription.
    engine::LuaClass<L>("LookAtPosition_IKAnim")
        .Property(
            "actor", [](L& l) { return engine::Handle<ActorCtrl>(l.actor()); },
            [](L& l, engine::Handle<ActorCtrl> a) { l.SetActor(a.Get()); })
        .Field("bodyWeight", &L::bodyWeight)
        .Field("headWeight", &L::headWeight)
        .Field("lookPosition", &L::lookPosition);
    engine::LuaClass<LookAtTransform_IKAnim>("LookAtTransform_IKAnim")
        .Base<L>()
        .Field("followTarget", &LookAtTransform_IKAnim::followTarget);
}

}  // namespace YarvGame::Actor
